/*
 * Tests the client's remote-access setup: IP Cloud, a certificate, the api-ssl service, a limited
 * API user and group, and the status it reports afterwards. The fixture seeds two router addresses
 * and points the plain api service at the simulator's port. Its enable() helper runs
 * enableRemoteAccess on a client with an injected test clock, advancing the clock whenever a timer
 * is due, so the client's repeated certificate checks finish without real waiting. looks() counts
 * those checks by their property list, which lets the tests see how long signing was waited for.
 * Further tests cover password generation and finding the administrator's MAC from API logins.
 */
#include "api_client_fixture.h"
#include "support/test_clock.h"
#include "test_certificates.h"

#include <QSet>

using namespace tavix::mikrotik;
using namespace tavix::mikrotik::api;
using namespace tavix::mikrotik::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Base path of the certificate menu; the add, sign and print commands are built from it.
const QString certificatePath = u"/certificate"_s;
const QString groupAdd = u"/user/group/add"_s;
// Expected last warning when the IP Cloud public address is not among the router's own addresses.
const QString natWarning = u"الراوتر خلف NAT: العنوان العام ليس عليه، فلن يصله اتصال من الخارج رغم هذا الإعداد"_s;
// Expected warning when the client connects over plain api, and its absence is checked when it
// connects over TLS.
const QString plainOpenWarning =
    u"خدمة api غير المشفّرة (8728) ما زالت مفتوحة لأن اتصالك الحالي يمرّ عبرها — بدّل إعدادات الاتصال إلى api-ssl ثم أغلقها"_s;

// Returns a pointer into the simulator's menu, so writes through it change the router state the
// client reads next; returns nullptr when no row has that name.
TextRow *rowNamed(RouterSim &sim, const QString &path, const QString &name) {
    for (TextRow &row : sim.menu(path)) {
        if (row.value(u"name"_s) == name) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace

class ApiRemoteAccessTest : public ApiClientTest {
protected:
    // The /24 and /10 addresses are later reported without their prefixes, and the api service
    // port is made equal to the port the client connects to.
    ApiRemoteAccessTest() {
        sim.addRow(u"/ip/address"_s, {{u"address"_s, u"192.168.88.1/24"_s}});
        sim.addRow(u"/ip/address"_s, {{u"address"_s, u"100.64.0.7/10"_s}});
        rowNamed(sim, u"/ip/service"_s, u"api"_s)->insert(u"port"_s, QString::number(sim.port()));
    }

    // enableRemoteAccess on a client whose clock the test moves on whenever the client pauses
    // between two looks at the certificate, so the looks take no real time.
    RemoteAccessSetup enable(RouterOsApiConfig c, bool rotate) {
        // The clock is set on the config before the client is made, so every timer the client
        // starts runs on the test clock.
        c.clock = clock;
        auto client = makeClient(c);
        // The task is made here but only awaited inside the runner coroutine below.
        auto task = client->enableRemoteAccess(rotate);
        bool done = false;
        std::optional<RemoteAccessSetup> result;
        std::exception_ptr error;
        // Exceptions are caught in the coroutine and rethrown after the wait, so a failing setup
        // fails the test on its own thread instead of being lost.
        auto runner = [&]() -> QCoro::Task<> {
            try {
                result = co_await std::move(task);
            } catch (...) {
                error = std::current_exception();
            }
            done = true;
        };
        auto running = runner();
        // On each poll, a timer due within two seconds is fired at once by advancing the clock;
        // the wait gives up after twenty real seconds.
        const bool finished = tavix::test::waitUntil([&] {
            if (const auto next = clock->untilNextTimer(); next && *next <= 2s) {
                clock->advance(*next);
            }
            return done;
        }, 20s);
        EXPECT_TRUE(finished);
        if (error) {
            std::rethrow_exception(error);
        }
        // An unfinished run has already failed the EXPECT above, and it returns an empty setup.
        return result.value_or(RemoteAccessSetup{});
    }
    int looks() const {
        int n = 0;
        // Only certificate prints that ask for name and fingerprint count, so other certificate
        // reads are not taken for readiness checks.
        for (const QStringList &words : sim.received(certificatePath + u"/print"_s)) {
            n += words.contains(u"=.proplist=name,fingerprint"_s) ? 1 : 0;
        }
        return n;
    }

    // Shared between the fixture and each client it makes, so advancing it reaches the client's
    // timers.
    std::shared_ptr<tavix::test::TestClock> clock = std::make_shared<tavix::test::TestClock>();
};

TEST_F(ApiRemoteAccessTest, PreparesAFreshRouterOverPlainApiAndLeavesThePlainServiceOpen) {
    const RemoteAccessSetup setup = enable(config(), false);
    EXPECT_EQ(setup.done, (QStringList{u"فُعّل IP Cloud (اسم ثابت)"_s, u"أُنشئت شهادة tavix-api"_s,
                                       u"فُتحت خدمة api-ssl على 8729"_s, u"أُنشئ مستخدم tavix-api (صلاحيات API فقط)"_s}));
    EXPECT_EQ(setup.warnings, QStringList{plainOpenWarning});
    // The simulator signs immediately, so one check is enough and only one sign command goes out.
    EXPECT_EQ(looks(), 1); // signed at once: ready at the first look
    EXPECT_EQ(sent(certificatePath + u"/sign"_s).size(), 1);

    const TextRow *service = rowNamed(sim, u"/ip/service"_s, u"api-ssl"_s);
    EXPECT_EQ(service->value(u"disabled"_s), u"no"_s);
    EXPECT_EQ(service->value(u"certificate"_s), u"tavix-api"_s);
    // The plain service keeps the simulator's own "false" value because no set touched it.
    EXPECT_EQ(rowNamed(sim, u"/ip/service"_s, u"api"_s)->value(u"disabled"_s), u"false"_s);

    // The user lives in the limited group, with the password handed back once.
    EXPECT_EQ(rowNamed(sim, u"/user/group"_s, u"tavix-api"_s)->value(u"policy"_s),
              u"read,write,api,rest-api,policy,test"_s);
    const TextRow *user = rowNamed(sim, u"/user"_s, u"tavix-api"_s);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->value(u"group"_s), u"tavix-api"_s);
    EXPECT_EQ(setup.apiUser, u"tavix-api"_s);
    // The generated password is returned once in the setup and matches the one written on the user
    // row.
    EXPECT_EQ(setup.password.size(), 10);
    EXPECT_EQ(user->value(u"password"_s), setup.password);

    EXPECT_TRUE(setup.status.apiSslEnabled);
    EXPECT_TRUE(setup.status.apiEnabled);
    EXPECT_EQ(setup.status.apiUser, u"tavix-api"_s);
    // The prefixes are stripped and the order of the address rows is kept.
    EXPECT_EQ(setup.status.routerAddresses, (QStringList{u"192.168.88.1"_s, u"100.64.0.7"_s}));
}

TEST_F(ApiRemoteAccessTest, OverTlsClosesThePlainServiceAndUsesAnExistingCertificate) {
    const Certificate certificate = selfSigned(u"router"_s);
    ASSERT_TRUE(sim.listenTls(certificate.certificate, certificate.key));
    // An existing certificate row with a fingerprint is reused, so no certificate add is sent.
    sim.addRow(certificatePath, {{u"name"_s, u"tavix-old"_s}, {u"fingerprint"_s, u"AB"_s}});
    RouterOsApiConfig c = config();
    c.tls = true;
    c.port = sim.tlsPort();

    const RemoteAccessSetup setup = enable(c, false);
    EXPECT_TRUE(setup.done.contains(u"استُخدمت شهادة موجودة: tavix-old"_s));
    EXPECT_TRUE(setup.done.contains(u"أُغلقت خدمة api غير المشفّرة"_s));
    EXPECT_TRUE(sent(certificatePath + u"/add"_s).isEmpty());
    EXPECT_EQ(rowNamed(sim, u"/ip/service"_s, u"api-ssl"_s)->value(u"certificate"_s), u"tavix-old"_s);
    EXPECT_EQ(rowNamed(sim, u"/ip/service"_s, u"api"_s)->value(u"disabled"_s), u"yes"_s);
    EXPECT_FALSE(setup.warnings.contains(plainOpenWarning));
}

TEST_F(ApiRemoteAccessTest, ASecondCallKeepsThePasswordUnlessAskedToRotateIt) {
    const RemoteAccessSetup first = enable(config(), false);
    // Disabling the user makes the second call show that it re-enables an existing user.
    rowNamed(sim, u"/user"_s, u"tavix-api"_s)->insert(u"disabled"_s, u"true"_s);

    const RemoteAccessSetup again = enable(config(), false);
    EXPECT_TRUE(again.done.contains(u"المستخدم tavix-api موجود — كلمة مروره لم تتغير"_s));
    // Because the password is kept, neither the user nor the password is handed back.
    EXPECT_TRUE(again.apiUser.isEmpty());
    EXPECT_TRUE(again.password.isEmpty());
    const TextRow *user = rowNamed(sim, u"/user"_s, u"tavix-api"_s);
    EXPECT_EQ(user->value(u"disabled"_s), u"no"_s);
    EXPECT_EQ(user->value(u"password"_s), first.password);
    // The group made by the first call is found, so no second group add is sent.
    EXPECT_EQ(sent(groupAdd).size(), 1); // the group made the first time is used

    const RemoteAccessSetup rotated = enable(config(), true);
    EXPECT_TRUE(rotated.done.contains(u"جُدّدت كلمة مرور tavix-api"_s));
    EXPECT_EQ(rotated.apiUser, u"tavix-api"_s);
    // Rotation writes a new password and returns it with the user name.
    EXPECT_NE(rotated.password, first.password);
    EXPECT_EQ(rowNamed(sim, u"/user"_s, u"tavix-api"_s)->value(u"password"_s), rotated.password);
}

TEST_F(ApiRemoteAccessTest, TheUserGetsALimitedGroupOrIsNotCreatedAtAll) {
    // A RouterOS without the rest-api policy: the second list.
    sim.script(groupAdd, Behaviour::trapWith(u"invalid value for argument policy"_s)
                             .once()
                             .withWord(u"=policy=read,write,api,rest-api,policy,test"_s));
    const RemoteAccessSetup limited = enable(config(), false);
    EXPECT_EQ(rowNamed(sim, u"/user/group"_s, u"tavix-api"_s)->value(u"policy"_s), u"read,write,api,policy,test"_s);
    EXPECT_EQ(rowNamed(sim, u"/user"_s, u"tavix-api"_s)->value(u"group"_s), u"tavix-api"_s);

    // Both refused: no user with full rights, no password, a clear warning.
    sim.menu(u"/user/group"_s).removeIf([](const TextRow &row) { return row.value(u"name"_s) == u"tavix-api"_s; });
    sim.menu(u"/user"_s).removeIf([](const TextRow &row) { return row.value(u"name"_s) == u"tavix-api"_s; });
    // Every group add is refused now, so no limited group can exist.
    sim.script(groupAdd, Behaviour::trapWith(u"not enough permissions (9)"_s));
    const RemoteAccessSetup refused = enable(config(), true);
    EXPECT_EQ(rowNamed(sim, u"/user"_s, u"tavix-api"_s), nullptr);
    // The only user add is the one from the first call; the refused call adds no user at all.
    EXPECT_TRUE(sent(u"/user/add"_s).size() == 1); // only the first call's
    EXPECT_TRUE(refused.password.isEmpty());
    EXPECT_TRUE(refused.apiUser.isEmpty());
    ASSERT_FALSE(refused.warnings.isEmpty());
    EXPECT_TRUE(refused.warnings.last().startsWith(u"مستخدم API: تعذّر إنشاء مجموعة صلاحيات محدودة"_s))
        << refused.warnings.last().toStdString();
    // No user add ever asks for the full group as a fallback.
    for (const QStringList &words : sent(u"/user/add"_s)) {
        EXPECT_NE(wordValue(words, u"group"_s), u"full"_s);
    }
}

TEST_F(ApiRemoteAccessTest, ACertificateThatIsNeverSignedIsNotUsed) {
    // The sign command answers done but never adds a fingerprint, so the certificate never becomes
    // ready.
    sim.onCommand(certificatePath + u"/sign"_s, [](const TextRow &, const QStringList &) {
        return QList<QStringList>{{u"!done"_s}};
    });
    const RemoteAccessSetup setup = enable(config(), false);
    // The client checks the certificate fifteen times before giving up, and the test clock makes
    // those checks instant.
    EXPECT_EQ(looks(), 15);
    EXPECT_TRUE(setup.warnings.contains(u"الشهادة: لم يكتمل توقيع الشهادة في الوقت المتوقع — أعد المحاولة بعد دقيقة"_s));
    EXPECT_TRUE(setup.warnings.contains(u"لم تُفتح api-ssl بلا شهادة — ولن نفتح api غير المشفّر بدلاً منها"_s));
    // Neither api-ssl nor plain api is changed once the certificate is missing.
    EXPECT_TRUE(sent(u"/ip/service/set"_s).isEmpty());
}

TEST_F(ApiRemoteAccessTest, WarnsBehindNatAndReadsTolerantly) {
    sim.menu(u"/ip/cloud"_s).first().insert(u"public-address"_s, u"203.0.113.9"_s);
    const RemoteAccessSetup setup = enable(config(), false);
    EXPECT_EQ(setup.warnings.last(), natWarning);
    EXPECT_EQ(setup.status.publicAddress, u"203.0.113.9"_s);

    // Failed reads leave their defaults; the status still comes back.
    for (const auto &command : {u"/ip/cloud/print"_s, u"/ip/service/print"_s, u"/user/print"_s}) {
        sim.script(command, Behaviour::trapWith(u"not enough permissions (9)"_s));
    }
    // Each refused read leaves its fields at their defaults instead of failing the whole status.
    const RemoteAccessStatus status = await(client().getRemoteAccess());
    EXPECT_TRUE(status.publicAddress.isEmpty());
    EXPECT_FALSE(status.apiSslEnabled);
    EXPECT_FALSE(status.apiEnabled);
    // The api-ssl port falls back to 8729 when the service menu cannot be read.
    EXPECT_EQ(status.apiSslPort, 8729);
    EXPECT_TRUE(status.apiUser.isEmpty());
    EXPECT_EQ(status.version, u"7.14.3 (stable)"_s);
}

TEST_F(ApiClientTest, RemoteAccessPasswordsAreTenUnambiguousCharacters) {
    QSet<QString> seen;
    // Two hundred draws must all be distinct, ASCII letters or digits, and free of l, I, o, O, 0
    // and 1.
    for (int i = 0; i < 200; ++i) {
        const QString password = RouterOsApiClient::remoteAccessPassword();
        ASSERT_EQ(password.size(), 10);
        for (const QChar c : password) {
            EXPECT_TRUE(c.isLetterOrNumber() && c.unicode() < 128) << password.toStdString();
            EXPECT_FALSE(QStringLiteral("lIoO01").contains(c)) << password.toStdString();
        }
        seen.insert(password);
    }
    EXPECT_EQ(seen.size(), 200);
}

TEST_F(ApiClientTest, FindsTheAdministratorMacFromTheLatestApiLogin) {
    // Only simUser's sessions via api count; the winbox session and the other user's API session
    // are ignored.
    sim.addRow(u"/user/active"_s, {{u"name"_s, simUser}, {u"via"_s, u"api"_s}, {u"address"_s, u"192.168.88.10"_s}});
    sim.addRow(u"/user/active"_s, {{u"name"_s, simUser}, {u"via"_s, u"winbox"_s}, {u"address"_s, u"192.168.88.30"_s}});
    sim.addRow(u"/user/active"_s, {{u"name"_s, u"other"_s}, {u"via"_s, u"api"_s}, {u"address"_s, u"192.168.88.40"_s}});
    sim.addRow(u"/user/active"_s, {{u"name"_s, simUser}, {u"via"_s, u"api"_s}, {u"address"_s, u"192.168.88.20"_s}});
    sim.addRow(u"/ip/arp"_s, {{u"address"_s, u"192.168.88.10"_s}, {u"mac-address"_s, u"AA:AA:AA:AA:AA:10"_s}});
    EXPECT_EQ(await(client().adminMacAddress()), u"AA:AA:AA:AA:AA:10"_s);
    // The latest login, .20, has no ARP entry, so the earlier .10 login is looked up too, which
    // makes two ARP prints.
    EXPECT_EQ(sent(u"/ip/arp/print"_s).size(), 2);
    sim.addRow(u"/ip/arp"_s, {{u"address"_s, u"192.168.88.20"_s}, {u"mac-address"_s, u"AA:AA:AA:AA:AA:20"_s}});
    // Once .20 resolves, the latest login wins.
    EXPECT_EQ(await(client().adminMacAddress()), u"AA:AA:AA:AA:AA:20"_s);
    sim.menu(u"/ip/arp"_s).clear();
    // With no ARP entries at all, no MAC is returned.
    EXPECT_EQ(await(client().adminMacAddress()), std::nullopt);
}
