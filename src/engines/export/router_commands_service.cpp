#include "engines/export/router_commands_service.h"

#include "core/audit/audit_log.h"
#include "core/security/emergency_lock.h"
#include "core/utils/app_clock.h"
#include "core/utils/app_exception.h"
#include "domain/cards/card_status.h"
#include "domain/cards/cards_providers.h"
#include "domain/cards/cards_repository.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace tavix::exports {

RouterCommandsService::RouterCommandsService(std::shared_ptr<cards::CardsRepository> store,
                                             std::shared_ptr<audit::AuditLog> audit, std::shared_ptr<AppClock> clock,
                                             std::shared_ptr<security::EmergencyLock> lock, FormatReader activeFormat,
                                             RouterFormatReader routerFormat)
    : m_store(std::move(store))
    , m_audit(std::move(audit))
    , m_clock(std::move(clock))
    , m_lock(std::move(lock))
    , m_activeFormat(std::move(activeFormat))
    , m_routerFormat(std::move(routerFormat)) {}

QCoro::Task<> RouterCommandsService::ensureUnlocked() const {
    if (m_lock) {
        co_await m_lock->ensureUnlocked(lockAction);
    }
}

QCoro::Task<batch::RouterUserFormat> RouterCommandsService::formatFor(cards::CardBatch batch) const {
    const QString active = co_await m_store->activeRouterId();
    try {
        if (batch.routerId && *batch.routerId != active && m_routerFormat) {
            batch::RouterUserFormat format = co_await m_routerFormat(*batch.routerId);
            co_return format;
        }
        if (m_activeFormat) {
            batch::RouterUserFormat format = co_await m_activeFormat();
            co_return format;
        }
    } catch (...) {
        // An unreadable format never stops an export: the default one stands in.
    }
    co_return batch::RouterUserFormat::defaultFormat();
}

QCoro::Task<RouterCommandsScript> RouterCommandsService::buildFor(cards::CardBatch batch,
                                                                  QList<cards::HotspotCard> cards, QString baseName,
                                                                  RouterCommandOptions options) const {
    co_await ensureUnlocked();
    const QDateTime now = m_clock->now();
    const batch::RouterUserFormat format = co_await formatFor(batch);
    co_return RouterCommands::build(batch, cards, baseName, format, now, options);
}

QCoro::Task<RouterCommandsScript> RouterCommandsService::buildForBatch(QString batchId, QString baseName,
                                                                       RouterCommandOptions options) const {
    co_await ensureUnlocked();
    const std::optional<cards::CardBatch> batch = co_await m_store->getBatch(batchId);
    if (!batch) {
        throw StateError(u"الدفعة "_s + batchId + u" غير موجودة"_s);
    }
    const QList<cards::HotspotCard> all = co_await m_store->cardsOfBatch(batchId);
    QList<cards::HotspotCard> live;
    for (const cards::HotspotCard &card : all) {
        switch (card.status) {
        case cards::CardStatus::Generated:
        case cards::CardStatus::Printed:
        case cards::CardStatus::Sold:
        case cards::CardStatus::Active:
            live.append(card);
            break;
        default:
            break;
        }
    }
    if (live.isEmpty()) {
        throw StateError(u"لا توجد كروت صالحة للتصدير في الدفعة "_s + batchId);
    }
    RouterCommandsScript script = co_await buildFor(*batch, live, baseName, options);
    co_return script;
}

QCoro::Task<> RouterCommandsService::markExported(QString batchId, int cardCount, QString channel, int parts) const {
    co_await ensureUnlocked();
    const qint64 now = m_clock->now().toMSecsSinceEpoch();
    QVariantMap values;
    values.insert(u"commands_exported_at"_s, now);
    co_await m_store->updateBatch(batchId, values);
    QJsonObject details;
    details.insert(u"kind"_s, u"router_commands"_s);
    details.insert(u"cards"_s, cardCount);
    details.insert(u"channel"_s, channel);
    if (parts > 1) {
        details.insert(u"parts"_s, parts);
    }
    co_await m_audit->record(audit::AuditAction::batchExported, u"batch"_s, batchId, details);
}

std::shared_ptr<RouterCommandsService> buildRouterCommandsService(state::Ref &ref) {
    // Every router uses the one format in force; a router of its own needs no settings of its own.
    RouterCommandsService::FormatReader active = [] { return batch::readRouterUserFormat(); };
    RouterCommandsService::RouterFormatReader other = [](QString) { return batch::readRouterUserFormat(); };
    return std::make_shared<RouterCommandsService>(ref.watch(cards::cardsRepositoryProvider),
                                                   ref.watch(audit::auditLogProvider), ref.watch(appClockProvider),
                                                   ref.watch(security::emergencyLockProvider), active, other);
}

} // namespace tavix::exports
