#include "features/vault/demo_cleanup.h"

#include "core/audit/audit_log.h"
#include "core/security/emergency_lock.h"
#include "core/state/view_container.h"
#include "core/utils/app_clock.h"
#include "core/utils/error_text.h"
#include "core/utils/formatters.h"
#include "core/utils/tasks.h"
#include "domain/cards/cards_providers.h"
#include "domain/cards/cards_repository.h"
#include "domain/cards/router_removal_service.h"
#include "features/vault/window_sheet.h"

#include <QJsonObject>

#include <QCoro/QCoroSignal>

using namespace Qt::StringLiterals;

namespace tavix::vault {

using cards::CardBatch;

DemoCleanupService::DemoCleanupService(std::shared_ptr<cards::CardsRepository> store,
                                       std::shared_ptr<audit::AuditLog> audit,
                                       std::shared_ptr<security::EmergencyLock> lock)
    : m_store(std::move(store))
    , m_audit(std::move(audit))
    , m_lock(std::move(lock)) {}

QCoro::Task<QList<CardBatch>> DemoCleanupService::candidates() {
    QList<CardBatch> batches = co_await m_store->listCleanupCandidates();
    co_return batches;
}

QCoro::Task<DemoCleanupResult> DemoCleanupService::deleteBatches(QList<CardBatch> batches) {
    if (m_lock) {
        co_await m_lock->ensureUnlocked(u"تنظيف البيانات التجريبية"_s);
    }
    DemoCleanupResult result;
    for (const CardBatch &batch : batches) {
        const qint64 queued = co_await m_store->deleteBatch(batch.id);
        if (m_audit) {
            const QJsonObject details{{u"count"_s, batch.cardCount},
                                      {u"cleanup"_s, true},
                                      {u"demo"_s, batch.isDemo},
                                      {u"routerSynced"_s, batch.routerSynced},
                                      {u"pendingRouterRemovals"_s, queued}};
            co_await m_audit->record(audit::AuditAction::batchDeleted, u"batch"_s, batch.id, details);
        }
        result.queued += queued;
        result.cards += batch.cardCount;
    }
    result.batches = batches.size();
    co_return result;
}

std::shared_ptr<DemoCleanupService> buildDemoCleanupService(state::Ref &ref) {
    return std::make_shared<DemoCleanupService>(ref.watch(cards::cardsRepositoryProvider),
                                                ref.watch(audit::auditLogProvider),
                                                ref.watch(security::emergencyLockProvider));
}

QVariantMap cleanupQuestion(const QList<CardBatch> &batches) {
    qint64 demo = 0;
    qint64 cards = 0;
    for (const CardBatch &batch : batches) {
        demo += batch.isDemo ? 1 : 0;
        cards += batch.cardCount;
    }
    const qint64 unsynced = batches.size() - demo;
    QStringList lines;
    if (demo > 0) {
        lines.append(u"• "_s + QString::number(demo) +
                     u" دفعة تجريبية: تُحذف من المخزن فقط (لا شيء منها على راوترك)."_s);
    }
    if (unsynced > 0) {
        lines.append(u"• "_s + QString::number(unsynced) +
                     u" دفعة غير متزامنة: تُحذف من المخزن، ومستخدموها (إن رُفع بعضهم) يُحذفون من الراوتر."_s);
    }
    lines.append(u"المعاملات المالية المرتبطة تبقى بلا مرجع. لا يمكن التراجع."_s);
    return {{u"title"_s,
             u"حذف "_s + fmtInt(qint64(batches.size())) + u" دفعة ("_s + fmtInt(cards) + u" كارت)؟"_s},
            {u"text"_s, lines.join(u'\n')}};
}

// ---- the sheet ----

CleanupController::CleanupController(QObject *parent)
    : CleanupController(*state::viewContainer(), parent) {}

CleanupController::CleanupController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_container(&container)
    , m_rows({"key", "batchId", "demo", "line", "selected"}) {
    spawn(load(), u"cleanup candidates"_s);
}

CleanupController::~CleanupController() {
    *m_alive = false;
}

QCoro::Task<> CleanupController::load() {
    const std::shared_ptr<bool> alive = m_alive;
    QPointer<CleanupController> self(this);
    m_phase = u"loading"_s;
    Q_EMIT changed();
    std::shared_ptr<DemoCleanupService> service = m_container->read(demoCleanupServiceProvider);
    QList<CardBatch> found;
    std::exception_ptr failure;
    try {
        found = co_await service->candidates();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive || !self) {
        co_return;
    }
    if (failure) {
        m_phase = u"error"_s;
        m_error = userErrorText(failure);
    } else {
        m_candidates = std::move(found);
        m_phase = m_candidates.isEmpty() ? u"empty"_s : u"ready"_s;
        if (!m_preselected) {
            m_preselected = true;
            for (const CardBatch &batch : m_candidates) {
                if (batch.isDemo) {
                    m_selected.insert(batch.id);
                }
            }
        }
    }
    rebuild();
}

void CleanupController::rebuild() {
    const QDateTime now =
        m_container ? m_container->read(appClockProvider)->now() : QDateTime::currentDateTime();
    QList<QVariantMap> rows;
    for (const CardBatch &batch : m_candidates) {
        rows.append({{u"key"_s, batch.id},
                     {u"batchId"_s, batch.id},
                     {u"demo"_s, batch.isDemo},
                     {u"line"_s, isolated(batch.profile) + u" • "_s + fmtInt(batch.cardCount) + u" كارت • "_s +
                                     fmtRelative(batch.createdAt, now)},
                     {u"selected"_s, m_selected.contains(batch.id)}});
    }
    m_rows.setRows(std::move(rows));
    Q_EMIT changed();
}

QString CleanupController::selectAllText() const {
    if (m_phase != u"ready"_s) {
        return {};
    }
    return m_selected.size() == m_candidates.size() ? u"إلغاء الكل"_s : u"تحديد الكل"_s;
}

QString CleanupController::deleteText() const {
    return u"حذف المحدد ("_s + fmtInt(qint64(m_selected.size())) + u')';
}

void CleanupController::toggle(const QString &batchId) {
    if (m_selected.contains(batchId)) {
        m_selected.remove(batchId);
    } else {
        m_selected.insert(batchId);
    }
    rebuild();
}

void CleanupController::toggleAll() {
    if (m_selected.size() == m_candidates.size()) {
        m_selected.clear();
    } else {
        for (const CardBatch &batch : m_candidates) {
            m_selected.insert(batch.id);
        }
    }
    rebuild();
}

void CleanupController::retry() {
    spawn(load(), u"cleanup candidates"_s);
}

void CleanupController::submit() {
    if (!deleteEnabled()) {
        return;
    }
    m_chosen.clear();
    for (const CardBatch &batch : m_candidates) {
        if (m_selected.contains(batch.id)) {
            m_chosen.append(batch);
        }
    }
    Q_EMIT finished();
}

void CleanupController::markClosed() {
    *m_alive = false;
    Q_EMIT closed();
}

// ---- after the sheet ----

QCoro::Task<QStringList> carryOutCleanup(QPointer<state::ProviderContainer> container,
                                         QList<CardBatch> chosen, CleanupAsk ask) {
    QStringList shown;
    auto tell = [&shown](const QString &text) {
        shown.append(text);
        showSnack(text);
    };
    if (chosen.isEmpty() || !container) {
        co_return shown;
    }
    const QVariantMap question = cleanupQuestion(chosen);
    const bool yes =
        co_await ask(question.value(u"title"_s).toString(), question.value(u"text"_s).toString());
    if (!yes || !container) {
        co_return shown;
    }
    try {
        std::shared_ptr<DemoCleanupService> service = container->read(demoCleanupServiceProvider);
        const DemoCleanupResult result = co_await service->deleteBatches(chosen);
        cards::bumpVaultVersion(*container);
        cards::bumpFinanceVersion(*container);
        tell(u"حُذفت "_s + fmtInt(result.batches) + u" دفعة ("_s + fmtInt(result.cards) + u" كارت)"_s);
        if (result.queued > 0) {
            std::shared_ptr<cards::RouterRemovalService> drain =
                container->read(cards::routerRemovalServiceProvider);
            const cards::RouterRemovalResult drained = co_await drain->drain();
            if (container) {
                cards::bumpVaultVersion(*container);
            }
            if (const std::optional<QString> notice = cards::routerRemovalNotice(drained)) {
                tell(*notice);
            }
        }
    } catch (...) {
        tell(userErrorText(std::current_exception()));
    }
    co_return shown;
}

QCoro::Task<> showDemoCleanupSheet(QQuickItem *host) {
    QPointer<QQuickItem> caller(host);
    QPointer<state::ProviderContainer> container = state::viewContainer();
    QList<CardBatch> chosen;
    auto take = [&chosen](CleanupController &sheet) { chosen = sheet.chosen(); };
    co_await openWindowSheet<CleanupController>(host, QUrl(u"qrc:/Tavix/Vault/CleanupSheet.qml"_s), {}, take);
    if (chosen.isEmpty() || !caller) {
        co_return;
    }
    auto ask = [caller](QString title, QString text) -> QCoro::Task<bool> {
        const QVariantList answers{
            QVariantMap{{u"label"_s, u"إلغاء"_s}, {u"value"_s, QString()}, {u"kind"_s, u"text"_s}},
            QVariantMap{{u"label"_s, u"حذف"_s}, {u"value"_s, u"yes"_s}, {u"kind"_s, u"danger"_s}}};
        const QString answer = co_await askOverWindow(caller, title, text, answers, u"delete_sweep"_s);
        co_return answer == u"yes"_s;
    };
    co_await carryOutCleanup(container, chosen, ask);
}

} // namespace tavix::vault
