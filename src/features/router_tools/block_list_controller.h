#pragma once

#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

namespace tavix::mikrotik {
class MikroTikClient;
}

namespace tavix::router_tools {

// One block list of the active router, as its card on the blocking screen keeps it: the blocked
// web sites ("sites") or the blocked devices ("devices"). It reads the list when the card shows
// and after each change, adds what was typed in the field (white space never enters it) and
// removes an entry after asking. One change at a time (`busy`). No audit and no guest check of
// its own: the client's guard refuses a guest's or a locked change, shown as its error.
class BlockListController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY changed)
    Q_PROPERTY(QQuickItem *host READ host WRITE setHost NOTIFY changed)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // "loading", "error" or "ready".
    Q_PROPERTY(QString listState READ listState NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // [{key, title, subtitle}]
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
public:
    static inline const QString sampleDomain = QStringLiteral("example.com");

    explicit BlockListController(QObject *parent = nullptr);
    explicit BlockListController(state::ProviderContainer &container, QObject *parent = nullptr);
    ~BlockListController() override;

    QString kind() const { return m_kind; }
    void setKind(const QString &kind);
    QQuickItem *host() const { return m_host; }
    void setHost(QQuickItem *host);
    QString text() const { return m_text; }
    // Drops every white-space character.
    void setText(const QString &text);
    QString listState() const { return m_state; }
    QString errorText() const { return m_error; }
    QVariantList rows() const { return m_rows; }
    bool busy() const { return m_busy; }
    bool sites() const { return m_kind == u"sites"; }

    Q_INVOKABLE void load();
    Q_INVOKABLE void add();
    Q_INVOKABLE void remove(const QString &key);

    QCoro::Task<> reload();
    QCoro::Task<> runAdd();
    QCoro::Task<> runRemove(QString key);

Q_SIGNALS:
    void changed();
    void textChanged();

private:
    using RouterClient = std::shared_ptr<mikrotik::MikroTikClient>;
    using Change = std::function<QCoro::Task<>(RouterClient)>;
    // One add or remove: busy while it runs, then the success text and a new read, or the error.
    QCoro::Task<> change(Change operation, QString done, bool clearField);

    QPointer<state::ProviderContainer> m_container;
    QPointer<QQuickItem> m_host;
    QString m_kind = QStringLiteral("sites");
    QString m_text;
    QString m_state = QStringLiteral("loading");
    QString m_error;
    QVariantList m_rows;
    bool m_busy = false;
    quint64 m_loadGeneration = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tavix::router_tools
