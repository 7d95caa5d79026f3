#include "core/db/app_database.h"
#include "core/state/provider_container.h"
#include "core/state/view_container.h"
#include "core/utils/tasks.h"
#include "domain/cards/cards_providers.h"
#include "features/financials/sell_cards_controller.h"
#include "gallery_pages.h"

#include <QCoro/QCoroTask>
#include <QQuickItem>
#include <QTimer>
#include <memory>

using namespace Qt::StringLiterals;

namespace tavix::gallery {

namespace {

using financials::SellCardsController;

struct SellScene {
    int cards = 60;
    int available = 60;
    std::optional<QStringList> fixed;
    // What the user has done in the open dialog.
    std::function<void(SellCardsController &)> act;
};

// The batch "B20261215-001" of `cards` cards at 2000 on router r1, and two resellers.
void seed(state::ProviderContainer &c, int cards) {
    std::shared_ptr<db::Database> database = QCoro::waitFor(c.future(db::appDatabaseProvider))->db();
    QCoro::waitFor(database->execute(
        u"INSERT INTO resellers(id, name, phone, balance, commission_pct, created_at) VALUES"
        u"('RS-1', 'متجر النور', '0912345670', 18500, 10, 0), ('RS-2', 'كافتيريا الشباب', '', 0, 5, 0)"_s));
    cards::CardBatch batch;
    batch.id = u"B20261215-001"_s;
    batch.routerId = u"r1"_s;
    batch.createdAt = QDateTime::currentDateTime();
    batch.cardCount = cards;
    batch.profile = u"5GB-7D"_s;
    batch.unitPrice = 2000;
    batch.unitCost = 900;
    batch.templateId = u"classic"_s;
    batch.settingsJson = u"{}"_s;
    QList<cards::HotspotCard> list;
    for (int i = 1; i <= cards; ++i) {
        cards::HotspotCard card;
        card.serial = i;
        card.id = u"MO-"_s + QString::number(i).rightJustified(6, u'0');
        card.batchId = batch.id;
        card.username = u"8392%1"_s.arg(i, 5, 10, QLatin1Char('0'));
        card.password = card.username;
        card.profile = batch.profile;
        card.price = batch.unitPrice;
        card.createdAt = card.updatedAt = batch.createdAt;
        list.append(card);
    }
    std::shared_ptr<cards::CardsRepository> store = c.read(cards::cardsRepositoryProvider);
    QCoro::waitFor(database->transaction([store, batch, list](db::Transaction txn) -> QCoro::Task<> {
        co_await store->insertBatchWithCards(batch, list, txn);
    }));
}

QCoro::Task<> openDialog(QQuickItem *over, SellScene scene) {
    state::ProviderContainer *c = state::viewContainer();
    std::shared_ptr<cards::CardsRepository> store = c->read(cards::cardsRepositoryProvider);
    const std::optional<cards::CardBatch> batch = co_await store->getBatch(u"B20261215-001"_s);
    if (batch) {
        co_await financials::showSellCardsDialog(over, *batch, scene.available, scene.fixed);
    }
}

Page sellPage(const QString &name, SellScene scene) {
    auto shared = std::make_shared<SellScene>(std::move(scene));
    return {name,
            QUrl(u"qrc:/Tavix/Gallery/SellCardsPreview.qml"_s),
            {},
            820,
            [shared] { seed(openScene(), shared->cards); },
            [shared](QQuickItem *root) {
                spawn(openDialog(root, *shared), u"gallery sell dialog"_s);
                // The dialog opens once the batch has been read.
                QTimer *poll = new QTimer(root);
                poll->setInterval(50);
                QObject::connect(poll, &QTimer::timeout, root, [root, shared, poll] {
                    for (QObject *child : root->children()) {
                        auto *controller = child->property("controller").value<SellCardsController *>();
                        if (controller) {
                            poll->stop();
                            if (shared->act) {
                                shared->act(*controller);
                            }
                            return;
                        }
                    }
                });
                poll->start();
            },
            560};
}

} // namespace

std::vector<Page> financialsPages() {
    return {
        sellPage(u"sell-direct"_s, {60, 36, std::nullopt, [](SellCardsController &c) { c.setCount(5); }}),
        sellPage(u"sell-reseller"_s, {60, 36, std::nullopt,
                                      [](SellCardsController &c) {
                                          c.setCount(10);
                                          c.setResellerIndex(2); // متجر النور, after كافتيريا الشباب by name
                                          c.setNote(u"تسليم الأسبوع"_s);
                                      }}),
        sellPage(u"sell-fixed"_s,
                 {60, 3, QStringList{u"MO-000004"_s, u"MO-000007"_s, u"MO-000009"_s}, {}}),
        sellPage(u"sell-warning"_s, {7, 7, std::nullopt,
                                     [](SellCardsController &c) {
                                         c.setCount(8);
                                         c.submit();
                                     }}),
    };
}

} // namespace tavix::gallery
