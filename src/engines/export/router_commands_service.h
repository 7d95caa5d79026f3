#pragma once

#include "core/state/provider_container.h"
#include "core/utils/app_clock.h"
#include "engines/batch/router_user_format.h"
#include "engines/export/router_commands.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace tavix::audit {
class AuditLog;
}
namespace tavix::cards {
class CardsRepository;
struct CardBatch;
struct HotspotCard;
} // namespace tavix::cards
namespace tavix::security {
class EmergencyLock;
}

namespace tavix::exports {

// The command scripts of stored batches: the emergency lock first, then the router user format
// of the batch's router, the live cards of a stored batch, and every copy, save or share
// recorded on the batch and in the audit log.
class RouterCommandsService {
public:
    static inline const QString lockAction = QStringLiteral("تصدير أوامر المايكروتيك");

    using FormatReader = std::function<QCoro::Task<batch::RouterUserFormat>()>;
    using RouterFormatReader = std::function<QCoro::Task<batch::RouterUserFormat>(QString routerId)>;

    // Without a lock, no lock check is made.
    RouterCommandsService(std::shared_ptr<cards::CardsRepository> store, std::shared_ptr<audit::AuditLog> audit,
                          std::shared_ptr<AppClock> clock, std::shared_ptr<security::EmergencyLock> lock,
                          FormatReader activeFormat, RouterFormatReader routerFormat);

    QCoro::Task<RouterCommandsScript> buildFor(cards::CardBatch batch, QList<cards::HotspotCard> cards,
                                               QString baseName, RouterCommandOptions options) const;
    QCoro::Task<RouterCommandsScript> buildForBatch(QString batchId, QString baseName,
                                                    RouterCommandOptions options) const;
    QCoro::Task<> markExported(QString batchId, int cardCount, QString channel, int parts) const;

private:
    QCoro::Task<> ensureUnlocked() const;
    QCoro::Task<batch::RouterUserFormat> formatFor(cards::CardBatch batch) const;

    std::shared_ptr<cards::CardsRepository> m_store;
    std::shared_ptr<audit::AuditLog> m_audit;
    std::shared_ptr<AppClock> m_clock;
    std::shared_ptr<security::EmergencyLock> m_lock;
    FormatReader m_activeFormat;
    RouterFormatReader m_routerFormat;
};

std::shared_ptr<RouterCommandsService> buildRouterCommandsService(state::Ref &ref);
inline const state::Provider<std::shared_ptr<RouterCommandsService>> routerCommandsServiceProvider{
    QStringLiteral("routerCommandsService"), buildRouterCommandsService};

} // namespace tavix::exports
