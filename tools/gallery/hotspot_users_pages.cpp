// The hotspot users screen over a simulated router with cards of every kind, its details and
// bulk delete sheets with the typed confirmation, and the card limits editor with its
// confirmation.

#include "gallery_pages.h"

#include "core/db/app_database.h"
#include "core/state/provider_container.h"
#include "domain/cards/cards_providers.h"
#include "domain/cards/cards_repository.h"
#include "features/hotspot_users/editor/card_edit_sheet_controller.h"
#include "features/hotspot_users/editor/card_editor.h"
#include "features/hotspot_users/hotspot_users_controller.h"
#include "router_sim.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QEventLoop>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace tavix::gallery {

namespace {

const QString userMenu = u"/ip/hotspot/user"_s;

void pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QUrl frame() { return QUrl(u"qrc:/Tavix/Gallery/ScreenFrame.qml"_s); }
QVariantMap usersScreen() {
    return {{u"screen"_s, QUrl(u"qrc:/Tavix/HotspotUsers/HotspotUsersScreen.qml"_s)}, {u"snack"_s, QString()}};
}


// Users of every kind on the router; the ones named in `vault` are cards of one batch, the
// first two of them sold.
void prepareUsers(routersim::RouterSim &sim) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const auto at = [now](qint64 offset) { return QString::number(now + offset); };
    const QList<mikrotik::TextRow> rows{
        {{u"name"_s, u"66059876"_s}, {u"profile"_s, u"1GB-1D"_s}, {u"comment"_s, u"ZQV=86400 ZQE="_s + at(72000)},
         {u"uptime"_s, u"1h10m"_s}, {u"bytes-in"_s, u"20000000"_s}, {u"bytes-out"_s, u"150000000"_s},
         {u"limit-bytes-total"_s, u"1073741824"_s}},
        {{u"name"_s, u"83921731"_s}, {u"profile"_s, u"5GB-7D"_s}, {u"limit-uptime"_s, u"7d"_s},
         {u"limit-bytes-total"_s, u"5368709120"_s}, {u"uptime"_s, u"2h13m"_s}, {u"bytes-in"_s, u"24000000"_s},
         {u"bytes-out"_s, u"96000000"_s}},
        {{u"name"_s, u"77102017"_s}, {u"profile"_s, u"10GB-30D"_s}, {u"limit-uptime"_s, u"30d"_s},
         {u"limit-bytes-total"_s, u"10737418240"_s}},
        {{u"name"_s, u"66051234"_s}, {u"profile"_s, u"1GB-1D"_s}, {u"comment"_s, u"ZQV=86400 ZQE="_s + at(-3600)},
         {u"uptime"_s, u"5h2m"_s}, {u"bytes-in"_s, u"90000000"_s}, {u"bytes-out"_s, u"400000000"_s},
         {u"disabled"_s, u"true"_s}},
        {{u"name"_s, u"vz-1440"_s}, {u"profile"_s, u"day"_s}, {u"comment"_s, u"1440"_s},
         {u"email"_s, u"new@vuvazuv.net"_s}},
        {{u"name"_s, u"55123321"_s}, {u"profile"_s, u"1GB-1D"_s}, {u"limit-uptime"_s, u"1d"_s},
         {u"limit-bytes-total"_s, u"1073741824"_s}, {u"uptime"_s, u"9h"_s}, {u"bytes-in"_s, u"200000000"_s},
         {u"bytes-out"_s, u"900000000"_s}},
        {{u"name"_s, u"44112233"_s}, {u"profile"_s, u"UNLIMITED-30D"_s}, {u"comment"_s, u"محل الزاوية"_s},
         {u"uptime"_s, u"2d3h"_s}, {u"bytes-in"_s, u"3221225472"_s}, {u"bytes-out"_s, u"9663676416"_s},
         {u"disabled"_s, u"true"_s}},
    };
    for (const mikrotik::TextRow &row : rows) {
        sim.addRow(userMenu, row);
    }
    for (const QString &profile : {u"1GB-1D"_s, u"5GB-7D"_s, u"10GB-30D"_s, u"UNLIMITED-30D"_s, u"day"_s}) {
        sim.addRow(u"/ip/hotspot/user/profile"_s, {{u"name"_s, profile}});
    }
    sim.addRow(u"/ip/hotspot/active"_s, {{u"user"_s, u"66059876"_s}, {u"address"_s, u"10.5.50.23"_s},
                                         {u"mac-address"_s, u"3C:2E:F9:41:07:AA"_s}, {u"uptime"_s, u"38m12s"_s},
                                         {u"login-by"_s, u"http-chap"_s}});
}

void addVaultCards(state::ProviderContainer &c, const QStringList &names) {
    cards::CardBatch batch;
    batch.id = u"B-261216-01"_s;
    batch.createdAt = QDateTime::currentDateTime().addDays(-2);
    batch.cardCount = int(names.size());
    batch.profile = u"1GB-1D"_s;
    batch.templateId = u"classic"_s;
    batch.settingsJson = u"{}"_s;
    batch.routerSynced = true;
    QList<cards::HotspotCard> list;
    for (const QString &name : names) {
        cards::HotspotCard card;
        card.id = u"MO-"_s + QString::number(1200 + list.size()).rightJustified(6, u'0');
        card.serial = list.size() + 1;
        card.batchId = batch.id;
        card.username = name;
        card.password = u"4821"_s;
        card.profile = u"1GB-1D"_s;
        card.price = 500;
        card.status = list.size() < 2 ? cards::CardStatus::Sold : cards::CardStatus::Printed;
        if (card.status == cards::CardStatus::Sold) {
            card.soldAt = batch.createdAt.addSecs(3600);
            card.soldPrice = 500;
        }
        card.createdAt = batch.createdAt;
        card.updatedAt = batch.createdAt;
        list << card;
    }
    std::shared_ptr<cards::CardsRepository> store = c.read(cards::cardsRepositoryProvider);
    batch.routerId = QCoro::waitFor(store->activeRouterId());
    auto work = [store, batch, list](db::Transaction txn) -> QCoro::Task<> {
        co_await store->insertBatchWithCards(batch, list, txn);
    };
    QCoro::waitFor(c.read(db::dbProvider)->transaction(std::move(work)));
}

void usersScene() {
    // The application installs the editor behind the screen's "edit" when it starts.
    hotspot::installCardEditor();
    state::ProviderContainer &c = simulatedScene(prepareUsers);
    addVaultCards(c, {u"66059876"_s, u"83921731"_s, u"77102017"_s, u"66051234"_s});
}


hotspot::HotspotUsersController *usersOf(QQuickItem *root) {
    QQuickItem *screen = itemInTree(root, u"hotspotUsersScreen"_s);
    auto *controller = screen ? screen->property("controller").value<hotspot::HotspotUsersController *>() : nullptr;
    for (int i = 0; controller && i < 100 && controller->phase() != u"ready"_s; ++i) {
        pause(50);
    }
    return controller;
}

// What a sheet or dialog made over the window holds, once it is there.
template <typename T = QObject> T *findObject(QQuickItem *root, const QString &name = {}) {
    // Dialogs hang from the window's content item, beside the frame.
    QObject *window = root->window() ? root->window()->contentItem() : root;
    for (int i = 0; i < 40; ++i) {
        if (T *found = window->findChild<T *>(name)) {
            return found;
        }
        pause(50);
    }
    return nullptr;
}

void openBulkDelete(QQuickItem *root) {
    if (hotspot::HotspotUsersController *users = usersOf(root)) {
        users->menu(u"bulkDelete"_s);
    }
}

void typeBulkCount(QQuickItem *root) {
    openBulkDelete(root);
    pause(600);
    QObject *button = findObject(root, u"bulkDeleteButton"_s);
    if (!button) {
        return;
    }
    QMetaObject::invokeMethod(button, "clicked");
    pause(400);
    if (QObject *field = findObject(root, u"typedCount"_s)) {
        field->setProperty("text", u"٢"_s);
    }
}

// The editor over the named users; `fill` types into it.
void openEditor(QQuickItem *root, const QStringList &names,
                const std::function<void(hotspot::CardEditSheetController &)> &fill) {
    hotspot::HotspotUsersController *users = usersOf(root);
    if (!users) {
        return;
    }
    for (const QString &name : names) {
        users->toggle(name);
    }
    users->barAction(u"edit"_s);
    pause(600);
    auto *editor = findObject<hotspot::CardEditSheetController>(root);
    if (!editor) {
        return;
    }
    fill(*editor);
    pause(600); // the preview follows 250 ms after the last change
}

void editOne(QQuickItem *root) {
    openEditor(root, {u"66059876"_s}, [](hotspot::CardEditSheetController &editor) {
        editor.setTimeUnit(1);
        editor.setTimeText(u"1:30"_s);
        editor.setDataMode(1);
        editor.setDataText(u"2"_s);
        editor.setMoneyText(u"250"_s);
    });
}

// One card given 1.5 GB and applied: the snack over the screen tells what changed.
void applyDataEdit(QQuickItem *root) {
    openEditor(root, {u"83921731"_s}, [](hotspot::CardEditSheetController &editor) {
        QObject::connect(&editor, &hotspot::CardEditSheetController::confirmRequested, &editor,
                         [e = &editor] {
                             QMetaObject::invokeMethod(
                                 e, [e] { e->answerConfirm(true); }, Qt::QueuedConnection);
                         });
        editor.setDataMode(1);
        editor.setDataText(u"1.5"_s);
    });
    if (QObject *apply = findObject(root, u"applyButton"_s)) {
        QMetaObject::invokeMethod(apply, "clicked");
    }
    pause(1500);
    // The receipt that follows would cover the screen; the snack stays.
    if (QObject *receipt = findObject(root, u"receiptSheet"_s)) {
        QMetaObject::invokeMethod(receipt, "close");
    }
    pause(400);
}

void confirmEditOfMany(QQuickItem *root) {
    openEditor(root, {u"66059876"_s, u"83921731"_s, u"77102017"_s}, [](hotspot::CardEditSheetController &editor) {
        editor.setTimeUnit(2);
        editor.setTimeText(u"2"_s);
        editor.setResetCounters(true);
    });
    if (QObject *apply = findObject(root, u"applyButton"_s)) {
        QMetaObject::invokeMethod(apply, "clicked");
    }
}

} // namespace

std::vector<Page> hotspotUsersPages() {
    return {
        {u"hotspot-users"_s, frame(), usersScreen(), 1100, usersScene, {}, 760},
        {u"hotspot-user-details"_s, frame(), usersScreen(), 1100, usersScene,
         [](QQuickItem *root) {
             if (hotspot::HotspotUsersController *users = usersOf(root)) {
                 users->tap(u"66059876"_s);
             }
         },
         760},
        {u"hotspot-bulk-delete"_s, frame(), usersScreen(), 1100, usersScene, openBulkDelete, 760},
        {u"hotspot-bulk-delete-confirm"_s, frame(), usersScreen(), 1100, usersScene, typeBulkCount, 760},
        {u"card-editor"_s, frame(), usersScreen(), 1300, usersScene, editOne, 760},
        {u"card-editor-confirm"_s, frame(), usersScreen(), 1100, usersScene, confirmEditOfMany, 760},
        {u"card-editor-applied"_s, frame(), usersScreen(), 1100, usersScene, applyDataEdit, 760},
    };
}

} // namespace tavix::gallery
