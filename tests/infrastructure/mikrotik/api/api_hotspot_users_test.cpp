#include "api_client_fixture.h"

#include <QSet>

using namespace tavix::mikrotik;
using namespace tavix::mikrotik::api;
using namespace tavix::mikrotik::test;
using namespace Qt::StringLiterals;

namespace {

const QString userPath = u"/ip/hotspot/user"_s;
const QString addCommand = u"/ip/hotspot/user/add"_s;
const QString printCommand = u"/ip/hotspot/user/print"_s;
const QString removeCommand = u"/ip/hotspot/user/remove"_s;

QList<RouterHotspotUser> makeUsers(const QString &prefix, int count) {
    QList<RouterHotspotUser> users;
    for (int i = 0; i < count; ++i) {
        RouterHotspotUser user;
        user.name = prefix + QString::number(i);
        user.password = u"p"_s + QString::number(i);
        user.profile = u"default"_s;
        users << user;
    }
    return users;
}

QStringList namesOf(const QString &prefix, int from, int to) {
    QStringList names;
    for (int i = from; i < to; ++i) {
        names << prefix + QString::number(i);
    }
    return names;
}

QSet<QString> asSet(const QStringList &list) {
    return QSet<QString>(list.cbegin(), list.cend());
}

// How many words of a sentence start with `prefix`.
qsizetype countWords(const QStringList &words, const QString &prefix) {
    return std::count_if(words.cbegin(), words.cend(),
                         [&](const QString &w) { return w.startsWith(prefix); });
}

} // namespace

class ApiHotspotUsersTest : public ApiClientTest {
protected:
    QSet<QString> namesOnRouter() {
        QSet<QString> names;
        for (const TextRow &row : sim.menu(userPath)) {
            names.insert(row.value(u"name"_s));
        }
        return names;
    }
};

TEST_F(ApiHotspotUsersTest, AddingAThousandUsersKeepsExactlyTwentyAddsInFlight) {
    sim.script(addCommand, Behaviour::holdUntil(20).limit(1000));
    const QStringList added = await(client().addHotspotUsers(makeUsers(u"card"_s, 1000)));
    EXPECT_EQ(added.size(), 1000);
    EXPECT_EQ(asSet(added), asSet(namesOf(u"card"_s, 0, 1000)));
    EXPECT_EQ(namesOnRouter(), asSet(added));

    QList<int> seen;
    for (qsizetype i = 0; i < sim.received().size(); ++i) {
        if (sim.received()[i].value(0) == addCommand) {
            seen << sim.inFlightSeen()[i];
        }
    }
    ASSERT_EQ(seen.size(), 1000);
    int wrong = 0;
    for (int k = 0; k < seen.size(); ++k) {
        wrong += seen[k] != std::min(k + 1, 20);
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(sim.maxInFlight(), 20);
}

TEST_F(ApiHotspotUsersTest, UsersAlreadyOnTheRouterCountAsAdded) {
    seedUsers(u"card"_s, 2);
    const QStringList added = await(client().addHotspotUsers(makeUsers(u"card"_s, 5)));
    EXPECT_EQ(asSet(added), asSet(namesOf(u"card"_s, 0, 5)));
    EXPECT_TRUE(await(client().addHotspotUsers({})).isEmpty());
    EXPECT_EQ(sent(addCommand).size(), 5);
}

TEST_F(ApiHotspotUsersTest, ARefusedAddStopsTheBatchAndListsEveryNameThatArrived) {
    sim.script(
        addCommand,
        Behaviour::trapWith(u"input does not match any value of profile"_s).withWord(u"=name=card30"_s));
    const std::exception_ptr error = failure(client().addHotspotUsers(makeUsers(u"card"_s, 100)));
    const auto *partial = dynamic_cast<const PartialAddException *>(asMikroTikException(error));
    ASSERT_NE(partial, nullptr) << errorText(error).toStdString();
    EXPECT_EQ(asSet(partial->added()), namesOnRouter());
    EXPECT_EQ(partial->added().size(), namesOnRouter().size());
    EXPECT_FALSE(namesOnRouter().contains(u"card30"_s));
    EXPECT_TRUE(namesOnRouter().contains(u"card29"_s));
    EXPECT_EQ(partial->message(), u"أُضيف "_s + QString::number(partial->added().size()) +
                                      u" مستخدماً فقط — الراوتر: input does not match any value of profile"_s);
    EXPECT_EQ(partial->code(), 400);
    // No add starts after the refusal; the ones already sent (at most 19 more) still finish.
    EXPECT_LE(sent(addCommand).size(), 50);
    EXPECT_EQ(sent(addCommand).size(), partial->added().size() + 1);
}

TEST_F(ApiHotspotUsersTest, AddSendsTheOptionalValuesOnlyWhenSet) {
    RouterHotspotUser plain;
    plain.name = u"a"_s;
    plain.profile = u"default"_s;
    RouterHotspotUser full;
    full.name = u"b"_s;
    full.password = u"p"_s;
    full.profile = u"1h"_s;
    full.comment = u"ZQV=3600"_s;
    full.email = u"e@example.com"_s;
    full.limitBytesTotal = 1073741824;
    full.limitUptime = u"1h"_s;
    await(client().addHotspotUsers({plain}));
    await(client().addHotspotUsers({full}));
    EXPECT_EQ(sent(addCommand),
              (QList<QStringList>{{addCommand, u"=name=a"_s, u"=password="_s, u"=profile=default"_s},
                                  {addCommand, u"=name=b"_s, u"=password=p"_s, u"=profile=1h"_s,
                                   u"=comment=ZQV=3600"_s, u"=email=e@example.com"_s,
                                   u"=limit-bytes-total=1073741824"_s, u"=limit-uptime=1h"_s}}));
}

TEST_F(ApiHotspotUsersTest, LooksUsersUpByNameFiftyPerQuery) {
    seedUsers(u"u"_s, 110);
    sim.menu(userPath)[1].insert(u"comment"_s, u"ZQV=60"_s);
    sim.menu(userPath)[1].insert(u"disabled"_s, u"true"_s);
    const QStringList asked = namesOf(u"u"_s, 0, 100) + namesOf(u"gone"_s, 0, 20) + QStringList{u"u0"_s};
    const QList<RouterHotspotUser> users = await(client().getHotspotUsersByNames(asked));
    EXPECT_EQ(users.size(), 100);
    QSet<QString> names;
    for (const RouterHotspotUser &user : users) {
        names.insert(user.name);
    }
    EXPECT_EQ(names, asSet(namesOf(u"u"_s, 0, 100)));
    const QList<QStringList> queries = sent(printCommand);
    ASSERT_EQ(queries.size(), 3);
    const int sizes[] = {50, 50, 20};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(queries[i][1], u"=.proplist=.id,name,profile,comment,email,disabled"_s);
        EXPECT_EQ(countWords(queries[i], u"?name="_s), sizes[i]);
        EXPECT_EQ(countWords(queries[i], u"?#|"_s), sizes[i] - 1);
    }
    EXPECT_EQ(queries[0][2], u"?name=u0"_s);
    const auto first =
        std::find_if(users.cbegin(), users.cend(), [](const auto &u) { return u.name == u"u1"_s; });
    ASSERT_NE(first, users.cend());
    RouterHotspotUser expected;
    expected.id = sim.menu(userPath)[1].value(u".id"_s);
    expected.name = u"u1"_s;
    expected.profile = u"default"_s;
    expected.comment = u"ZQV=60"_s;
    expected.disabled = true;
    EXPECT_EQ(*first, expected); // no password, counters or limits from this lookup

    EXPECT_TRUE(await(client().getHotspotUsersByNames({})).isEmpty());
    EXPECT_EQ(sent(printCommand).size(), 3);
}

TEST_F(ApiHotspotUsersTest, LooksUpAtMostFourChunksAtATime) {
    seedUsers(u"u"_s, 500);
    sim.script(printCommand, Behaviour::holdUntil(4).limit(10));
    EXPECT_EQ(await(client().getHotspotUsersByNames(namesOf(u"u"_s, 0, 500))).size(), 500);
    EXPECT_EQ(sent(printCommand).size(), 10);
    EXPECT_EQ(sim.maxInFlight(), 4);
}

TEST_F(ApiHotspotUsersTest, RemovalsOfManyNamesReadTheWholeTableOnce) {
    struct Case {
        int names;
        qsizetype queriesByName;
        qsizetype wholeTableReads;
        qsizetype removals;
    };
    for (const Case c : {Case{150, 3, 0, 3}, Case{151, 0, 1, 4}}) {
        SCOPED_TRACE(c.names);
        sim.menu(userPath).clear();
        seedUsers(u"r"_s, c.names);
        const qsizetype printsBefore = sent(printCommand).size();
        const qsizetype removalsBefore = sent(removeCommand).size();
        const RemoveUsersReport report = await(client().removeHotspotUsers(namesOf(u"r"_s, 0, c.names)));
        EXPECT_EQ(report.removed, namesOf(u"r"_s, 0, c.names));
        EXPECT_TRUE(sim.menu(userPath).isEmpty());
        const QList<QStringList> prints = sent(printCommand).mid(printsBefore);
        const auto byName = std::count_if(prints.cbegin(), prints.cend(), [](const QStringList &w) {
            return countWords(w, u"?name="_s) > 0;
        });
        EXPECT_EQ(byName, c.queriesByName);
        EXPECT_EQ(prints.count(QStringList{printCommand, u"=.proplist=.id,name"_s}), c.wholeTableReads);
        EXPECT_EQ(sent(removeCommand).size() - removalsBefore, c.removals);
    }
}

TEST_F(ApiHotspotUsersTest, ARefusedRemovalChunkFailsOnlyItsOwnNames) {
    const QStringList ids = seedUsers(u"u"_s, 120);
    sim.script(removeCommand, Behaviour::trapWith(u"failure: item is in use"_s).afterFirst(1).once());
    const QStringList names =
        namesOf(u"u"_s, 0, 60) + namesOf(u"gone"_s, 0, 10) + QStringList{u"u0"_s} + namesOf(u"u"_s, 60, 120);
    const RemoveUsersReport report = await(client().removeHotspotUsers(names));
    EXPECT_EQ(report.notFound, namesOf(u"gone"_s, 0, 10));
    EXPECT_EQ(report.removed, namesOf(u"u"_s, 0, 50) + namesOf(u"u"_s, 100, 120));
    EXPECT_EQ(report.failed, namesOf(u"u"_s, 50, 100));
    ASSERT_TRUE(report.firstError);
    EXPECT_EQ(report.firstError->message(), u"الراوتر: failure: item is in use"_s);
    EXPECT_EQ(report.firstError->code(), 400);
    const QList<QStringList> removals = sent(removeCommand);
    ASSERT_EQ(removals.size(), 3);
    EXPECT_EQ(removals[0], (QStringList{removeCommand, u"=.id="_s + ids.mid(0, 50).join(u',')}));
    EXPECT_EQ(removals[1], (QStringList{removeCommand, u"=.id="_s + ids.mid(50, 50).join(u',')}));
    EXPECT_EQ(removals[2], (QStringList{removeCommand, u"=.id="_s + ids.mid(100, 20).join(u',')}));
    EXPECT_EQ(namesOnRouter(), asSet(namesOf(u"u"_s, 50, 100)));

    const RemoveUsersReport empty = await(client().removeHotspotUsers({}));
    EXPECT_TRUE(empty.removed.isEmpty() && empty.notFound.isEmpty() && empty.failed.isEmpty() &&
                !empty.firstError);
    EXPECT_EQ(sent(removeCommand).size(), 3);
}

TEST_F(ApiHotspotUsersTest, UpdateSendsOnlyTheGivenValuesInOrder) {
    const QString setCommand = u"/ip/hotspot/user/set"_s;
    const QString id = seedUsers(u"u"_s, 1).first();
    HotspotUserUpdate password;
    password.password = u"x"_s;
    HotspotUserUpdate all;
    all.email = u"e@x.org"_s;
    all.password = u"y"_s;
    all.limitBytesTotal = 5;
    all.limitUptime = u"2h"_s;
    all.comment = u"c"_s;
    HotspotUserUpdate emptyComment;
    emptyComment.comment = QString();
    const std::pair<HotspotUserUpdate, QStringList> cases[] = {
        {password, {u"=password=x"_s}},
        {all,
         {u"=comment=c"_s, u"=limit-uptime=2h"_s, u"=limit-bytes-total=5"_s, u"=password=y"_s,
          u"=email=e@x.org"_s}},
        {emptyComment, {u"=comment="_s}},
        {HotspotUserUpdate{}, {}},
    };
    for (const auto &[update, words] : cases) {
        const qsizetype before = sent(setCommand).size();
        await(client().updateHotspotUser(id, update));
        const QList<QStringList> sets = sent(setCommand).mid(before);
        if (words.isEmpty()) {
            EXPECT_TRUE(sets.isEmpty());
        } else {
            EXPECT_EQ(sets, (QList<QStringList>{QStringList{setCommand, u"=.id="_s + id} + words}));
        }
    }
    EXPECT_EQ(sim.menu(userPath)[0].value(u"comment"_s), QString());
    EXPECT_EQ(sim.menu(userPath)[0].value(u"email"_s), u"e@x.org"_s);
}

TEST_F(ApiHotspotUsersTest, BulkChangesSendAHundredDistinctIdsPerCommand) {
    const QStringList ids = seedUsers(u"u"_s, 230);
    QStringList messy;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        messy << ids[i];
        if (i % 23 == 0) {
            messy << QString() << ids[i / 2]; // 10 empty ids and 10 repeats
        }
    }
    ASSERT_EQ(messy.size(), 250);
    struct Case {
        const char *name;
        std::function<QCoro::Task<>(RouterOsApiClient &, QStringList)> run;
        QString command;
        QStringList extra;
    };
    const Case cases[] = {
        {"disable",
         [](RouterOsApiClient &c, QStringList list) { return c.setHotspotUsersDisabled(list, true); },
         u"/ip/hotspot/user/set"_s,
         {u"=disabled=yes"_s}},
        {"enable",
         [](RouterOsApiClient &c, QStringList list) { return c.setHotspotUsersDisabled(list, false); },
         u"/ip/hotspot/user/set"_s,
         {u"=disabled=no"_s}},
        {"profile",
         [](RouterOsApiClient &c, QStringList list) { return c.setHotspotUsersProfile(list, u"1h"_s); },
         u"/ip/hotspot/user/set"_s,
         {u"=profile=1h"_s}},
        {"reset",
         [](RouterOsApiClient &c, QStringList list) { return c.resetHotspotUserCounters(list); },
         u"/ip/hotspot/user/reset-counters"_s,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = sent(c.command).size();
        await(c.run(client(), QStringList()));
        EXPECT_EQ(sent(c.command).size(), before); // nothing for no ids
        await(c.run(client(), messy));
        const QList<QStringList> commands = sent(c.command).mid(before);
        ASSERT_EQ(commands.size(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(commands[i],
                      (QStringList{c.command, u"=.id="_s + ids.mid(i * 100, 100).join(u',')} + c.extra));
        }
    }
    EXPECT_EQ(sim.menu(userPath)[229].value(u"profile"_s), u"1h"_s);
    EXPECT_EQ(sim.menu(userPath)[229].value(u"disabled"_s), u"no"_s);
}

TEST_F(ApiHotspotUsersTest, ListsUsersWithPasswordsOnlyWhenAsked) {
    sim.addRow(userPath, {{u"name"_s, u"card"_s},
                          {u"password"_s, u"1234"_s},
                          {u"profile"_s, u"1d"_s},
                          {u"uptime"_s, u"1h2m"_s},
                          {u"bytes-in"_s, u"1000"_s},
                          {u"bytes-out"_s, u"2000"_s},
                          {u"limit-uptime"_s, u"1d"_s},
                          {u"limit-bytes-total"_s, u"5000"_s},
                          {u"disabled"_s, u"false"_s}});
    sim.addRow(userPath, {{u"name"_s, QString()}, {u"profile"_s, u"default"_s}});
    const QString proplist =
        u"=.proplist=.id,name,profile,comment,email,disabled,uptime,bytes-in,bytes-out,limit-uptime,limit-bytes-total"_s;

    const QList<RouterHotspotUser> plain = await(client().listHotspotUsers());
    ASSERT_EQ(plain.size(), 1);
    EXPECT_EQ(plain[0].password, QString());
    EXPECT_EQ(plain[0].uptime, u"1h2m"_s);
    EXPECT_EQ(plain[0].bytesOut, 2000);
    EXPECT_EQ(plain[0].limitBytesTotal, 5000);
    EXPECT_EQ(plain[0].limitUptime, u"1d"_s);
    const QList<RouterHotspotUser> withPasswords = await(client().listHotspotUsers(true));
    ASSERT_EQ(withPasswords.size(), 1);
    EXPECT_EQ(withPasswords[0].password, u"1234"_s);
    sim.menu(userPath).removeLast();
    EXPECT_EQ(await(client().getHotspotUsernames()), QSet<QString>{u"card"_s});
    EXPECT_EQ(sent(printCommand), (QList<QStringList>{{printCommand, proplist},
                                                      {printCommand, proplist + u",password"_s},
                                                      {printCommand, u"=.proplist=name"_s}}));
}

TEST_F(ApiHotspotUsersTest, SessionsAndCookies) {
    const QString activePath = u"/ip/hotspot/active"_s;
    const QString cookiePath = u"/ip/hotspot/cookie"_s;
    const QStringList sessions = {
        sim.addRow(activePath, {{u"user"_s, u"card1"_s},
                                {u"address"_s, u"10.5.50.2"_s},
                                {u"mac-address"_s, u"AA:BB:CC:DD:EE:01"_s},
                                {u"uptime"_s, u"5m"_s},
                                {u"bytes-in"_s, u"10"_s},
                                {u"bytes-out"_s, u"x"_s},
                                {u"server"_s, u"hotspot1"_s},
                                {u"login-by"_s, u"cookie"_s},
                                {u"idle-time"_s, u"1s"_s}}),
        sim.addRow(activePath, {{u"user"_s, u"card2"_s}}),
        sim.addRow(activePath, {{u"user"_s, u"card3"_s}}),
    };
    const QList<ActiveHotspotUser> active = await(client().getActiveUsers());
    ASSERT_EQ(active.size(), 3);
    ActiveHotspotUser first;
    first.id = sessions[0];
    first.user = u"card1"_s;
    first.address = u"10.5.50.2"_s;
    first.macAddress = u"AA:BB:CC:DD:EE:01"_s;
    first.uptime = u"5m"_s;
    first.bytesIn = 10;
    first.server = u"hotspot1"_s;
    first.loginBy = u"cookie"_s;
    first.idleTime = u"1s"_s;
    EXPECT_EQ(active[0], first);
    EXPECT_EQ(
        sent(activePath + u"/print"_s),
        (QList<QStringList>{
            {activePath + u"/print"_s,
             u"=.proplist=.id,user,address,mac-address,uptime,bytes-in,bytes-out,server,login-by,idle-time"_s}}));

    await(client().disconnectActive(sessions[1]));
    EXPECT_EQ(sent(activePath + u"/remove"_s),
              (QList<QStringList>{{activePath + u"/remove"_s, u"=.id="_s + sessions[1]}}));
    await(client().dropAllActive());
    EXPECT_EQ(sent(activePath + u"/remove"_s).size(), 3);
    EXPECT_TRUE(sim.menu(activePath).isEmpty());

    sim.addRow(cookiePath, {{u"mac-address"_s, u"aa:bb:cc:dd:ee:ff"_s}, {u"user"_s, u"a"_s}});
    sim.addRow(cookiePath, {{u"mac-address"_s, u"AA:BB:CC:DD:EE:FF"_s}, {u"user"_s, u"b"_s}});
    sim.addRow(cookiePath, {{u"mac-address"_s, u"11:22:33:44:55:66"_s}, {u"user"_s, u"c"_s}});
    EXPECT_EQ(await(client().resetMacCookie(u"Aa:bB:cc:DD:ee:FF"_s)), 2);
    EXPECT_EQ(await(client().resetMacCookie(u"Aa:bB:cc:DD:ee:FF"_s)), 0);
    ASSERT_EQ(sim.menu(cookiePath).size(), 1);
    EXPECT_EQ(sim.menu(cookiePath)[0].value(u"user"_s), u"c"_s);
}
