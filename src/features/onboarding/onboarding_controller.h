#pragma once

#include <QObject>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tavix::onboarding {

// The four introduction pages and which one shows. `finished` is emitted on skip and on the
// last page's start button; what finishing means is up to whoever placed the pages.
class OnboardingController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList pages READ pages CONSTANT)
    Q_PROPERTY(int count READ count CONSTANT)
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY indexChanged)
    Q_PROPERTY(bool lastPage READ lastPage NOTIFY indexChanged)
    Q_PROPERTY(QString nextText READ nextText NOTIFY indexChanged)
    Q_PROPERTY(QString nextIcon READ nextIcon NOTIFY indexChanged)
    Q_PROPERTY(QUrl route READ route CONSTANT)
public:
    static constexpr int pageCount = 4;
    static constexpr int lastIndex = 3;

    using QObject::QObject;

    // Each page: "icon", "title", "text", "colors" (two "#AARRGGBB" texts), "bullets" (each
    // "icon" and "text") and "settingsButton" (page 2 only).
    static QVariantList pages();
    int count() const { return pageCount; }
    int index() const { return m_index; }
    void setIndex(int index);
    QString counterText() const;
    bool lastPage() const { return m_index == lastIndex; }
    QString nextText() const;
    QString nextIcon() const;
    // The pages as a page of their own, which finishing closes; it stores nothing.
    static QUrl route();

    Q_INVOKABLE void next();
    Q_INVOKABLE void skip();

Q_SIGNALS:
    void indexChanged();
    void finished();

private:
    int m_index = 0;
};

} // namespace tavix::onboarding
