#include "features/vault/router_check.h"

#include "core/cloud/account.h"
#include "core/state/view_container.h"
#include "core/utils/app_exception.h"
#include "core/utils/error_text.h"
#include "core/utils/formatters.h"
#include "core/utils/tasks.h"
#include "domain/cards/cards_providers.h"
#include "domain/cards/cards_repository.h"
#include "engines/batch/batch_engine.h"
#include "features/vault/window_sheet.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "infrastructure/mikrotik/mikrotik_client.h"
#include "ui/theme/theme.h"

#include <QCoro/QCoroSignal>

using namespace Qt::StringLiterals;

namespace tavix::vault {

using cards::CardBatch;
using cards::CardStatus;
using cards::HotspotCard;

namespace {

bool isLive(CardStatus status) {
    return status == CardStatus::Generated || status == CardStatus::Printed || status == CardStatus::Sold ||
           status == CardStatus::Active;
}

} // namespace

VaultRouterCheckService::VaultRouterCheckService(std::shared_ptr<cards::CardsRepository> store,
                                                 std::shared_ptr<mikrotik::MikroTikClient> router,
                                                 FormatReader readFormat)
    : m_store(std::move(store))
    , m_router(std::move(router))
    , m_readFormat(std::move(readFormat)) {}

QCoro::Task<QList<BatchRouterCheck>> VaultRouterCheckService::checkUnsynced() {
    if (m_router->isDemo()) {
        throw AppException(
            u"التطبيق في الوضع التجريبي — لا يوجد راوتر حقيقي للمقارنة. اضبط الراوتر من الإعدادات"_s);
    }
    // The format in force; there is no other to fall back to.
    const batch::RouterUserFormat format = co_await m_readFormat();
    const QList<CardBatch> batches = co_await m_store->listBatches(true);
    QList<BatchRouterCheck> rows;
    for (const CardBatch &b : batches) {
        if (b.routerSynced || b.isDemo) {
            continue;
        }
        const QList<HotspotCard> all = co_await m_store->cardsOfBatch(b.id);
        QList<HotspotCard> live;
        QStringList names;
        QSet<QString> seen;
        for (const HotspotCard &card : all) {
            if (isLive(card.status)) {
                live.append(card);
                if (!seen.contains(card.username)) {
                    seen.insert(card.username);
                    names.append(card.username);
                }
            }
        }
        BatchRouterCheck row;
        row.batch = b;
        row.live = live.size();
        if (!live.isEmpty()) {
            const QList<mikrotik::RouterHotspotUser> users = co_await m_router->getHotspotUsersByNames(names);
            QHash<QString, mikrotik::RouterHotspotUser> byName;
            for (const mikrotik::RouterHotspotUser &user : users) {
                byName.insert(user.name, user);
            }
            const bool anyNameCounts = b.isImported() || b.isFromAdmin();
            for (const HotspotCard &card : live) {
                const auto it = byName.constFind(card.username);
                if (it == byName.constEnd()) {
                    ++row.missing;
                } else if (anyNameCounts ||
                           format.isOwn(it->comment, it->email, it->name,
                                        batch::RouterUserValues::ofBatch(b, card.id, card.profile))) {
                    ++row.onRouter;
                } else {
                    ++row.conflicts;
                }
            }
        }
        rows.append(row);
    }
    co_return rows;
}

std::shared_ptr<VaultRouterCheckService> buildVaultRouterCheckService(state::Ref &ref) {
    QPointer<state::ProviderContainer> container(&ref.container());
    auto readFormat = [container]() -> QCoro::Task<batch::RouterUserFormat> {
        if (!container) {
            throw StateError(u"تعذرت قراءة صيغة مستخدمي الراوتر"_s);
        }
        batch::RouterUserFormat format = co_await container->future(batch::routerUserFormatProvider);
        co_return format;
    };
    return std::make_shared<VaultRouterCheckService>(ref.watch(cards::cardsRepositoryProvider),
                                                     ref.watch(mikrotik::mikrotikClientProvider), readFormat);
}

// ---- the sheet ----

RouterCheckController::RouterCheckController(QObject *parent)
    : RouterCheckController(*state::viewContainer(), parent) {}

RouterCheckController::RouterCheckController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_container(&container)
    , m_rows({"key", "batchId", "title", "subtitle", "hasResult", "ok", "attention", "conflict", "busy",
              "button"}) {
    m_subtitle = u"مقارنة الدفعات غير المتزامنة مع "_s +
                 container.read(mikrotik::mikrotikClientProvider)->displayName();
    QPointer<state::ProviderContainer> guarded(&container);
    m_resync = [guarded](QString batchId) -> QCoro::Task<int> {
        std::shared_ptr<batch::BatchEngine> engine = guarded->read(batch::batchEngineProvider);
        const int pushed = co_await engine->resyncBatch(batchId);
        co_return pushed;
    };
    connect(&theme::Theme::instance(), &theme::Theme::changed, this, &RouterCheckController::rebuild);
    spawn(runCheck(), u"router check"_s);
}

RouterCheckController::~RouterCheckController() {
    *m_alive = false;
}

void RouterCheckController::recheck() {
    if (m_phase != u"loading"_s) {
        spawn(runCheck(), u"router check"_s);
    }
}

QCoro::Task<> RouterCheckController::runCheck() {
    const std::shared_ptr<bool> alive = m_alive;
    QPointer<RouterCheckController> self(this);
    const quint64 generation = ++m_generation;
    m_results.clear();
    m_phase = u"loading"_s;
    rebuild();
    std::shared_ptr<VaultRouterCheckService> service = m_container->read(vaultRouterCheckServiceProvider);
    QList<BatchRouterCheck> checks;
    std::exception_ptr failure;
    try {
        checks = co_await service->checkUnsynced();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive || !self || generation != m_generation) {
        co_return;
    }
    if (failure) {
        m_phase = u"error"_s;
        m_error = userErrorText(failure);
        m_checks.clear();
    } else {
        m_checks = std::move(checks);
        m_phase = m_checks.isEmpty() ? u"empty"_s : u"ready"_s;
    }
    rebuild();
}

void RouterCheckController::rebuild() {
    QList<QVariantMap> rows;
    for (const BatchRouterCheck &check : m_checks) {
        const QString id = check.batch.id;
        const auto result = m_results.constFind(id);
        const bool hasResult = result != m_results.constEnd();
        QString subtitle;
        if (hasResult) {
            subtitle = result->text;
        } else {
            subtitle = u"على الراوتر "_s + fmtInt(check.onRouter) + u'/' + fmtInt(check.live) +
                       u" • ناقصة "_s + fmtInt(check.missing);
            if (check.conflicts > 0) {
                subtitle += u" • تعارض "_s + fmtInt(check.conflicts);
            }
        }
        const bool busy = m_busy.contains(id);
        QString button;
        if (!busy && !hasResult) {
            button = check.missing > 0 ? u"رفع"_s : u"تأكيد"_s;
        }
        rows.append({{u"key"_s, id},
                     {u"batchId"_s, id},
                     {u"title"_s, id},
                     {u"subtitle"_s, subtitle},
                     {u"hasResult"_s, hasResult},
                     {u"ok"_s, hasResult && result->ok},
                     {u"attention"_s, check.missing > 0 || check.conflicts > 0},
                     {u"conflict"_s, check.conflicts > 0},
                     {u"busy"_s, busy},
                     {u"button"_s, button}});
    }
    m_rows.setRows(std::move(rows));
    Q_EMIT changed();
}

void RouterCheckController::resyncOne(const QString &batchId) {
    spawn(runResync({batchId}), u"router check resync"_s);
}

void RouterCheckController::resyncAll() {
    if (anyBusy()) {
        return;
    }
    QStringList ids;
    for (const BatchRouterCheck &check : m_checks) {
        if (!m_results.contains(check.batch.id)) {
            ids.append(check.batch.id);
        }
    }
    if (!ids.isEmpty()) {
        spawn(runResync(ids), u"router check resync"_s);
    }
}

QCoro::Task<> RouterCheckController::runResync(QStringList batchIds) {
    if (cloud::blockGuest(*m_container)) {
        co_return;
    }
    const std::shared_ptr<bool> alive = m_alive;
    QPointer<RouterCheckController> self(this);
    QPointer<state::ProviderContainer> container = m_container;
    const Resync resync = m_resync;
    for (const QString &id : batchIds) {
        if (!*alive || !self) {
            co_return;
        }
        // A row already handled, or in the hands of another loop, is passed over.
        if (m_busy.contains(id) || m_results.contains(id)) {
            continue;
        }
        m_busy.insert(id);
        rebuild();
        Outcome outcome;
        try {
            const int pushed = co_await resync(id);
            outcome = {true, u"رُفع "_s + fmtInt(qint64(pushed)) + u" كارت — متزامنة"_s};
        } catch (...) {
            outcome = {false, userErrorText(std::current_exception())};
        }
        if (!*alive || !self) {
            co_return;
        }
        m_busy.remove(id);
        m_results.insert(id, outcome);
        rebuild();
    }
    if (*alive && self && container) {
        cards::bumpVaultVersion(*container);
    }
}

void RouterCheckController::markClosed() {
    *m_alive = false;
    Q_EMIT closed();
}

QCoro::Task<> showRouterCheckSheet(QQuickItem *host) {
    co_await openWindowSheet<RouterCheckController>(host, QUrl(u"qrc:/Tavix/Vault/RouterCheckSheet.qml"_s));
}

} // namespace tavix::vault
