// The client's grants on the embedded store: what a grant seals and keeps, who is refused, and
// what the administration's device opens.

#include "access_fixture.h"
#include "features/admin_delivery/router_access_service.h"

#include <QFile>
#include <QDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::admin_delivery;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QStringList captured;
void capture(QtMsgType, const QMessageLogContext &, const QString &message) { captured << message; }

// Every byte of the SQLite files at `path` (the database, its journal and write-ahead log).
QByteArray filesAt(const QString &path) {
    QByteArray all;
    for (const QString &suffix : {u""_s, u"-wal"_s, u"-journal"_s, u"-shm"_s}) {
        QFile file(path + suffix);
        if (file.open(QIODevice::ReadOnly)) {
            all += file.readAll();
        }
    }
    return all;
}

class RouterAccessServiceTest : public test::AccessTest {
protected:
    std::shared_ptr<RouterAccessService> service() { return container->read(routerAccessServiceProvider); }
    QString failure(std::optional<bool> manage = std::nullopt) {
        try {
            test::waitFor(service()->grant(manage));
        } catch (const AppException &e) {
            return e.message();
        }
        return u"(granted)"_s;
    }
};

TEST_F(RouterAccessServiceTest, AGrantSealsTheActiveRouterAndKeepsTheAdministrationsMarks) {
    publish(adminKey(), /*withId=*/false);
    cloud::AccountProfile me;
    me.displayName = u"سالم"_s;
    signIn(u"u1"_s, me);

    captured.clear();
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    test::waitFor(service()->grant());
    qInstallMessageHandler(previous);

    const cloud::RouterAccessGrant first = *stored(u"u1"_s);
    EXPECT_FALSE(first.manage); // a new grant without a scope: cards
    EXPECT_EQ(first.displayName, u"سالم"_s);
    EXPECT_EQ(first.box.keyId, adminKey().keyId); // computed: the published id is blank
    EXPECT_EQ(first.routerName, u"شبكة النور"_s);  // r9 has no row in the router table
    const RouterAccessCredentials opened =
        RouterAccessCredentials::fromMap(AdminCrypto::open(first.box, adminKey().privatePem));
    EXPECT_EQ(opened.host, u"203.0.113.7"_s);
    EXPECT_EQ(opened.password, test::routerPassword);
    EXPECT_EQ(opened.apiPort, 8729);
    EXPECT_TRUE(opened.useTls);
    EXPECT_EQ(opened.routerId, u"r9"_s);
    EXPECT_EQ(opened.commentTemplate, u"{minutes}"_s);

    // The password is nowhere in clear: the cloud file, the application's database, the log.
    const QByteArray password = test::routerPassword.toUtf8();
    EXPECT_FALSE(filesAt(cloudFile).contains(password));
    EXPECT_FALSE(filesAt(test::scratchDir() + u"/"_s +
                         QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                         u".db"_s)
                     .contains(password));
    for (const QString &line : captured) {
        EXPECT_FALSE(line.contains(test::routerPassword)) << line.toStdString();
    }

    // A second grant keeps the creation time and the marks, and the scope unless asked.
    clock->advance(10min);
    test::waitFor(repository->touchRouterAccess(u"u1"_s, std::nullopt, 25));
    const QDateTime touched = clock->now();
    clock->advance(5min);
    test::waitFor(service()->grant(true));
    test::waitFor(service()->grant());
    const cloud::RouterAccessGrant second = *stored(u"u1"_s);
    EXPECT_EQ(second.createdAt, first.createdAt);
    EXPECT_EQ(second.updatedAt, clock->now());
    EXPECT_EQ(second.lastUsedAt, touched);
    EXPECT_EQ(second.lastDeliveryCards, 25);
    EXPECT_TRUE(second.manage);
    EXPECT_NE(second.box.ct, first.box.ct);
    test::waitFor(service()->grant(false));
    EXPECT_FALSE(stored(u"u1"_s)->manage);

    test::waitFor(service()->revoke());
    EXPECT_EQ(stored(u"u1"_s), std::nullopt);
}

TEST_F(RouterAccessServiceTest, RefusalsWriteNothing) {
    struct Row {
        const char *name;
        std::function<void(RouterAccessServiceTest &)> arrange;
        QString message;
    };
    const QList<Row> rows{
        {"signed out", [](RouterAccessServiceTest &t) { t.signOut(); }, access_errors::signIn},
        {"a guest",
         [](RouterAccessServiceTest &t) {
             cloud::AccountProfile guest;
             guest.guest = true;
             t.signIn(u"g1"_s, guest);
         },
         access_errors::guest},
        {"a suspended account",
         [](RouterAccessServiceTest &t) {
             cloud::AccountProfile suspended;
             suspended.disabled = true;
             t.signIn(u"u1"_s, suspended);
         },
         access_errors::disabled},
        {"no published key",
         [](RouterAccessServiceTest &t) {
             t.signIn(u"u1"_s);
             test::waitFor(t.repository->updateConfigFields({{u"adminPublicKey"_s, u"  "_s}}));
         },
         access_errors::noAdminKey},
        {"no router on this machine",
         [](RouterAccessServiceTest &t) {
             t.signIn(u"u1"_s);
             t.router.host = u"  "_s;
         },
         access_errors::noRouter},
        {"an unreadable published key",
         [](RouterAccessServiceTest &t) {
             t.signIn(u"u1"_s);
             test::waitFor(t.repository->updateConfigFields(
                 {{u"adminPublicKey"_s, u"bm90IGEga2V5"_s}, {u"adminKeyId"_s, u"0000000000000000"_s}}));
         },
         crypto_errors::badPublicKey},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        publish(adminKey());
        router.host = u"203.0.113.7"_s;
        container->invalidate(mikrotik::routerConfigProvider);
        row.arrange(*this);
        EXPECT_EQ(failure(true), row.message);
        EXPECT_EQ(stored(u"u1"_s), std::nullopt);
        EXPECT_EQ(stored(u"g1"_s), std::nullopt);
    }
}

TEST_F(RouterAccessServiceTest, AGrantRightAfterStartWaitsForTheProfile) {
    publish(adminKey());
    signIn(u"u1"_s, std::nullopt); // signed in, profile still being read
    QCoro::Task<> granting = service()->grant(true);
    QTimer::singleShot(50, [this] { signIn(u"u1"_s); });
    test::waitFor(std::move(granting));
    EXPECT_TRUE(stored(u"u1"_s)->manage);
}

TEST_F(RouterAccessServiceTest, TheAdministrationOpensOnlyTheGrantsSealedForItsKey) {
    publish(adminKey());
    signIn(u"u1"_s);
    test::waitFor(service()->grant());
    signIn(u"u2"_s);
    test::waitFor(service()->grant());
    // u3 sealed for another key; u4's data name u1 (left out of the list by the repository).
    const AdminKeyMaterial other = AdminCrypto::generateKeyPair(1024);
    publish(other);
    signIn(u"u3"_s);
    test::waitFor(service()->grant());
    cloud::DocumentFields foreign = stored(u"u1"_s)->toMap();
    test::waitFor(store->commit({cloud::DocumentWrite::replace(u"users/u4/access/router"_s, foreign)}));

    const QList<cloud::RouterAccessGrant> grants = test::waitFor(repository->watchRouterAccessGrants().first());
    EXPECT_EQ(grants.size(), 3);
    EXPECT_EQ(openGrants(grants, std::nullopt).size(), 0);
    const OpenedGrants opened = openGrants(grants, adminKey().privatePem);
    EXPECT_EQ(opened.keys(), (QStringList{u"u1"_s, u"u2"_s}));
    EXPECT_EQ(opened.value(u"u2"_s).password, test::routerPassword);

    // Through the providers, for a signed-in administrator with the key on this device.
    test::waitFor(secrets->write(AdminKeyStore::secretKey, adminKey().privatePem));
    cloud::AccountProfile admin;
    admin.role = cloud::UserRole::admin;
    signIn(u"a1"_s, admin);
    ASSERT_TRUE(test::waitUntil([this] {
        const state::AsyncValue<OpenedGrants> &map = container->read(decryptedGrantsProvider);
        return map.hasData() && map.value()->size() == 2;
    }));
}

} // namespace
