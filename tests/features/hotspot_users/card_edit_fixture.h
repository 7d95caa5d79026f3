/*
 * Sets up each card-edit test with an operator session and a simulated router listening on
 * loopback. A real API client connects to that router, and the container hands out this client in
 * place of its usual one. Tests call cardsOnRouter first, so that the router's user menu and the
 * SQLite vault hold matching rows. The other helpers read that state back: views and view through
 * the service, idOf through the simulator, userWrites for the user commands the router received,
 * and edits for the audit log. TearDown closes the client before the base fixture tears down.
 */
#pragma once

// Cards on the simulated router over the API on loopback, each with its vault card of one
// continuous batch on a real SQLite file, for the tests of card edits.

#include "domain/cards/cards_providers.h"
#include "domain/cards/cards_repository.h"
#include "features/hotspot_users/hotspot_users_providers.h"
#include "features/hotspot_users/hotspot_users_service.h"
#include "infrastructure/mikrotik/api/router_os_api_client.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "router_sim.h"
#include "support/container_fixture.h"
#include "support/wait.h"

#include <gtest/gtest.h>

namespace tavix::test {

using namespace Qt::StringLiterals;
using mikrotik::TextRow;
using hotspot::HotspotUserView;
using hotspot::HotspotUsersService;

class CardEditFixture : public ContainerTest {
protected:
    // Time limit given to every waitFor here, for router round trips and database transactions
    // alike.
    static constexpr std::chrono::seconds slow{60};
    static inline const QString userMenu = QStringLiteral("/ip/hotspot/user");

    void SetUp() override {
        ContainerTest::SetUp();
        account->signInAsOperator();
        sim.setLogin(u"admin"_s, u"secret"_s);
        // The simulator must be listening before its port is copied into the config below;
        // ASSERT_TRUE ends SetUp if it is not.
        ASSERT_TRUE(sim.listen());
        mikrotik::api::RouterOsApiConfig config;
        config.host = u"127.0.0.1"_s;
        config.user = u"admin"_s;
        config.password = u"secret"_s;
        config.port = sim.port();
        // The client runs on the fixture's test clock rather than on wall time.
        config.clock = clock;
        api = std::make_shared<mikrotik::api::RouterOsApiClient>(config);
        // Held as the base client type so the override lambda returns exactly what the provider
        // yields. Capturing the shared pointer makes every read of the provider get this one
        // client, which the fixture also keeps so it can close it.
        std::shared_ptr<mikrotik::MikroTikClient> client = api;
        container->overrideWith(mikrotik::mikrotikClientProvider, [client](state::Ref &) { return client; });
    }
    void TearDown() override {
        // Closes the connection to the simulator before the base fixture tears the container down.
        api->close();
        ContainerTest::TearDown();
    }

    std::shared_ptr<HotspotUsersService> service() { return read(hotspot::hotspotUsersServiceProvider); }

    // VuvaZuv users with 1440 minutes left, each with a vault card of one continuous batch.
    void cardsOnRouter(const QStringList &names) {
        // Every name shares batch B1, so cardCount is the number of names (three for a, b and c),
        // with a continuous mode and 86400 s validity.
        cards::CardBatch batch;
        batch.id = u"B1"_s;
        batch.createdAt = clock->now();
        batch.cardCount = names.size();
        batch.profile = u"day"_s;
        batch.templateId = u"classic"_s;
        batch.settingsJson = u"{}"_s;
        batch.routerSynced = true;
        batch.timeMode = CardTimeMode::Continuous;
        batch.validitySeconds = 86400;
        QList<cards::HotspotCard> list;
        for (const QString &name : names) {
            // Each router row has comment 1440 and the marker email. No .id is given here; idOf
            // reads the one the simulator holds for the row.
            sim.addRow(userMenu, TextRow{{u"name"_s, name}, {u"profile"_s, u"day"_s}, {u"comment"_s, u"1440"_s},
                                         {u"email"_s, u"new@vuvazuv.net"_s}});
            cards::HotspotCard card;
            // Vault ids are MO- plus the username, so user a becomes MO-a. Serials run 1, 2, 3 in
            // the order of the names.
            card.id = u"MO-"_s + name;
            card.serial = list.size() + 1;
            card.batchId = batch.id;
            card.username = name;
            card.password = u"pw"_s;
            card.profile = u"day"_s;
            // Marked sold; the sheet tests record an extra amount on such a card.
            card.status = cards::CardStatus::Sold;
            card.createdAt = clock->now();
            card.updatedAt = clock->now();
            list << card;
        }
        std::shared_ptr<cards::CardsRepository> store = read(cards::cardsRepositoryProvider);
        // The batch carries the repository's active router, so that id is read before the insert.
        batch.routerId = waitFor(store->activeRouterId(), slow);
        auto work = [store, batch, list](db::Transaction txn) -> QCoro::Task<> {
            co_await store->insertBatchWithCards(batch, list, txn);
        };
        // The batch and all its cards are inserted in one database transaction, and the call
        // blocks until it commits or fails.
        waitFor(db()->transaction(std::move(work)), slow);
    }
    // Each call reloads through the service and blocks on the result; nothing is cached between
    // calls.
    QList<HotspotUserView> views() { return waitFor(service()->load(false), slow).users(); }
    HotspotUserView view(const QString &name) {
        for (const HotspotUserView &v : views()) {
            if (v.user().name == name) {
                return v;
            }
        }
        // A missing name records a non-fatal failure and returns the first view, so the test can
        // go on.
        ADD_FAILURE() << "no user " << name.toStdString();
        return views().first();
    }
    QString idOf(const QString &name) {
        for (const TextRow &row : sim.menu(userMenu)) {
            if (row.value(u"name"_s) == name) {
                return row.value(u".id"_s);
            }
        }
        // Empty when no row in the user menu has that name.
        return {};
    }
    // The hotspot user writes received, as command and attribute words (no tags).
    QList<QStringList> userWrites() {
        QList<QStringList> writes;
        // words is a copy of each received sentence, so stripping its tag words leaves the
        // simulator's record unchanged.
        for (QStringList words : sim.received()) {
            // Keeps commands under the user menu, such as /ip/hotspot/user/set, and drops empty
            // sentences, other menus and the user menu's print reads.
            if (words.isEmpty() || !words.first().startsWith(userMenu + u'/') ||
                words.first() == userMenu + u"/print"_s) {
                continue;
            }
            words.removeIf([](const QString &w) { return w.startsWith(u".tag="_s); });
            writes << words;
        }
        return writes;
    }
    QStringList edits() {
        // One string per audit row of a card edit, in insertion order, as rows() formats it.
        return rows(u"SELECT entity_id, details_json FROM audit_log WHERE action = 'card.edited' ORDER BY id"_s);
    }

    routersim::RouterSim sim;
    std::shared_ptr<mikrotik::api::RouterOsApiClient> api;
};

} // namespace tavix::test
