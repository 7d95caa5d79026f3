/*
 * Builds the gallery pages for the vault screens: home, card lookup, batch details and sheets
 * opened over an empty frame. vaultScene fills an open scene with two batches through addBatch,
 * which derives each card from a shared serial counter and inserts the batch and its cards in one
 * transaction. routerScene instead builds a simulated router scene and keeps a pointer to the
 * simulator, so setups can add hotspot users the router check compares against. Page actions wait
 * in the event loop with waitUntil until named items or controller phases appear, then call QML
 * functions on them. The counter is reset at the start of each scene, so card ids and usernames
 * repeat the same way on every page.
 */
#include "core/db/app_database.h"
#include "core/state/provider_container.h"
#include "core/state/view_container.h"
#include "core/utils/tasks.h"
#include "domain/cards/cards_providers.h"
#include "engines/batch/router_user_format.h"
#include "engines/pdf/data_directory.h"
#include "features/vault/bulk_delete_controller.h"
#include "features/vault/demo_cleanup.h"
#include "features/vault/router_check.h"
#include "features/vault/share_cards_controller.h"
#include "gallery_pages.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "router_sim.h"

#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QDir>
#include <QQuickItem>
#include <QTimer>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace tavix::gallery {

namespace {

using cards::CardStatus;

const QString batchDetails = u"qrc:/Tavix/Vault/BatchDetailsScreen.qml"_s;
const QString lookupScreen = u"qrc:/Tavix/Vault/CardLookupScreen.qml"_s;
const QString mainBatch = u"B20261215-001"_s;

QUrl frame() { return QUrl(u"qrc:/Tavix/Gallery/VaultFrame.qml"_s); }
QVariantMap screen(const QString &url, QVariantMap properties = {}) {
    return {{u"screen"_s, QUrl(url)}, {u"screenProperties"_s, properties}};
}

// Runs the event loop until `done` holds, at most `ms`.
void waitUntil(const std::function<bool()> &done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// The simulated router of the last router scene.
routersim::RouterSim *&simulator() {
    static routersim::RouterSim *sim = nullptr;
    return sim;
}

// A batch description; statuses is a list of (status, count) pairs expanded in order into cards.
struct BatchSeed {
    QString id;
    QString profile;
    double price = 0;
    QList<std::pair<CardStatus, int>> statuses;
    int daysOld = 0;
    bool synced = true;
    bool demo = false;
    QString origin = u"app"_s;
    CardTimeMode mode = CardTimeMode::Usage;
};

// Shared by every batch of a scene, so serials and ids never repeat within one scene.
qint64 &lastSerial() {
    static qint64 serial = 0;
    return serial;
}

cards::CardBatch addBatch(state::ProviderContainer &c, const BatchSeed &seed) {
    // Waits for the database provider to resolve, so it must be open.
    std::shared_ptr<db::Database> database = QCoro::waitFor(c.future(db::appDatabaseProvider))->db();
    cards::CardBatch batch;
    batch.id = seed.id;
    batch.routerId = u"r1"_s;
    batch.createdAt = QDateTime::currentDateTime().addDays(-seed.daysOld);
    batch.profile = seed.profile;
    batch.unitPrice = seed.price;
    batch.templateId = u"classic"_s;
    batch.settingsJson = u"{}"_s;
    batch.routerSynced = seed.synced;
    batch.isDemo = seed.demo;
    batch.origin = seed.origin;
    batch.timeMode = seed.mode;
    batch.limitUptime = u"1d"_s;
    batch.timeLimit = u"يوم واحد"_s;
    batch.validitySeconds = 86400;
    batch.printStatus = cards::BatchPrintStatus::Printed;
    batch.printCount = 1;
    QList<cards::HotspotCard> list;
    // The main batch's cards get serials 1 to 20 printed, 21 to 30 sold, 31 to 35 used, 36 to 38
    // cancelled and 39 to 40 expired.
    for (const auto &[status, count] : seed.statuses) {
        for (int i = 0; i < count; ++i) {
            cards::HotspotCard card;
            card.serial = ++lastSerial();
            card.id = u"MO-"_s + QString::number(card.serial).rightJustified(6, u'0');
            card.batchId = batch.id;
            // The username is 8392 followed by the serial padded to five digits, so serial 3 gives
            // 839200003; sold cards share one password, and the others reuse the username.
            card.username = u"8392%1"_s.arg(card.serial, 5, 10, QLatin1Char('0'));
            card.password = status == CardStatus::Sold ? u"4417"_s : card.username;
            card.profile = batch.profile;
            card.price = batch.unitPrice;
            card.timeLimit = batch.timeLimit;
            card.status = status;
            card.createdAt = card.updatedAt = batch.createdAt;
            // Sold, used and expired cards are dated as sold one day after the batch.
            if (status == CardStatus::Sold || status == CardStatus::Used || status == CardStatus::Expired) {
                card.soldAt = batch.createdAt.addDays(1);
            }
            list.append(card);
        }
    }
    batch.cardCount = list.size();
    std::shared_ptr<cards::CardsRepository> store = c.read(cards::cardsRepositoryProvider);
    // The batch and all its cards go in one transaction, awaited before returning.
    QCoro::waitFor(database->transaction([store, batch, list](db::Transaction txn) -> QCoro::Task<> {
        co_await store->insertBatchWithCards(batch, list, txn);
    }));
    return batch;
}

// The vault most pages show: a printed batch with cards in every state and a continuous one.
state::ProviderContainer &vaultScene() {
    lastSerial() = 0;
    state::ProviderContainer &c = openScene();
    addBatch(c, {mainBatch,
                 u"5GB-7D"_s,
                 2000,
                 {{CardStatus::Printed, 20},
                  {CardStatus::Sold, 10},
                  {CardStatus::Used, 5},
                  {CardStatus::Cancelled, 3},
                  {CardStatus::Expired, 2}},
                 3});
    addBatch(c, {u"B20261214-002"_s, u"يوم واحد"_s, 500, {{CardStatus::Printed, 12}}, 40, true, false, u"app"_s,
                 CardTimeMode::Continuous});
    return c;
}

// The active router r1 is a simulated router.
state::ProviderContainer &routerScene() {
    // The counter is reset here as well, so this scene's first batch starts at serial 1.
    lastSerial() = 0;
    return simulatedScene([](routersim::RouterSim &sim) { simulator() = &sim; });
}

void addRouterUser(const QString &name, const QString &comment, const QString &email) {
    simulator()->addRow(u"/ip/hotspot/user"_s,
                        {{u"name"_s, name}, {u"profile"_s, u"day"_s}, {u"comment"_s, comment}, {u"email"_s, email}});
}

// The router user the application would have made for a card of the batch.
void addOwnUser(const cards::CardBatch &batch, qint64 serial) {
    // Builds the comment and email that the vuvazuv format gives for this card, so the router
    // check sees the user as the app's own.
    const batch::RouterUserFormat format = batch::RouterUserFormat::vuvazuv();
    const batch::RouterUserValues values =
        batch::RouterUserValues::ofBatch(batch, u"MO-"_s + QString::number(serial).rightJustified(6, u'0'), batch.profile);
    addRouterUser(u"8392%1"_s.arg(serial, 5, 10, QLatin1Char('0')), format.comment(values, std::nullopt),
                  format.email(values));
}

QObject *findNamed(QQuickItem *root, const char *name) { return root->findChild<QObject *>(QString::fromLatin1(name)); }

// The lookup screen with `typed` in its field (nothing for the prompt).
Page lookupPage(const QString &name, const QString &typed) {
    // Waits up to 3 s for the field; with empty typed it stays on the prompt, otherwise it sets
    // the text and submits it through the screen's controller.
    return {name, frame(), screen(lookupScreen), 860, [] { vaultScene(); },
            [typed](QQuickItem *root) {
                QObject *field = nullptr;
                waitUntil([&] { return (field = findNamed(root, "lookupField")) != nullptr; }, 3000);
                if (field && !typed.isEmpty()) {
                    field->setProperty("text", typed);
                    QObject *lookup = findNamed(root, "cardLookupScreen")->property("controller").value<QObject *>();
                    QMetaObject::invokeMethod(lookup, "submit", Q_ARG(QString, typed));
                }
            },
            1280};
}

// The batch details of the main batch, then `act` on its screen.
Page detailsPage(const QString &name, std::function<void(QQuickItem *root, QObject *screen)> act) {
    // Opens the main batch and runs act only after its controller reaches the ready phase, waiting
    // at most 5 s.
    return {name, frame(), screen(batchDetails, {{u"batchId"_s, mainBatch}}), 860, [] { vaultScene(); },
            [act](QQuickItem *root) {
                QObject *details = nullptr;
                waitUntil(
                    [&] {
                        details = findNamed(root, "batchDetailsScreen");
                        return details && details->property("controller").value<QObject *>() &&
                               details->property("controller").value<QObject *>()->property("phase") == u"ready"_s;
                    },
                    5000);
                if (details) {
                    act(root, details);
                }
            },
            1280};
}

// A sheet opened by `open` over an empty frame after `prepare` set the scene up.
Page sheetPage(const QString &name, std::function<void()> prepare, std::function<QCoro::Task<>(QQuickItem *)> open) {
    return {name, frame(), screen(u"qrc:/Tavix/Gallery/SellCardsPreview.qml"_s), 860, std::move(prepare),
            [open](QQuickItem *root) {
                // Starts the coroutine without awaiting it; waitUntil with a condition that never
                // holds simply pumps events for 1.5 s.
                spawn(open(root), u"gallery vault sheet"_s);
                // Let the sheet read what it shows.
                waitUntil([] { return false; }, 1500);
            },
            1280};
}

} // namespace

std::vector<Page> vaultPages() {
    return {
        {u"vault-home"_s, frame(), screen(u"qrc:/Tavix/Vault/VaultScreen.qml"_s), 860, [] { vaultScene(); }, {}, 1280},
        lookupPage(u"vault-lookup-empty"_s, {}),
        lookupPage(u"vault-lookup-results"_s, u"3920003"_s),
        lookupPage(u"vault-lookup-none"_s, u"zzqx"_s),
        detailsPage(u"vault-card-actions"_s,
                    [](QQuickItem *, QObject *details) {
                        // MO-000021 is the first sold card of the main batch.
                        QMetaObject::invokeMethod(details, "openCard", Q_ARG(QVariant, u"MO-000021"_s));
                    }),
        detailsPage(u"vault-reprint-preview"_s,
                    [](QQuickItem *root, QObject *details) {
                        // The document is built by the packaged PDF worker with the packaged fonts.
                        pdf::setDataDirectory(
                            QDir(QCoreApplication::applicationDirPath()).filePath(u"../bin/data"_s));
                        QObject *controller = details->property("controller").value<QObject *>();
                        // Reprints without the option passed as false, then waits up to 30 s for
                        // the stack to reach depth 2, meaning the preview page has been pushed.
                        QMetaObject::invokeMethod(controller, "reprint", Q_ARG(bool, false));
                        QObject *stack = findNamed(root, "stack");
                        waitUntil([&] { return stack && stack->property("depth").toInt() == 2; }, 30000);
                        // The document draws its pages after the page is shown.
                        waitUntil([] { return false; }, 2500);
                    }),
        sheetPage(u"vault-share-sheet"_s, [] { vaultScene(); },
                  [](QQuickItem *host) -> QCoro::Task<> {
                      std::shared_ptr<cards::CardsRepository> store =
                          state::viewContainer()->read(cards::cardsRepositoryProvider);
                      const QList<cards::HotspotCard> all = co_await store->cardsOfBatch(mainBatch);
                      // Shares three cards of the main batch, starting at the 19th in the order
                      // cardsOfBatch returns them.
                      co_await vault::showShareCardsSheet(host, all.mid(18, 3));
                  }),
        sheetPage(u"vault-bulk-delete"_s, [] { vaultScene(); },
                  [](QQuickItem *host) -> QCoro::Task<> { co_await vault::showBulkDeleteSheet(host); }),
        sheetPage(u"vault-cleanup"_s,
                  [] {
                      state::ProviderContainer &c = vaultScene();
                      // A demo batch made today that is not synced, and an unsynced printed batch
                      // 6 days old, for the cleanup sheet; serials continue from 41.
                      addBatch(c, {u"B20261216-003"_s, u"ساعة"_s, 250, {{CardStatus::Generated, 10}}, 0, false, true});
                      addBatch(c, {u"B20261210-004"_s, u"5GB-7D"_s, 2000, {{CardStatus::Printed, 25}}, 6, false});
                  },
                  [](QQuickItem *host) -> QCoro::Task<> { co_await vault::showDemoCleanupSheet(host); }),
        sheetPage(u"vault-router-check"_s,
                  [] {
                      state::ProviderContainer &c = routerScene();
                      // Two cards on the router as made here, one taken by a foreign user, two missing.
                      const cards::CardBatch app = addBatch(
                          c, {u"B20261216-005"_s, u"day"_s, 1000, {{CardStatus::Printed, 5}}, 0, false});
                      addOwnUser(app, 1);
                      addOwnUser(app, 2);
                      addRouterUser(u"839200003"_s, u"guest"_s, u"guest@example.com"_s);
                      // An import batch: a same-named user is always its own.
                      addBatch(c, {u"B20261215-006"_s, u"day"_s, 1000, {{CardStatus::Sold, 3}}, 1, false, false,
                                   u"import"_s});
                      addRouterUser(u"839200006"_s, u"guest"_s, u"guest@example.com"_s);
                      // Everything on the router already.
                      const cards::CardBatch complete = addBatch(
                          c, {u"B20261214-007"_s, u"day"_s, 1000, {{CardStatus::Printed, 2}}, 2, false});
                      // Serials 9 and 10 of the complete batch, both added as the app's own users.
                      addOwnUser(complete, 9);
                      addOwnUser(complete, 10);
                  },
                  [](QQuickItem *host) -> QCoro::Task<> { co_await vault::showRouterCheckSheet(host); }),
    };
}

} // namespace tavix::gallery
