#pragma once

// The radar over a router client held in memory and a vault on a real SQLite file, on the test
// clock. The vault counts its lookups and can be told to fail them.

#include "domain/cards/cards_providers.h"
#include "domain/cards/cards_repository.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "infrastructure/mikrotik/support/in_memory_mikrotik_client.h"
#include "support/container_fixture.h"
#include "support/wait.h"

#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>

namespace tavix::test {

using namespace Qt::StringLiterals;

class CountingCards : public cards::CardsRepository {
public:
    using CardsRepository::CardsRepository;
    QCoro::Task<QHash<QString, cards::HotspotCard>> findByUsernames(QStringList names) override {
        ++lookups;
        if (failLookups) {
            throw StateError(u"قاعدة البيانات مشغولة"_s);
        }
        return CardsRepository::findByUsernames(std::move(names));
    }
    QCoro::Task<QHash<QString, cards::CardBatch>> batchesByIds(QStringList ids) override {
        ++batchQueries;
        return CardsRepository::batchesByIds(std::move(ids));
    }
    int lookups = 0;
    int batchQueries = 0;
    bool failLookups = false;
};

inline mikrotik::ActiveHotspotUser session(const QString &id, const QString &user, const QString &mac,
                                           const QString &uptime = u"1m"_s, qint64 in = 0, qint64 out = 0) {
    mikrotik::ActiveHotspotUser one;
    one.id = id;
    one.user = user;
    one.macAddress = mac;
    one.address = u"10.5.50."_s + id.mid(1);
    one.uptime = uptime;
    one.bytesIn = in;
    one.bytesOut = out;
    return one;
}

inline mikrotik::DhcpLease lease(const QString &mac, const QString &host) {
    mikrotik::DhcpLease one;
    one.macAddress = mac;
    one.hostName = host;
    one.address = u"10.5.50.200"_s;
    return one;
}

// A batch "B1" (1d, 2GB) of the given users' cards, sold, at 5.
inline void insertCards(std::shared_ptr<cards::CardsRepository> store, std::shared_ptr<db::Database> database,
                        const QDateTime &now, const QStringList &users) {
    cards::CardBatch batch;
    batch.id = u"B1"_s;
    batch.createdAt = now;
    batch.cardCount = users.size();
    batch.profile = u"day"_s;
    batch.timeLimit = u"1d"_s;
    batch.dataQuota = u"2GB"_s;
    batch.templateId = u"classic"_s;
    batch.settingsJson = u"{}"_s;
    QList<cards::HotspotCard> list;
    for (const QString &name : users) {
        cards::HotspotCard card;
        card.id = u"MO-"_s + name;
        card.serial = list.size() + 1;
        card.batchId = batch.id;
        card.username = name;
        card.password = u"pw"_s;
        card.profile = u"day"_s;
        card.price = 5;
        card.status = cards::CardStatus::Sold;
        card.createdAt = now;
        card.updatedAt = now;
        list << card;
    }
    batch.routerId = test::waitFor(store->activeRouterId());
    auto work = [store, batch, list](db::Transaction txn) -> QCoro::Task<> {
        co_await store->insertBatchWithCards(batch, list, txn);
    };
    test::waitFor(database->transaction(std::move(work)));
}

class RadarTest : public ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        account->signInAsOperator();
        router = std::make_shared<mikrotik::test::InMemoryMikroTikClient>();
        std::shared_ptr<mikrotik::MikroTikClient> client = router;
        container->overrideWith(mikrotik::mikrotikClientProvider, [client](state::Ref &) { return client; });
        vault = std::make_shared<CountingCards>(db(), [](const QString &) {});
        std::shared_ptr<cards::CardsRepository> repository = vault;
        container->overrideWithValue(cards::cardsRepositoryProvider, repository);
    }

    void cardsInVault(const QStringList &users) { insertCards(vault, db(), clock->now(), users); }

    std::shared_ptr<mikrotik::test::InMemoryMikroTikClient> router;
    std::shared_ptr<CountingCards> vault;
};

} // namespace tavix::test
