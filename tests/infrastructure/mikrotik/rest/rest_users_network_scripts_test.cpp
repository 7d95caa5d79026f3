// Edge cases of the user, session, profile, WAN, script, validity-engine, file and backup
// operations over REST, against the REST side of the simulated router.

#include "infrastructure/mikrotik/api/api_client_fixture.h"
#include "infrastructure/mikrotik/validity_engine.h"
#include "rest_client_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

using namespace tavix;
using namespace tavix::mikrotik;
using namespace tavix::mikrotik::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Tests the REST client's hotspot-user, session, profile, WAN, validity-engine, file and backup
// operations against a simulated router. `sim` holds the router's menus as rows, and `server`
// records every request and can be scripted to delay or refuse matching ones. Each test seeds rows
// through `sim` and may script replies by path and method. It then runs one client call through
// `await` (expecting success) or `failure` (capturing the exception) and checks both the recorded
// requests and the rows left in `sim`. The helpers below decode request bodies, keep only writing
// requests, build router-style error bodies and make minimal users.
const QString userPath = u"/ip/hotspot/user"_s;
const QString scriptPath = u"/system/script"_s;
const QString schedulerPath = u"/system/scheduler"_s;

// A body that is empty or is not a JSON object yields an empty QJsonObject, because
// QJsonDocument::fromJson returns a null document in that case.
QJsonObject bodyOf(const RestRequest &request) {
    return QJsonDocument::fromJson(request.body).object();
}

// Every request that changes something on the router.
QList<RestRequest> writes(const RestServer &server) {
    // Any method other than GET counts, so PUT, PATCH, POST and DELETE are all kept in arrival
    // order; tests use an empty result to prove that a call only read.
    QList<RestRequest> out;
    for (const RestRequest &request : server.requests()) {
        if (request.method != "GET") {
            out << request;
        }
    }
    return out;
}

// Builds the compact JSON error the simulated router returns. For example, routerError(400, "Bad
// Request", "failure: item in use") gives {"error":400,"message":"Bad Request","detail":"failure:
// item in use"}. With an empty detail the key is left out entirely.
QByteArray routerError(int status, const QString &message, const QString &detail = QString()) {
    QJsonObject object{{u"error"_s, status}, {u"message"_s, message}};
    if (!detail.isEmpty()) {
        object.insert(u"detail"_s, detail);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Password and profile are fixed so that only the name varies between users in a test.
RouterHotspotUser newUser(const QString &name) {
    RouterHotspotUser user;
    user.name = name;
    user.password = u"pw"_s;
    user.profile = u"default"_s;
    return user;
}

// ---- Hotspot users and sessions -------------------------------------------------------------

TEST_F(RestClientTest, AWrongLoginMidwayStopsTheAddsAndKeepsWhatArrived) {
    // Ten users are built so that, with four sent at once, six are still waiting when the refusal
    // comes back.
    QList<RouterHotspotUser> users;
    for (int i = 0; i < 10; ++i) {
        users << newUser(u"u"_s + QString::number(i));
    }
    // The first four go out together; the second to arrive is refused at once, the others
    // finish after it.
    server.script(userPath, RestBehaviour::answerAfter(40ms).forMethod("PUT").once());
    // The test relies on scripts for one path being applied in the order they were added, each
    // once() entry serving one request. This refusal therefore hits the second PUT to arrive,
    // whichever user that happens to be.
    server.script(userPath,
                  RestBehaviour::replyWith(401, routerError(401, u"Unauthorized"_s)).forMethod("PUT").once());
    // Without once() this delay serves every later PUT, so the two other in-flight adds finish
    // after the refusal.
    server.script(userPath, RestBehaviour::answerAfter(40ms).forMethod("PUT"));

    // The exception is rethrown only so the catch clauses can test its type; any other type, or no
    // error at all, fails the test.
    const std::exception_ptr error = failure(client().addHotspotUsers(users));
    QStringList added;
    try {
        std::rethrow_exception(error);
    } catch (const PartialAddException &partial) {
        added = partial.added();
        EXPECT_EQ(partial.code(), 401);
        // endsWith is used because the message may carry a leading part before the router's 401
        // text.
        EXPECT_TRUE(partial.message().endsWith(u"اسم المستخدم أو كلمة مرور الراوتر غير صحيحة (401)"_s))
            << partial.message().toStdString();
    } catch (...) {
        FAIL() << (error ? errorText(error).toStdString() : std::string("no error"));
    }

    const QList<RestRequest> puts = server.requests("PUT", userPath);
    ASSERT_EQ(puts.size(), 4) << "users after the cursor are not sent";
    QSet<QString> sent;
    for (const RestRequest &put : puts) {
        sent.insert(bodyOf(put).value(u"name"_s).toString());
    }
    EXPECT_EQ(sent, (QSet<QString>{u"u0"_s, u"u1"_s, u"u2"_s, u"u3"_s}));
    // Concurrent sends arrive in no fixed order, so the refused name is read back from the second
    // recorded PUT rather than assumed to be u1.
    const QString refused = bodyOf(puts.at(1)).value(u"name"_s).toString();
    QSet<QString> expected = sent;
    expected.remove(refused);
    // Four were sent and one was refused, so exactly the other three must be reported as added.
    EXPECT_EQ(QSet<QString>(added.cbegin(), added.cend()), expected);
    EXPECT_EQ(added.size(), 3);
    // Rows that arrived are not rolled back after the failure; the simulator still holds all
    // three.
    EXPECT_EQ(sim.menu(userPath).size(), 3);
}

TEST_F(RestClientTest, UserUpdatesSendOnlyTheGivenFields) {
    // One seeded user; its id forms the PATCH path for every case below.
    const QString id = seedUsers(u"u"_s, 1).first();
    struct Case {
        const char *name;
        HotspotUserUpdate update;
        std::optional<QJsonObject> body; // none: no request
    };
    HotspotUserUpdate passwordOnly;
    passwordOnly.password = u"n3w"_s;
    HotspotUserUpdate limits;
    // The byte limit must travel as the decimal string "1073741824", not as a JSON number, as the
    // expected body below shows.
    limits.limitBytesTotal = 1073741824;
    limits.limitUptime = u"1d"_s;
    // Setting an optional to an empty QString means "clear this field", which differs from leaving
    // it unset. The client still sends the empty value.
    HotspotUserUpdate emptied;
    emptied.comment = QString();
    emptied.email = QString();
    const QList<Case> cases{
        {"password only", passwordOnly, QJsonObject{{u"password"_s, u"n3w"_s}}},
        {"limits, the bytes as decimal text", limits,
         QJsonObject{{u"limit-bytes-total"_s, u"1073741824"_s}, {u"limit-uptime"_s, u"1d"_s}}},
        {"emptied texts are still sent", emptied, QJsonObject{{u"comment"_s, QString()}, {u"email"_s, QString()}}},
        {"nothing given", HotspotUserUpdate{}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Requests are cleared per case so that the counts below cover only that case's call.
        server.clearRequests();
        await(client().updateHotspotUser(id, c.update));
        const QList<RestRequest> patches = server.requests("PATCH", userPath + u'/' + id);
        // Requiring all recorded requests to be these PATCHes shows that an update makes no prior
        // read or lookup.
        EXPECT_EQ(server.requests().size(), patches.size());
        if (!c.body) {
            EXPECT_TRUE(patches.isEmpty());
            continue;
        }
        ASSERT_EQ(patches.size(), 1);
        EXPECT_EQ(bodyOf(patches.first()), *c.body);
    }
    // After all four cases, the password from the first case and the byte limit from the second
    // are still present. Later cases sent only their own fields, so they overwrote nothing.
    EXPECT_EQ(sim.menu(userPath).first().value(u"password"_s), u"n3w"_s);
    EXPECT_EQ(sim.menu(userPath).first().value(u"limit-bytes-total"_s), u"1073741824"_s);
}

TEST_F(RestClientTest, UsersByNamesMatchTheExactNameAndCarryNoSecrets) {
    // Stored as "Ali" so that a lookup for "ali" shows that name matching is case-sensitive.
    sim.addRow(userPath, {{u"name"_s, u"Ali"_s}, {u"password"_s, u"p1"_s}, {u"profile"_s, u"day"_s}});
    const QString saraId = sim.addRow(userPath, {{u"name"_s, u"sara"_s},
                                                 {u"password"_s, u"p2"_s},
                                                 {u"profile"_s, u"week"_s},
                                                 {u"comment"_s, u"ZQV=7d"_s},
                                                 {u"email"_s, u"s@example.com"_s},
                                                 {u"disabled"_s, u"true"_s},
                                                 {u"uptime"_s, u"1h"_s},
                                                 {u"bytes-in"_s, u"500"_s},
                                                 {u"limit-uptime"_s, u"2h"_s}});
    // An empty name list returns an empty result without contacting the router.
    EXPECT_TRUE(await(client().getHotspotUsersByNames({})).isEmpty());
    EXPECT_TRUE(server.requests().isEmpty()) << "no names, no request";

    // "ali" and "SARA" match nothing, and "sara" matches one row, so exactly one user comes back.
    const QList<RouterHotspotUser> found = await(client().getHotspotUsersByNames({u"ali"_s, u"sara"_s, u"SARA"_s}));
    // The expected user holds only the listed properties. Password, uptime, bytes-in and
    // limit-uptime on the row are not requested, so they stay at their defaults.
    RouterHotspotUser sara;
    sara.id = saraId;
    sara.name = u"sara"_s;
    sara.profile = u"week"_s;
    sara.comment = u"ZQV=7d"_s;
    sara.email = u"s@example.com"_s;
    sara.disabled = true;
    EXPECT_EQ(found, QList<RouterHotspotUser>{sara});
    ASSERT_EQ(server.requests().size(), 1);
    // The query carries only a proplist and no name filter, so every row is read and the names are
    // matched on the client side.
    EXPECT_EQ(server.requests().first().query, u".proplist=.id,name,profile,comment,email,disabled"_s);
}

TEST_F(RestClientTest, AFailedRemovalChunkFailsOnlyItsNames) {
    // With 60 names, removal runs in chunks: the first request covers u0 to u49 and the second
    // covers u50 to u59.
    seedUsers(u"u"_s, 60);
    QStringList names;
    for (int i = 0; i < 60; ++i) {
        names << u"u"_s + QString::number(i);
    }
    // once() makes only the first chunk's POST fail; the second reaches the router normally.
    server.script(userPath + u"/remove"_s,
                  RestBehaviour::replyWith(400, routerError(400, u"Bad Request"_s, u"failure: item in use"_s)).once());
    const RemoveUsersReport report = await(client().removeHotspotUsers(names));
    // A failed chunk marks all of its 50 names as failed, and the 10 names in the later chunk are
    // reported as removed.
    EXPECT_EQ(report.failed, names.mid(0, 50));
    EXPECT_EQ(report.removed, names.mid(50));
    EXPECT_TRUE(report.notFound.isEmpty());
    ASSERT_TRUE(report.firstError);
    EXPECT_EQ(report.firstError->code(), 400);
    EXPECT_EQ(server.requests("POST", userPath + u"/remove"_s).size(), 2) << "the later chunk still runs";
    // 60 seeded minus the 10 removed leaves 50 rows.
    EXPECT_EQ(sim.menu(userPath).size(), 50);
}

TEST_F(RestClientTest, MacCookiesMatchWhateverTheCaseAndSessionsStopAtTheFirstFailure) {
    const QString cookiePath = u"/ip/hotspot/cookie"_s;
    // The cookie is stored in upper case but reset using lower case below, so MAC matching ignores
    // case.
    const QString upper =
        sim.addRow(cookiePath, {{u"mac-address"_s, u"AA:BB:CC:DD:EE:FF"_s}, {u"user"_s, u"u1"_s}});
    sim.addRow(cookiePath, {{u"mac-address"_s, u"11:22:33:44:55:66"_s}, {u"user"_s, u"u2"_s}});
    // The returned count is the number of cookies deleted; only the AA:BB… row matches, so u2's
    // cookie stays.
    EXPECT_EQ(await(client().resetMacCookie(u"aa:bb:cc:dd:ee:ff"_s)), 1);
    const QList<RestRequest> deletes = server.requests("DELETE", cookiePath + u'/' + upper);
    EXPECT_EQ(deletes.size(), 1);
    ASSERT_EQ(sim.menu(cookiePath).size(), 1);
    EXPECT_EQ(sim.menu(cookiePath).first().value(u"user"_s), u"u2"_s);
    server.clearRequests();
    // A second reset finds no match and returns 0 without sending any write.
    EXPECT_EQ(await(client().resetMacCookie(u"aa:bb:cc:dd:ee:ff"_s)), 0);
    EXPECT_TRUE(writes(server).isEmpty());

    const QString activePath = u"/ip/hotspot/active"_s;
    QStringList sessions;
    for (int i = 0; i < 3; ++i) {
        sessions << sim.addRow(activePath, {{u"user"_s, u"u"_s + QString::number(i)}});
    }
    // This script has no once(), so every DELETE aimed at the middle session fails with 404.
    server.script(activePath + u'/' + sessions.at(1),
                  RestBehaviour::replyWith(404, routerError(404, u"Not Found"_s)).forMethod("DELETE"));
    // Sessions are dropped one at a time in order, and the first failure ends the call with that
    // error.
    expectRouterError(failure(client().dropAllActive()), u"الراوتر: Not Found (404)"_s, 404);
    EXPECT_EQ(server.requests("DELETE", activePath + u'/' + sessions.at(0)).size(), 1);
    // The third session is never attempted because the call stopped at the second.
    EXPECT_TRUE(server.requests("DELETE", activePath + u'/' + sessions.at(2)).isEmpty());
    // Three sessions minus the first one, which was deleted, leaves two; the failed and the
    // unattempted sessions both remain.
    EXPECT_EQ(sim.menu(activePath).size(), 2) << "the session removed before the failure stays removed";
}

// ---- Profiles and the WAN port --------------------------------------------------------------

TEST_F(RestClientTest, AProfileTakesANewNameOnlyWhenTheNamesDiffer) {
    const QString profilePath = u"/ip/hotspot/user/profile"_s;
    // The id is kept because both updates PATCH this row by id after looking it up by the name
    // "day".
    const QString id = sim.addRow(profilePath, {{u"name"_s, u"day"_s}, {u"rate-limit"_s, u"1M/1M"_s}});
    HotspotProfileSpec spec;
    spec.name = u"day"_s;
    spec.rateLimit = u"2M/2M"_s;
    // The spec's name equals the looked-up name, so the PATCH omits "name".
    await(client().updateHotspotProfile(u"day"_s, spec));
    spec.name = u"daily"_s;
    // Now the names differ, so the second PATCH carries name "daily" and renames the row.
    await(client().updateHotspotProfile(u"day"_s, spec));

    const QList<RestRequest> patches = server.requests("PATCH", profilePath + u'/' + id);
    ASSERT_EQ(patches.size(), 2);
    EXPECT_FALSE(bodyOf(patches.at(0)).contains(u"name"_s));
    EXPECT_EQ(bodyOf(patches.at(0)).value(u"rate-limit"_s).toString(), u"2M/2M"_s);
    EXPECT_EQ(bodyOf(patches.at(1)).value(u"name"_s).toString(), u"daily"_s);
    // "default" appears although this test added only "day"; the simulator already holds that
    // profile.
    EXPECT_EQ(await(client().getHotspotProfiles()), (QStringList{u"default"_s, u"daily"_s}));

    server.clearRequests();
    // The row is now named "daily", so the lookup for "day" fails. The client reports a 404 of its
    // own and sends no write.
    expectRouterError(failure(client().updateHotspotProfile(u"day"_s, spec)),
                      u"البروفايل \"day\" غير موجود على الراوتر"_s, 404);
    EXPECT_TRUE(writes(server).isEmpty());
}

TEST_F(RestClientTest, ProfilesWithoutANameAreLeftOutOfBothLists) {
    const QString profilePath = u"/ip/hotspot/user/profile"_s;
    // One row has an empty name and one has no name key at all; both must be skipped.
    sim.addRow(profilePath, {{u"name"_s, QString()}, {u"rate-limit"_s, u"1M/1M"_s}});
    sim.addRow(profilePath, {{u"rate-limit"_s, u"3M/3M"_s}});
    sim.addRow(profilePath, {{u"name"_s, u"week"_s}, {u"shared-users"_s, u"2"_s}});
    // The name list and the info list both drop the two nameless rows.
    EXPECT_EQ(await(client().getHotspotProfiles()), (QStringList{u"default"_s, u"week"_s}));
    QStringList names;
    for (const HotspotProfileInfo &info : await(client().getHotspotProfileInfos())) {
        names << info.name;
    }
    EXPECT_EQ(names, (QStringList{u"default"_s, u"week"_s}));
}

TEST_F(RestClientTest, WanStatusTable) {
    // readsDhcp says whether the call is expected to query the DHCP-client menu at all.
    struct Case {
        const char *name;
        QList<TextRow> interfaces;
        QList<TextRow> dhcpClients;
        bool dhcpFails;
        WanStatus expected;
        bool readsDhcp;
    };
    const TextRow ether1Up{{u"name"_s, u"ether1"_s}, {u"running"_s, u"true"_s}};
    const TextRow ether1Down{{u"name"_s, u"ether1"_s}, {u"running"_s, u"false"_s}};
    const TextRow ether2{{u"name"_s, u"ether2"_s}, {u"running"_s, u"true"_s}};
    // A DHCP client on ether2 is in every case where it appears, and must never feed ether1's
    // status.
    const TextRow onEther2{{u"interface"_s, u"ether2"_s}, {u"status"_s, u"bound"_s}, {u"address"_s, u"10.9.9.9/24"_s}};
    const TextRow onEther1{{u"interface"_s, u"ether1"_s}, {u"status"_s, u"bound"_s}, {u"address"_s, u"10.0.0.5/24"_s}};
    const QList<Case> cases{
        {"no ether1", {ether2}, {onEther2}, false, WanStatus{}, false},
        {"ether1 without a DHCP client", {ether1Up, ether2}, {onEther2}, false, WanStatus{true, true, {}, {}}, true},
        {"ether1 down with its DHCP client", {ether1Down}, {onEther2, onEther1}, false,
         WanStatus{true, false, u"bound"_s, u"10.0.0.5/24"_s}, true},
        {"DHCP client unreadable", {ether1Up}, {onEther1}, true, WanStatus{true, true, {}, {}}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both menus are emptied per case so that rows from earlier cases do not leak in.
        sim.menu(u"/interface"_s) = {};
        sim.menu(u"/ip/dhcp-client"_s) = {};
        for (const TextRow &row : c.interfaces) {
            sim.addRow(u"/interface"_s, row);
        }
        for (const TextRow &row : c.dhcpClients) {
            sim.addRow(u"/ip/dhcp-client"_s, row);
        }
        // Clearing scripts removes the 403 from the previous case before the next one may add its
        // own.
        server.clearScripts();
        if (c.dhcpFails) {
            server.script(u"/ip/dhcp-client"_s,
                          RestBehaviour::replyWith(403, routerError(403, u"Forbidden"_s)));
        }
        server.clearRequests();
        EXPECT_EQ(await(client().wanStatus()), c.expected);
        const QList<RestRequest> reads = server.requests("GET", u"/interface"_s);
        ASSERT_EQ(reads.size(), 1);
        // The interface read is filtered by the router to the name ether1 and trimmed to the two
        // fields it needs.
        EXPECT_EQ(reads.first().query, u"name=ether1&.proplist=name,running"_s);
        EXPECT_EQ(server.requests("GET", u"/ip/dhcp-client"_s).size(), c.readsDhcp ? 1 : 0);
    }

    server.clearScripts();
    // A refused interface read is the one failure that turns into an exception.
    server.script(u"/interface"_s, RestBehaviour::replyWith(403, routerError(403, u"Forbidden"_s)));
    EXPECT_NE(asMikroTikException(failure(client().wanStatus())), nullptr) << "only the interface read fails it";
}

// ---- The validity engine --------------------------------------------------------------------

class RestValidityEngineTest : public RestClientTest {
protected:
    // The engine as a router may hold it: the scheduler in the router's own spelling.
    void installEngine(const QString &source, bool schedulerDisabled) {
        // The source and the presence of the scheduler are set by the caller. The other fields use
        // the router's spelling, which differs from what the client writes: "00:01:00" rather than
        // "1m", an on-event without a leading slash, and policy in another order.
        // AnEngineThatIsRightIsLeftAlone shows these still count as correct.
        scriptId = sim.addRow(scriptPath, {{u"name"_s, ValidityEngine::name},
                                           {u"source"_s, source},
                                           {u"policy"_s, u"read,write,test,policy"_s},
                                           {u"comment"_s, u"set up by hand"_s}});
        schedulerId = sim.addRow(schedulerPath, {{u"name"_s, ValidityEngine::name},
                                                 {u"interval"_s, u"00:01:00"_s},
                                                 {u"on-event"_s, u"system script run tavix-validity"_s},
                                                 {u"policy"_s, u"read,write,policy,test"_s},
                                                 {u"disabled"_s, schedulerDisabled ? u"true"_s : u"false"_s}});
    }
    // Row ids from the simulator, used to check which paths get PATCHed.
    QString scriptId;
    QString schedulerId;
};

TEST_F(RestValidityEngineTest, AFreshRouterGetsTheScriptAndTheScheduler) {
    await(client().ensureValidityEngine());
    const QList<RestRequest> w = writes(server);
    // A fresh router gets exactly two creates, script first and scheduler second; nothing is
    // patched.
    ASSERT_EQ(w.size(), 2);
    EXPECT_EQ(w.at(0).path, scriptPath);
    EXPECT_EQ(bodyOf(w.at(0)), (QJsonObject{{u"name"_s, u"tavix-validity"_s},
                                            {u"source"_s, ValidityEngine::scriptSource()},
                                            {u"policy"_s, u"read,write,policy,test"_s},
                                            {u"dont-require-permissions"_s, u"no"_s},
                                            {u"comment"_s, u"Tavix Pro - continuous card validity"_s}}));
    EXPECT_EQ(w.at(1).path, schedulerPath);
    // The scheduler starts at startup and runs the script every minute through an on-event that
    // names the script.
    EXPECT_EQ(bodyOf(w.at(1)), (QJsonObject{{u"name"_s, u"tavix-validity"_s},
                                            {u"interval"_s, u"1m"_s},
                                            {u"start-time"_s, u"startup"_s},
                                            {u"on-event"_s, u"/system script run tavix-validity"_s},
                                            {u"policy"_s, u"read,write,policy,test"_s},
                                            {u"comment"_s, u"Tavix Pro - continuous card validity"_s}}));
}

TEST_F(RestValidityEngineTest, AnEngineThatIsRightIsLeftAlone) {
    installEngine(ValidityEngine::scriptSource(), false);
    await(client().ensureValidityEngine());
    // No write is made: the router-spelled scheduler and the current source are accepted as
    // already correct.
    EXPECT_TRUE(writes(server).isEmpty());
}

TEST_F(RestValidityEngineTest, ADisabledSchedulerIsTheOnlyThingPatched) {
    // Here the source is current but the scheduler is disabled.
    installEngine(ValidityEngine::scriptSource(), true);
    await(client().ensureValidityEngine());
    const QList<RestRequest> w = writes(server);
    ASSERT_EQ(w.size(), 1);
    EXPECT_EQ(w.first().method, "PATCH");
    EXPECT_EQ(w.first().path, schedulerPath + u'/' + schedulerId);
    // The PATCH rewrites interval, on-event and policy in the client's spelling and sets disabled
    // to false. The script is not touched.
    EXPECT_EQ(bodyOf(w.first()), (QJsonObject{{u"interval"_s, u"1m"_s},
                                              {u"on-event"_s, u"/system script run tavix-validity"_s},
                                              {u"policy"_s, u"read,write,policy,test"_s},
                                              {u"disabled"_s, u"false"_s}}));
    EXPECT_EQ(sim.menu(schedulerPath).first().value(u"disabled"_s), u"false"_s);
}

TEST_F(RestValidityEngineTest, AnOlderScriptIsReplacedAndKeepsItsComment) {
    // An old version line with a different body makes the source outdated.
    installEngine(u"# tavix-validity v7\n:log info old"_s, false);
    await(client().ensureValidityEngine());
    const QList<RestRequest> w = writes(server);
    ASSERT_EQ(w.size(), 1);
    EXPECT_EQ(w.first().path, scriptPath + u'/' + scriptId);
    // Only source and policy are sent, so the script keeps its name and the hand-written comment.
    EXPECT_EQ(bodyOf(w.first()), (QJsonObject{{u"source"_s, ValidityEngine::scriptSource()},
                                              {u"policy"_s, u"read,write,policy,test"_s}}));
    const TextRow script = sim.menu(scriptPath).first();
    EXPECT_EQ(script.value(u"source"_s), ValidityEngine::scriptSource());
    EXPECT_EQ(script.value(u"comment"_s), u"set up by hand"_s);
    // After replacement the status reads the version of the current source.
    EXPECT_EQ(await(client().getValidityEngineStatus()).installedVersion, ValidityEngine::version);
}

TEST_F(RestValidityEngineTest, RepairTable) {
    struct Case {
        const char *name;
        QString source;
        QString scriptPolicy;
        QString interval;
        ValidityEngineStatus before;
        bool scriptPatched;
        bool schedulerPatched;
    };
    const QString current = ValidityEngine::scriptSource();
    // The status lists are compared whole. In the first case the fourth value is false where the
    // script lacks the policy right. In the second the third value is empty where the source has
    // no version line. In the third the last value is false where the interval is 5m.
    const QList<Case> cases{
        {"v8 without the policy right", current, u"read,write,test"_s, u"1m"_s,
         ValidityEngineStatus{8, true, 8, false, true, true, true}, true, false},
        {"a script without a version line", u":log info mine"_s, u"read,write,policy,test"_s, u"60s"_s,
         ValidityEngineStatus{8, true, std::nullopt, true, true, true, true}, true, false},
        {"a scheduler every five minutes", current, u"read,write,policy,test"_s, u"5m"_s,
         ValidityEngineStatus{8, true, 8, true, true, true, false}, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both menus are emptied and refilled per case so that each case starts from exactly one
        // script and one scheduler.
        sim.menu(scriptPath) = {};
        sim.menu(schedulerPath) = {};
        const QString script = sim.addRow(scriptPath, {{u"name"_s, ValidityEngine::name},
                                                       {u"source"_s, c.source},
                                                       {u"policy"_s, c.scriptPolicy}});
        const QString scheduler = sim.addRow(schedulerPath, {{u"name"_s, ValidityEngine::name},
                                                             {u"interval"_s, c.interval},
                                                             {u"on-event"_s, ValidityEngine::name},
                                                             {u"policy"_s, u"read,write,policy,test"_s},
                                                             {u"disabled"_s, u"false"_s}});
        server.clearRequests();
        // Reading the status alone must match the case's expectation before any repair.
        EXPECT_EQ(await(client().getValidityEngineStatus()), c.before);
        EXPECT_TRUE(writes(server).isEmpty()) << "reading the state writes nothing";
        await(client().ensureValidityEngine());
        const QList<RestRequest> w = writes(server);
        QStringList patched;
        for (const RestRequest &request : w) {
            EXPECT_EQ(request.method, "PATCH");
            patched << request.path;
        }
        QStringList expected;
        if (c.scriptPatched) {
            expected << scriptPath + u'/' + script;
        }
        if (c.schedulerPatched) {
            expected << schedulerPath + u'/' + scheduler;
        }
        // Repairs are PATCHes to the existing rows only, with the script before the scheduler when
        // both apply.
        EXPECT_EQ(patched, expected);
        // After the repair each case reports itself ready.
        EXPECT_TRUE(await(client().getValidityEngineStatus()).ready());
    }
}

TEST_F(RestValidityEngineTest, RefusalsBecomeAdviceWhileConnectionFailuresKeepTheirKind) {
    // Creating the script is refused, as on a router whose user lacks the needed rights.
    server.script(scriptPath, RestBehaviour::replyWith(403, routerError(403, u"Forbidden"_s)).forMethod("PUT"));
    const std::exception_ptr refused = failure(client().ensureValidityEngine());
    const MikroTikException *advice = asMikroTikException(refused);
    ASSERT_NE(advice, nullptr);
    // The refusal is turned into a message naming the four required policies, while the router's
    // 403 code is kept.
    EXPECT_TRUE(advice->message().contains(u"read, write, policy, test"_s)) << advice->message().toStdString();
    EXPECT_EQ(advice->code(), 403);
    // After the script fails the scheduler create is never attempted.
    EXPECT_TRUE(server.requests("PUT", schedulerPath).isEmpty());

    RouterOsRestConfig c = config();
    c.host = u"127.0.0.1:1"_s; // nothing listens there
    resetClient(c);
    const std::exception_ptr error = failure(client().ensureValidityEngine());
    // A connection failure is not turned into policy advice; it stays a RouterConnectException.
    EXPECT_NE(dynamic_cast<const RouterConnectException *>(asMikroTikException(error)), nullptr)
        << (error ? errorText(error).toStdString() : std::string("no error"));
}

// ---- Files and the backup -------------------------------------------------------------------

TEST_F(RestClientTest, WithoutFileReadTheWholeFileComesFromTheListing) {
    const QString tooLarge =
        u"إصدار RouterOS هذا لا يسمح بقراءة الملفات الكبيرة عبر REST — حدّث إلى 7.13+ أو نزّل الملف من Winbox (Files)"_s;
    // The size "16" is the UTF-8 length of the contents: five two-byte letters, a newline and five
    // ASCII letters.
    sim.addRow(u"/file"_s, {{u"name"_s, u"hello.txt"_s}, {u"contents"_s, u"مرحبا\nhello"_s}, {u"size"_s, u"16"_s}});
    // A name that only starts with "hello.txt" must not be picked up by the exact-name lookup.
    sim.addRow(u"/file"_s, {{u"name"_s, u"hello.txt.bak"_s}, {u"contents"_s, u"other"_s}, {u"size"_s, u"5"_s}});
    sim.addRow(u"/file"_s, {{u"name"_s, u"empty.txt"_s}, {u"contents"_s, QString()}, {u"size"_s, u"0"_s}});
    // The listing gives no contents for this large file. With the file-read command unavailable,
    // the client must report the size problem instead of returning empty text.
    sim.addRow(u"/file"_s, {{u"name"_s, u"big.txt"_s}, {u"contents"_s, QString()}, {u"size"_s, u"70000"_s}});
    struct Read {
        const char *name;
        RestBehaviour fileRead;
    };
    // Three ways a router can lack a usable file-read: an unknown command, a missing menu, or an
    // empty answer. Each must fall back to the listing.
    const QList<Read> routers{
        {"no such command", RestBehaviour::replyWith(400, routerError(400, u"Bad Request"_s, u"no such command"_s))},
        {"menu not found", RestBehaviour::replyWith(404, routerError(404, u"Not Found"_s))},
        {"no data", RestBehaviour::replyWith(200, "[]")},
    };
    struct Case {
        QString file;
        std::optional<QString> text; // none: the error below
        QString error;
        std::optional<int> code;
    };
    const QList<Case> cases{
        {u"hello.txt"_s, u"مرحبا\nhello"_s, {}, {}},
        {u"empty.txt"_s, QString(), {}, {}},
        {u"big.txt"_s, std::nullopt, tooLarge, std::nullopt},
        {u"nope.txt"_s, std::nullopt, u"الملف \"nope.txt\" غير موجود على الراوتر"_s, 404},
    };
    // Every router behaviour is crossed with every file, and the scripts are replaced per
    // behaviour.
    for (const Read &r : routers) {
        server.clearScripts();
        server.script(u"/file/read"_s, r.fileRead);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(r.name) + ": " + c.file.toStdString());
            server.clearRequests();
            if (c.text) {
                EXPECT_EQ(await(client().readTextFile(c.file)), *c.text);
            } else {
                expectRouterError(failure(client().readTextFile(c.file)), c.error, c.code);
            }
            EXPECT_EQ(server.requests("POST", u"/file/read"_s).size(), 1) << "no further chunk is asked for";
            const QList<RestRequest> listing = server.requests("GET", u"/file"_s);
            ASSERT_EQ(listing.size(), 1);
            // The listing is filtered by the exact file name, escaped with queryValue, and reads
            // name, size and contents.
            EXPECT_EQ(listing.first().query, u"name="_s + RouterOsRestClient::queryValue(c.file) +
                                                 u"&.proplist=name,size,contents"_s);
        }
    }
}

TEST_F(RestClientTest, BackupBodies) {
    struct Case {
        const char *name;
        QString password;
        QJsonObject body;
    };
    const QList<Case> cases{
        {"without a password", QString(), QJsonObject{{u"name"_s, u"daily"_s}, {u"dont-encrypt"_s, u"yes"_s}}},
        {"with a password", u"s3cret"_s, QJsonObject{{u"name"_s, u"daily"_s}, {u"password"_s, u"s3cret"_s}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        await(client().saveSystemBackup(u"daily"_s, c.password));
        const QList<RestRequest> saves = server.requests("POST", u"/system/backup/save"_s);
        ASSERT_EQ(saves.size(), 1);
        EXPECT_EQ(bodyOf(saves.first()), c.body);
    }
}

// ---- Reads and plain writes -----------------------------------------------------------------

TEST_F(RestClientTest, ListsComeInTheRoutersOrderWithoutNamelessRows) {
    // u1 is added before u0, so the result order shows that the router's order is kept and nothing
    // is sorted.
    sim.addRow(userPath, {{u"name"_s, u"u1"_s},
                          {u"password"_s, u"pw1"_s},
                          {u"profile"_s, u"day"_s},
                          {u"bytes-in"_s, u"12"_s},
                          {u"limit-uptime"_s, u"1h"_s}});
    // A user row without a name is dropped from the list.
    sim.addRow(userPath, {{u"profile"_s, u"day"_s}});
    sim.addRow(userPath, {{u"name"_s, u"u0"_s}, {u"password"_s, u"pw0"_s}});
    const QList<RouterHotspotUser> users = await(client().listHotspotUsers());
    ASSERT_EQ(users.size(), 2);
    EXPECT_EQ(users.at(0).name, u"u1"_s);
    EXPECT_EQ(users.at(0).bytesIn, 12);
    EXPECT_EQ(users.at(0).limitUptime, u"1h"_s);
    EXPECT_EQ(users.at(1).name, u"u0"_s);
    EXPECT_EQ(users.at(0).password, QString()) << "passwords only when asked";
    // Passing true asks for passwords as well.
    const QList<RouterHotspotUser> withPasswords = await(client().listHotspotUsers(true));
    ASSERT_EQ(withPasswords.size(), 2);
    EXPECT_EQ(withPasswords.at(0).password, u"pw1"_s);

    const QString activePath = u"/ip/hotspot/active"_s;
    const QString sessionId = sim.addRow(activePath, {{u"user"_s, u"u1"_s},
                                                      {u"address"_s, u"10.5.50.7"_s},
                                                      {u"mac-address"_s, u"AA:BB:CC:00:11:22"_s},
                                                      {u"uptime"_s, u"5m"_s},
                                                      {u"bytes-in"_s, u"n/a"_s},
                                                      {u"bytes-out"_s, u"30"_s},
                                                      {u"server"_s, u"hotspot1"_s},
                                                      {u"login-by"_s, u"cookie"_s},
                                                      {u"idle-time"_s, u"1s"_s}});
    const ActiveHotspotUser session{sessionId, u"u1"_s,  u"10.5.50.7"_s, u"AA:BB:CC:00:11:22"_s, u"5m"_s, 0, 30,
                                    u"hotspot1"_s, u"cookie"_s, u"1s"_s, {}, {}};
    EXPECT_EQ(await(client().getActiveUsers()), QList<ActiveHotspotUser>{session});

    sim.addRow(u"/ip/pool"_s, {{u"name"_s, u"hs-pool"_s}});
    // A pool without a name is skipped, leaving two names in router order.
    sim.addRow(u"/ip/pool"_s, {{u"ranges"_s, u"10.0.0.2-10.0.0.9"_s}});
    sim.addRow(u"/ip/pool"_s, {{u"name"_s, u"dhcp"_s}});
    EXPECT_EQ(await(client().getIpPools()), (QStringList{u"hs-pool"_s, u"dhcp"_s}));

    sim.addRow(u"/ip/dhcp-server/lease"_s, {{u"address"_s, u"192.168.88.20"_s},
                                            {u"mac-address"_s, u"11:22:33:44:55:66"_s},
                                            {u"host-name"_s, u"laptop"_s},
                                            {u"status"_s, u"bound"_s}});
    // The lease's status field is not part of the result.
    EXPECT_EQ(await(client().getDhcpLeases()),
              QList<DhcpLease>{(DhcpLease{u"192.168.88.20"_s, u"11:22:33:44:55:66"_s, u"laptop"_s})});

    sim.addRow(u"/ip/hotspot"_s, {{u"name"_s, u"hotspot1"_s}, {u"profile"_s, u"hsprof1"_s}, {u"disabled"_s, u"false"_s}});
    sim.addRow(u"/ip/hotspot/profile"_s, {{u"name"_s, u"hsprof1"_s}, {u"html-directory"_s, u"flash/hotspot"_s}});
    // The hotspot server is joined to its server profile by the profile name, and the directory
    // comes from that profile.
    const QList<HotspotServerDir> dirs = await(client().getHotspotServerDirs());
    ASSERT_EQ(dirs.size(), 1);
    EXPECT_EQ(dirs.first().profile, u"hsprof1"_s);
    EXPECT_EQ(dirs.first().effectiveDirectory(), u"flash/hotspot"_s);

    for (const auto &[topics, message] : {std::pair{u"hotspot,info"_s, u"u1 logged in"_s},
                                          std::pair{u"system,info"_s, u"router rebooted"_s},
                                          std::pair{u"hotspot,info"_s, u"u0 logged out"_s}}) {
        sim.addRow(u"/log"_s, {{u"time"_s, u"10:00:00"_s}, {u"topics"_s, topics}, {u"message"_s, message}});
    }
    // With the topic filter "hotspot" and a limit of 1, only the latest matching entry is kept.
    // That is "u0 logged out", the last hotspot line added.
    const QList<RouterLogEntry> logs = await(client().getLogs({u"hotspot"_s}, 1));
    ASSERT_EQ(logs.size(), 1);
    EXPECT_EQ(logs.first().message, u"u0 logged out"_s);
}

TEST_F(RestClientTest, PutsCreateOrPatchTheNamedRowAndKeepItsComment) {
    RouterScriptSpec script{u"greet"_s, u":log info hi"_s, u"read"_s, QString()};
    await(client().putScript(script));
    ASSERT_EQ(server.requests("PUT", scriptPath).size(), 1);
    // A new script is created with PUT. dont-require-permissions is sent as "no", and the empty
    // comment is left out of the body.
    EXPECT_EQ(bodyOf(server.requests("PUT", scriptPath).first()),
              (QJsonObject{{u"name"_s, u"greet"_s},
                           {u"source"_s, u":log info hi"_s},
                           {u"policy"_s, u"read"_s},
                           {u"dont-require-permissions"_s, u"no"_s}}));
    // The comment is set directly on the router row to see whether a later put overwrites it.
    sim.menu(scriptPath).first().insert(u"comment"_s, u"mine"_s);
    script.source = u":log info hello"_s;
    script.comment = u"replaced"_s;
    await(client().putScript(script));
    EXPECT_EQ(sim.menu(scriptPath).size(), 1);
    EXPECT_EQ(sim.menu(scriptPath).first().value(u"source"_s), u":log info hello"_s);
    // The second put finds the row by name and patches only the source. The existing comment
    // "mine" survives even though the spec asked for "replaced".
    EXPECT_EQ(sim.menu(scriptPath).first().value(u"comment"_s), u"mine"_s);

    RouterSchedulerSpec scheduler{u"tick"_s, u"/system script run greet"_s, u"5m"_s, u"read"_s, u"every five"_s};
    await(client().putScheduler(scheduler));
    const QJsonObject created = bodyOf(server.requests("PUT", schedulerPath).value(0));
    // On creation the scheduler body carries start-time startup and the comment, and its policy is
    // the fixed four-right list rather than the spec's "read".
    EXPECT_EQ(created, (QJsonObject{{u"name"_s, u"tick"_s},
                                    {u"interval"_s, u"5m"_s},
                                    {u"start-time"_s, u"startup"_s},
                                    {u"on-event"_s, u"/system script run greet"_s},
                                    {u"policy"_s, u"read,write,policy,test"_s},
                                    {u"comment"_s, u"every five"_s}}));
    // Disabling by name sends a PATCH of just disabled=true.
    await(client().setSchedulerDisabled(u"tick"_s, true));
    EXPECT_EQ(sim.menu(schedulerPath).first().value(u"disabled"_s), u"true"_s);
    scheduler.interval = u"10m"_s;
    // Putting the scheduler again patches the existing row, and the patch sets disabled back to
    // false.
    await(client().putScheduler(scheduler));
    // The row's .id is read from the simulator so the PATCH path can be checked.
    const QList<RestRequest> patches = server.requests("PATCH", schedulerPath + u'/' +
                                                                     sim.menu(schedulerPath).first().value(u".id"_s));
    ASSERT_EQ(patches.size(), 2);
    EXPECT_EQ(bodyOf(patches.at(0)), (QJsonObject{{u"disabled"_s, u"true"_s}}));
    // The update patch carries interval, on-event, the spec's policy and disabled=false, but no
    // name, start-time or comment.
    EXPECT_EQ(bodyOf(patches.at(1)), (QJsonObject{{u"interval"_s, u"10m"_s},
                                                  {u"on-event"_s, u"/system script run greet"_s},
                                                  {u"policy"_s, u"read"_s},
                                                  {u"disabled"_s, u"false"_s}}));
    EXPECT_EQ(sim.menu(schedulerPath).first().value(u"disabled"_s), u"false"_s);
    EXPECT_EQ(await(client().listSchedulers()).value(0).interval, u"10m"_s);
}

TEST_F(RestClientTest, NamedWritesFindTheirRowFirst) {
    const QString serverProfile = sim.addRow(u"/ip/hotspot/profile"_s, {{u"name"_s, u"hsprof1"_s}});
    // "hsprof" does not match "hsprof1", so the name lookup fails with 404 before anything is
    // written.
    expectRouterError(failure(client().setHotspotProfileHtmlDirectory(u"hsprof"_s, u"tavix"_s)),
                      u"بروفايل خادم الهوتسبوت \"hsprof\" غير موجود على الراوتر"_s, 404);
    EXPECT_TRUE(writes(server).isEmpty());
    await(client().setHotspotProfileHtmlDirectory(u"hsprof1"_s, u"tavix"_s));
    EXPECT_EQ(sim.menu(u"/ip/hotspot/profile"_s).first().value(u"html-directory"_s), u"tavix"_s);
    EXPECT_EQ(writes(server).size(), 1);
    // The write goes to the matched row's id, one PATCH in all.
    EXPECT_EQ(writes(server).first().path, u"/ip/hotspot/profile/"_s + serverProfile);

    sim.addRow(u"/file"_s, {{u"name"_s, u"report.txt"_s}});
    // A similarly named file must survive when report.txt is removed.
    sim.addRow(u"/file"_s, {{u"name"_s, u"report.txt.old"_s}});
    await(client().removeFile(u"report.txt"_s));
    ASSERT_EQ(sim.menu(u"/file"_s).size(), 1);
    EXPECT_EQ(sim.menu(u"/file"_s).first().value(u"name"_s), u"report.txt.old"_s);
    server.clearRequests();
    // Removing a file that no longer exists finds no row and sends no write.
    await(client().removeFile(u"report.txt"_s));
    EXPECT_TRUE(writes(server).isEmpty());
}

TEST_F(RestClientTest, BulkUserWritesSpeakYesAndNo) {
    const QStringList ids = seedUsers(u"u"_s, 2);
    // Bulk writes send every id in one request, joined with commas, and booleans are spelled "yes"
    // and "no" rather than "true" and "false".
    await(client().setHotspotUsersDisabled(ids, true));
    // The second row is checked to confirm that the comma-joined set reached every id.
    EXPECT_EQ(sim.menu(userPath).at(1).value(u"disabled"_s), u"yes"_s);
    await(client().setHotspotUsersDisabled(ids, false));
    await(client().setHotspotUsersProfile(ids, u"week"_s));
    await(client().resetHotspotUserCounters(ids));
    const QList<RestRequest> sets = server.requests("POST", userPath + u"/set"_s);
    ASSERT_EQ(sets.size(), 3);
    const QString joined = ids.join(u',');
    EXPECT_EQ(bodyOf(sets.at(0)), (QJsonObject{{u".id"_s, joined}, {u"disabled"_s, u"yes"_s}}));
    EXPECT_EQ(bodyOf(sets.at(1)), (QJsonObject{{u".id"_s, joined}, {u"disabled"_s, u"no"_s}}));
    EXPECT_EQ(bodyOf(sets.at(2)), (QJsonObject{{u".id"_s, joined}, {u"profile"_s, u"week"_s}}));
    // Resetting counters is its own command path, and its body holds only the joined ids.
    const QList<RestRequest> resets = server.requests("POST", userPath + u"/reset-counters"_s);
    ASSERT_EQ(resets.size(), 1);
    EXPECT_EQ(bodyOf(resets.first()), (QJsonObject{{u".id"_s, joined}}));
}

} // namespace
