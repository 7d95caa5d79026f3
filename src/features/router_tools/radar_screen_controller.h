#pragma once

#include "core/state/provider_container.h"
#include "features/router_tools/radar_data.h"
#include "ui/kit/rows_model.h"
#include "ui/kit/window_dialog.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <vector>

namespace tavix::router_tools {

class RadarController;

// The radar screen: who is connected to the active router now, with the rule against shared
// connections, search and order, and the actions on a session (disconnect, MAC cookie reset,
// permanent block), each asked first and written to the audit trail once the router did it.
// Its RadarController lives and polls as long as the screen.
class RadarScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(bool demo READ demo NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    // "loading", "error" (no data yet) or "data".
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(bool hasData READ hasData NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString countPill READ countPill NOTIFY changed)
    // "مباشر", "متوقف" or "جارٍ القراءة", and whether it is the live one.
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString statusTone READ statusTone NOTIFY changed)
    Q_PROPERTY(QDateTime fetchedAt READ fetchedAt NOTIFY changed)
    Q_PROPERTY(QString errorTitle READ errorTitle NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // The pill over old data after a failed refresh; empty otherwise.
    Q_PROPERTY(QString staleText READ staleText NOTIFY changed)
    Q_PROPERTY(QString leaseText READ leaseText NOTIFY changed)
    Q_PROPERTY(QString ttlPill READ ttlPill NOTIFY changed)
    Q_PROPERTY(QString ttlPillTone READ ttlPillTone NOTIFY changed)
    Q_PROPERTY(QString ttlPillIcon READ ttlPillIcon NOTIFY changed)
    Q_PROPERTY(bool ttlEnabled READ ttlEnabled NOTIFY changed)
    Q_PROPERTY(bool ttlSwitchEnabled READ ttlSwitchEnabled NOTIFY changed)
    Q_PROPERTY(QStringList ttlExplanation READ ttlExplanation NOTIFY changed)
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(bool macBlockOn READ macBlockOn NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(int sort READ sortIndex WRITE setSortIndex NOTIFY changed)
    Q_PROPERTY(QString sortTooltip READ sortTooltip NOTIFY changed)
    Q_PROPERTY(QStringList sortLabels READ sortLabels CONSTANT)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString emptySubtitle READ emptySubtitle NOTIFY changed)
    Q_PROPERTY(tavix::ui_kit::RowsModel *tiles READ tiles CONSTANT)
    // The tiles as the list lays them: one or two a row ({key, left, right}).
    Q_PROPERTY(tavix::ui_kit::RowsModel *tileRows READ tileRows CONSTANT)
    Q_PROPERTY(int columns READ columns WRITE setColumns NOTIFY changed)
public:
    explicit RadarScreenController(QObject *parent = nullptr);
    explicit RadarScreenController(state::ProviderContainer &container, QObject *parent = nullptr);
    ~RadarScreenController() override;

    QQuickItem *host() const { return m_host; }
    void setHost(QQuickItem *host);
    bool demo() const;
    QString displayName() const;
    QString subtitle() const;
    QString phase() const;
    bool hasData() const;
    int count() const;
    QString countPill() const;
    QString statusText() const;
    QString statusTone() const;
    QDateTime fetchedAt() const;
    QString errorTitle() const;
    QString errorText() const;
    QString staleText() const;
    QString leaseText() const;
    QString ttlPill() const;
    QString ttlPillTone() const;
    QString ttlPillIcon() const;
    bool ttlEnabled() const;
    bool ttlSwitchEnabled() const;
    QStringList ttlExplanation() const;
    bool locked() const;
    bool macBlockOn() const;
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    int sortIndex() const { return int(m_sort); }
    void setSortIndex(int index);
    QString sortTooltip() const;
    QStringList sortLabels() const;
    QString emptyTitle() const;
    QString emptySubtitle() const;
    ui_kit::RowsModel *tiles() { return &m_tiles; }
    ui_kit::RowsModel *tileRows() { return &m_tileRows; }
    int columns() const { return m_columns; }
    void setColumns(int columns);
    // The columns that a list of this width holds: floor((width + 12) / 312), 1 or 2.
    Q_INVOKABLE static int columnsFor(double width);
    // A tap on a tile opens or closes its details; the state follows the session.
    Q_INVOKABLE void toggleExpanded(const QString &sessionId);
    RadarController *radar() const { return m_radar.get(); }

    Q_INVOKABLE void refresh();
    // The actions of a tile, by session id; each asks first over the host.
    Q_INVOKABLE void disconnectSession(const QString &sessionId);
    Q_INVOKABLE void resetCookie(const QString &sessionId);
    Q_INVOKABLE void blockSession(const QString &sessionId);
    Q_INVOKABLE void setTtl(bool on);
    // "الدفعة": tells the view to open the batch of the session's card.
    Q_INVOKABLE void openBatch(const QString &sessionId);

    // The same, awaitable.
    QCoro::Task<> refreshNow();
    QCoro::Task<> runDisconnect(QString sessionId);
    QCoro::Task<> runCookieReset(QString sessionId);
    QCoro::Task<> runBlock(QString sessionId);
    QCoro::Task<> runTtl(bool on);

Q_SIGNALS:
    void changed();
    void hostChanged();
    void batchRequested(const QString &batchId, const QString &cardId, const QString &search);
    // A swiped tile goes back into place.
    void springBack(const QString &sessionId);

private:
    void attach(state::ProviderContainer *container);
    void update();
    std::optional<mikrotik::ActiveHotspotUser> session(const QString &id) const;
    std::shared_ptr<mikrotik::MikroTikClient> client() const;
    // The guest prompt, then the question; true to go on.
    QCoro::Task<bool> ask(ui_kit::Confirmation question);
    void failed(std::exception_ptr error);
    QCoro::Task<> audit(QString entityId, QJsonObject details);
    using RouterClient = std::shared_ptr<mikrotik::MikroTikClient>;
    // A router change that gives the details of its audit row.
    using Change = std::function<QCoro::Task<QJsonObject>(RouterClient)>;
    // Runs the change; once the router did it, its audit row and a refresh; a failure shows.
    QCoro::Task<> change(QString entityId, Change operation);

    QPointer<state::ProviderContainer> m_container;
    std::vector<state::Subscription> m_subscriptions;
    std::shared_ptr<RadarController> m_radar;
    QPointer<QQuickItem> m_host;
    ui_kit::RowsModel m_tiles;
    ui_kit::RowsModel m_tileRows;
    QSet<QString> m_expanded;
    int m_columns = 1;
    QString m_query;
    RadarSort m_sort = RadarSort::uptime;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tavix::router_tools
