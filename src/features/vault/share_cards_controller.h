#pragma once

#include "core/settings/settings_store.h"
#include "core/state/provider_container.h"
#include "domain/cards/card_batch.h"
#include "domain/cards/hotspot_card.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tavix::vault {

// The share cards sheet: the cards' messages, the sell-first choice, and copy or share. Before
// copying or sharing with sell-first on, the available cards are sold through one sell dialog
// per batch; a sale recorded for an earlier batch stays when a later dialog is dismissed.
class ShareCardsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool noNetworkName READ noNetworkName NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool sellFirst READ sellFirstOn WRITE setSellFirst NOTIFY changed)
    Q_PROPERTY(bool sellChecked READ sellChecked NOTIFY changed)
    Q_PROPERTY(bool sellEnabled READ sellEnabled NOTIFY changed)
    Q_PROPERTY(QString sellSubtitle READ sellSubtitle NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
public:
    explicit ShareCardsController(QObject *parent = nullptr);
    explicit ShareCardsController(state::ProviderContainer &container, QObject *parent = nullptr);
    ~ShareCardsController() override;

    // The sell dialog of one batch's cards: true when a sale was recorded.
    using SellDialog = std::function<QCoro::Task<bool>(cards::CardBatch batch, QStringList cardIds)>;

    void open(QList<cards::HotspotCard> cards, QQuickItem *host);
    void setSellDialog(SellDialog dialog) { m_sellDialog = std::move(dialog); }

    QString title() const;
    bool noNetworkName() const { return identity().networkName.trimmed().isEmpty(); }
    QString text() const;
    bool sellFirstOn() const { return m_sellFirst; }
    void setSellFirst(bool on);
    bool sellChecked() const { return m_sellFirst && !available().isEmpty(); }
    bool sellEnabled() const { return !available().isEmpty() && !m_busy; }
    QString sellSubtitle() const;
    bool busy() const { return m_busy; }
    bool sold() const { return m_sold; }
    QList<cards::HotspotCard> available() const;

    Q_INVOKABLE void copy() { run(true); }
    Q_INVOKABLE void share() { run(false); }
    // The sheet has closed: nothing arriving later is shown.
    Q_INVOKABLE void markClosed();
    // The sold flag a copy or share closed the sheet with; none when it was dismissed.
    std::optional<bool> result() const { return m_result; }

    void run(bool copy);
    QCoro::Task<> loadBatches();
    QCoro::Task<> runCopyOrShare(bool copy);
    QCoro::Task<bool> sellFirst();

Q_SIGNALS:
    void changed();
    // A copy or share is done: the sheet closes with result().
    void finished();
    void closed();

private:
    settings::NetworkIdentity identity() const;

    QPointer<state::ProviderContainer> m_container;
    state::Subscription m_identitySubscription;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QPointer<QQuickItem> m_host;
    SellDialog m_sellDialog;
    QList<cards::HotspotCard> m_cards;
    QHash<QString, cards::CardBatch> m_batches;
    bool m_sellFirst = false;
    bool m_busy = false;
    bool m_sold = false;
    std::optional<bool> m_result;
};

// Opens the share cards sheet over the window of `host` for `cards` and resolves, when it
// closes, to whether cards were sold from it; an empty list gives false at once.
QCoro::Task<bool> showShareCardsSheet(QQuickItem *host, QList<cards::HotspotCard> cards);

} // namespace tavix::vault
