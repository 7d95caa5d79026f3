#pragma once

#include "core/audit/audit_log.h"
#include "core/db/database.h"
#include "core/ids/id_generator.h"
#include "core/security/emergency_lock.h"
#include "core/state/provider_container.h"
#include "core/utils/app_clock.h"
#include "domain/cards/cards_repository.h"
#include "engines/batch/batch_request.h"
#include "engines/batch/expiry_preflight.h"
#include "engines/batch/router_user_format.h"
#include "engines/batch/validity_source.h"
#include "infrastructure/mikrotik/mikrotik_client.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tavix::batch {

// A fraction between 0 and 1 and a short Arabic step text.
using Progress = std::function<void(double fraction, const QString &step)>;

// A request with its codes drawn; nothing is stored yet.
struct PreparedBatch {
    BatchRequest request;
    RouterUserFormat format;
    QList<std::pair<QString, QString>> credentials; // (user name, password) in draw order
    QDateTime generatedAt;
};

struct BatchResult {
    cards::CardBatch batch;
    QList<cards::HotspotCard> cards; // in serial order
    QList<int> failedChunks;         // 1-based numbers of the chunks that did not reach the router
};

// Turns a batch request into stored cards and router users, and completes stored batches on the
// router later. `prepare` checks the request, makes sure the cards will end on time and draws
// unique codes; `commit` stores the batch in one transaction and pushes its users in chunks of
// 100 with retries, marks it synced when every chunk arrived and audits it; `resyncBatch` pushes
// the missing users of a stored batch.
class BatchEngine {
public:
    using FormatReader = std::function<QCoro::Task<RouterUserFormat>()>;
    // validityFromCommentOf() reads it from the router scripts settings; none: the format decides.
    using ValidityFromCommentReader = batch::ValidityFromCommentReader;

    struct Services {
        std::shared_ptr<cards::CardsRepository> store;
        std::shared_ptr<db::Database> database; // the store's database
        std::shared_ptr<ids::IdGenerator> ids;
        std::shared_ptr<mikrotik::MikroTikClient> router;
        std::shared_ptr<audit::AuditLog> audit;
        std::shared_ptr<AppClock> clock;
        std::shared_ptr<security::EmergencyLock> lock; // none: no lock check
        FormatReader readFormat;
        ValidityFromCommentReader validityFromComment;
        VuvazuvProgrammerFactory vuvazuv; // none: VuvazuvSetup on the router client
    };

    static constexpr int chunkSize = 100;
    static constexpr int pushAttempts = 3;
    static constexpr int yieldEvery = 200;
    static constexpr int drawsPerCard = 50;
    static inline const QString generateAction = QStringLiteral("توليد دفعة");
    static inline const QString resyncAction = QStringLiteral("مزامنة دفعة");

    explicit BatchEngine(Services services);

    QCoro::Task<PreparedBatch> prepare(BatchRequest request, Progress progress = {});
    // `batchSaved` receives the stored batch as soon as its transaction has committed.
    QCoro::Task<BatchResult> commit(PreparedBatch prepared, Progress progress = {},
                                    std::function<void(const cards::CardBatch &)> batchSaved = {});
    // Pushes the users of the batch's live cards that the router lacks; returns how many.
    QCoro::Task<int> resyncBatch(QString batchId);

    // The uptime limit of cards that must end after `seconds` even when the profile lets several
    // devices share them: the seconds times the profile's shared users (when 2 or more).
    static QCoro::Task<std::optional<qint64>> uptimeCapFor(std::shared_ptr<mikrotik::MikroTikClient> client,
                                                           QString profile, std::optional<qint64> seconds);

private:
    QCoro::Task<> ensureUnlocked(QString action);
    QCoro::Task<RouterUserFormat> readFormat();
    QCoro::Task<ExpiryEnforcement> preflight(RouterUserFormat format, CardTimeMode mode, QString profile, bool online,
                                             std::optional<QString> routerUptime,
                                             std::optional<qint64> validitySeconds, qint64 windowSeconds);
    QCoro::Task<> ensureEngine();
    // One chunk with up to three attempts; `attempt` is told before each. Router failures of
    // the last attempt come back as the result; emergency-lock refusals and other errors throw.
    struct PushOutcome {
        std::exception_ptr error; // null: the chunk arrived
    };
    QCoro::Task<PushOutcome> pushWithRetries(QList<mikrotik::RouterHotspotUser> users,
                                             std::function<void(int attempt)> attempt);
    QCoro::Task<> auditCreated(const BatchResult &result, const BatchRequest &request, bool pushed);

    Services m_s;
};

// The engine of the active router's client, store and services; rebuilt when one of them changes.
std::shared_ptr<BatchEngine> buildBatchEngine(state::Ref &ref);
inline const state::Provider<std::shared_ptr<BatchEngine>> batchEngineProvider{QStringLiteral("batchEngine"),
                                                                               buildBatchEngine};

} // namespace tavix::batch
