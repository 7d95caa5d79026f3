#pragma once

#include "core/utils/app_clock.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace tavix::ui_kit {

// The text of a RelativeTimeText: the prefix and the relative time ("آخر تحديث منذ دقيقة"), or
// the prefix and "—" without a time; with a time also the full date and time for its tooltip.
// While it exists it rebuilds its text every 30 s.
class RelativeTime : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QDateTime time READ time WRITE setTime NOTIFY timeChanged)
    Q_PROPERTY(QString prefix READ prefix WRITE setPrefix NOTIFY prefixChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY textChanged)
public:
    explicit RelativeTime(QObject *parent = nullptr);
    ~RelativeTime() override;

    static QString textFor(const QString &prefix, const QDateTime &time, const QDateTime &now);

    QDateTime time() const { return m_time; }
    void setTime(const QDateTime &time);
    QString prefix() const { return m_prefix; }
    void setPrefix(const QString &prefix);
    QString text() const { return m_text; }
    QString tooltip() const;

Q_SIGNALS:
    void timeChanged();
    void prefixChanged();
    void textChanged();

private:
    void rebuild();

    std::shared_ptr<AppClock> m_clock;
    std::unique_ptr<ClockTimer> m_timer;
    QDateTime m_time;
    QString m_prefix;
    QString m_text;
};

} // namespace tavix::ui_kit
