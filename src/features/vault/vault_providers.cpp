#include "features/vault/vault_providers.h"

#include "domain/cards/cards_providers.h"

#include <map>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

namespace tavix::vault {

namespace {

// One provider per batch id, kept for the run like the card store's own families.
template <typename T>
const state::AsyncProvider<T> &familyMember(const QString &family, const QString &batchId,
                                            std::function<QCoro::Task<T>(state::Ref &, QString)> build) {
    static std::mutex mutex;
    static std::map<QString, std::unique_ptr<state::AsyncProvider<T>>> members;
    std::lock_guard lock(mutex);
    auto &slot = members[family + u':' + batchId];
    if (!slot) {
        slot = std::make_unique<state::AsyncProvider<T>>(
            family + u':' + batchId, [build, batchId](state::Ref &ref) { return build(ref, batchId); });
    }
    return *slot;
}

QCoro::Task<std::optional<cards::CardBatch>> readBatch(state::Ref &ref, QString batchId) {
    ref.watch(cards::vaultVersionProvider);
    std::shared_ptr<cards::CardsRepository> store = ref.watch(cards::cardsRepositoryProvider);
    std::optional<cards::CardBatch> batch = co_await store->getBatch(batchId);
    co_return batch;
}

QCoro::Task<std::vector<audit::AuditEvent>> readBatchAudit(state::Ref &ref, QString batchId) {
    ref.watch(cards::vaultVersionProvider);
    std::shared_ptr<audit::AuditLog> log = ref.watch(audit::auditLogProvider);
    std::vector<audit::AuditEvent> events = co_await log->recent(50, batchId);
    co_return events;
}

} // namespace

QCoro::Task<cards::DemoDataCounts> buildDemoDataCounts(state::Ref &ref) {
    ref.watch(cards::vaultVersionProvider);
    std::shared_ptr<cards::CardsRepository> store = ref.watch(cards::cardsRepositoryProvider);
    cards::DemoDataCounts counts = co_await store->demoDataCounts();
    co_return counts;
}

const state::AsyncProvider<std::optional<cards::CardBatch>> &batchProvider(const QString &batchId) {
    return familyMember<std::optional<cards::CardBatch>>(u"vaultBatch"_s, batchId, readBatch);
}

const state::AsyncProvider<std::vector<audit::AuditEvent>> &batchAuditProvider(const QString &batchId) {
    return familyMember<std::vector<audit::AuditEvent>>(u"vaultBatchAudit"_s, batchId, readBatchAudit);
}

} // namespace tavix::vault
