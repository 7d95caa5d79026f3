/*
 * Tests the client's router-side automation and file access against the simulator. The validity
 * engine is a script plus a scheduler that the client installs, checks and repairs, and the tests
 * count the add, set and remove sentences to prove that nothing is written when nothing needs to
 * change. Generic scripts and schedulers are put, looked up, run and removed by name. Text files
 * are read in offset chunks, with a fallback to the file listing on routers without a read
 * command. Backup saves, file listing and removal, and log filtering are covered as well.
 */
#include "api_client_fixture.h"

using namespace tavix::mikrotik;
using namespace tavix::mikrotik::api;
using namespace tavix::mikrotik::test;
using namespace Qt::StringLiterals;

namespace {

const QString scriptPath = u"/system/script"_s;
const QString schedulerPath = u"/system/scheduler"_s;
// Expected on-event of the scheduler; it runs the engine script by name.
const QString onEvent = u"/system script run tavix-validity"_s;

// Every sentence the router received that changes something.
QList<QStringList> writes(const RouterSim &sim) {
    QList<QStringList> out;
    // The verb is the last path segment of the command word, so prints, runs and reads are left
    // out of the list.
    for (const QStringList &words : sim.received()) {
        const QString verb = words.value(0).section(u'/', -1);
        if (verb == u"add"_s || verb == u"set"_s || verb == u"remove"_s) {
            out << words;
        }
    }
    return out;
}

} // namespace

class ApiValidityEngineTest : public ApiClientTest {
protected:
    // Seeds both engine rows with a chosen script source and policy, and sets the scheduler's
    // disabled flag to the text "true" or "false".
    void installEngine(const QString &source, const QString &policy, bool schedulerDisabled) {
        sim.addRow(scriptPath, {{u"name"_s, u"tavix-validity"_s}, {u"source"_s, source}, {u"policy"_s, policy}});
        sim.addRow(schedulerPath, {{u"name"_s, u"tavix-validity"_s},
                                   {u"interval"_s, u"1m"_s},
                                   {u"on-event"_s, onEvent},
                                   {u"policy"_s, u"read,write,policy,test"_s},
                                   {u"disabled"_s, schedulerDisabled ? u"true"_s : u"false"_s}});
    }
};

TEST_F(ApiValidityEngineTest, InstallsOnAnEmptyRouterAndReportsItsState) {
    const ValidityEngineStatus before = await(client().getValidityEngineStatus());
    // On an empty router the status is all defaults and has no installed version.
    EXPECT_EQ(before, ValidityEngineStatus{});
    EXPECT_FALSE(before.installedVersion);

    // A router that does not take comments on scripts still gets the script.
    sim.script(scriptPath + u"/add"_s,
               Behaviour::trapWith(u"unknown parameter comment"_s).once().withWord(
                   u"=comment=Tavix Pro - continuous card validity"_s));
    await(client().ensureValidityEngine());
    const QList<QStringList> adds = sent(scriptPath + u"/add"_s);
    ASSERT_EQ(adds.size(), 2);
    EXPECT_EQ(wordValue(adds.at(1), u"comment"_s), QString());
    EXPECT_EQ(wordValue(adds.at(1), u"source"_s), ValidityEngine::scriptSource());
    EXPECT_EQ(wordValue(adds.at(1), u"policy"_s), u"read,write,policy,test"_s);
    const QStringList schedulerAdd = sent(schedulerPath + u"/add"_s).value(0);
    EXPECT_EQ(wordValue(schedulerAdd, u"on-event"_s), onEvent);
    // The scheduler starts at startup, and unlike the script it keeps its comment.
    EXPECT_EQ(wordValue(schedulerAdd, u"start-time"_s), u"startup"_s);
    EXPECT_EQ(wordValue(schedulerAdd, u"comment"_s), u"Tavix Pro - continuous card validity"_s);

    const ValidityEngineStatus after = await(client().getValidityEngineStatus());
    EXPECT_TRUE(after.scriptPresent && after.scriptPolicySufficient && after.schedulerPresent &&
                after.schedulerEnabled && after.schedulerMatches);
    EXPECT_EQ(after.installedVersion, ValidityEngine::version);
}

TEST_F(ApiValidityEngineTest, SendsNoWriteToARouterThatAlreadyHasItRight) {
    // A policy list that is a superset of the required one, with sniff added, counts as
    // sufficient, so nothing is rewritten.
    installEngine(ValidityEngine::scriptSource(), u"read,write,policy,test,sniff"_s, false);
    await(client().ensureValidityEngine());
    EXPECT_TRUE(writes(sim).isEmpty());
}

TEST_F(ApiValidityEngineTest, RepairsAnOldScriptAndADisabledScheduler) {
    // The script source differs from the current one and the scheduler is disabled, so each is set
    // once: script first, then scheduler.
    installEngine(u"# tavix-validity v7\n:log info old"_s, u"read,write,policy,test"_s, true);
    await(client().ensureValidityEngine());
    const QList<QStringList> w = writes(sim);
    ASSERT_EQ(w.size(), 2);
    EXPECT_EQ(wordValue(w.at(0), u"source"_s), ValidityEngine::scriptSource());
    EXPECT_EQ(w.at(1).first(), schedulerPath + u"/set"_s);
    // The scheduler set also resends the interval and on-event, not only the enable flag.
    EXPECT_EQ(wordValue(w.at(1), u"disabled"_s), u"no"_s);
    EXPECT_EQ(wordValue(w.at(1), u"interval"_s), u"1m"_s);
    EXPECT_EQ(wordValue(w.at(1), u"on-event"_s), onEvent);
}

TEST_F(ApiValidityEngineTest, RefusalsBecomeAdviceWhileConnectionFailuresKeepTheirKind) {
    sim.script(scriptPath + u"/add"_s, Behaviour::trapWith(u"not enough permissions (9)"_s));
    const std::exception_ptr refused = failure(client().ensureValidityEngine());
    const MikroTikException *advice = asMikroTikException(refused);
    ASSERT_NE(advice, nullptr);
    // A permission trap becomes a 403 whose message lists the policies the engine needs.
    EXPECT_TRUE(advice->message().contains(u"read, write, policy, test"_s)) << advice->message().toStdString();
    EXPECT_EQ(advice->code(), 403);

    RouterOsApiConfig unreachable = config();
    // A connection refused on port 1 keeps its own exception type instead of being turned into
    // advice.
    unreachable.port = 1; // nothing listens there
    auto offline = makeClient(unreachable);
    const std::exception_ptr error = failure(offline->ensureValidityEngine());
    try {
        std::rethrow_exception(error);
    } catch (const RouterConnectException &) {
        SUCCEED();
    } catch (...) {
        ADD_FAILURE() << errorText(error).toStdString();
    }
}

TEST_F(ApiClientTest, PutsScriptsAndSchedulersAndLooksThemUp) {
    RouterScriptSpec script{u"greet"_s, u":log info hi"_s, u"read"_s, u"mine"_s};
    await(client().putScript(script));
    script.source = u":log info hello"_s;
    script.comment = u"changed"_s;
    await(client().putScript(script));
    // Duplicate names are asked for once, and a missing name is simply absent from the result.
    const QList<RouterScriptInfo> scripts = await(client().getScripts({u"greet"_s, u"greet"_s, u"none"_s}));
    ASSERT_EQ(scripts.size(), 1);
    EXPECT_EQ(scripts.first().source, u":log info hello"_s);
    // The second put updated the source but not the comment of the existing script.
    EXPECT_EQ(scripts.first().comment, u"mine"_s); // an existing script keeps its comment
    await(client().runScript(u"greet"_s));
    EXPECT_EQ(sent(scriptPath + u"/run"_s).size(), 1);
    expectRouterError(failure(client().runScript(u"none"_s)), u"السكربت \"none\" غير موجود على الراوتر"_s, 404);

    const RouterSchedulerSpec scheduler{u"tick"_s, u"greet"_s, u"5m"_s, u"read"_s, u"mine"_s};
    await(client().putScheduler(scheduler));
    await(client().setSchedulerDisabled(u"tick"_s, true));
    EXPECT_TRUE(await(client().listSchedulers()).first().disabled);
    // Putting an existing scheduler again clears its disabled flag.
    await(client().putScheduler(scheduler)); // enabled again
    const QList<RouterSchedulerInfo> found = await(client().getSchedulers({u"tick"_s}));
    ASSERT_EQ(found.size(), 1);
    EXPECT_FALSE(found.first().disabled);
    EXPECT_EQ(found.first().interval, u"5m"_s);
    expectRouterError(failure(client().setSchedulerDisabled(u"none"_s, false)),
                      u"المجدول \"none\" غير موجود على الراوتر"_s, 404);
    // An empty name list returns nothing.
    EXPECT_TRUE(await(client().getScripts({})).isEmpty());

    const qsizetype before = sim.received().size();
    await(client().removeScript(u"none"_s));
    await(client().removeScheduler(u"tick"_s));
    await(client().removeScript(u"greet"_s));
    EXPECT_TRUE(sim.menu(scriptPath).isEmpty());
    EXPECT_TRUE(sim.menu(schedulerPath).isEmpty());
    // Removing a missing script costs only its lookup, so three lookups plus two removals make
    // five sentences.
    EXPECT_EQ(sim.received().size() - before, 5); // three lookups and two removals
}

class ApiFilesTest : public ApiClientTest {
protected:
    // The size defaults to the UTF-8 byte count of the contents; an explicit size lets a row claim
    // more than it holds.
    void addFile(const QString &name, const QString &contents, const QString &size = QString()) {
        sim.addRow(u"/file"_s, {{u"name"_s, name},
                                {u"type"_s, u".txt file"_s},
                                {u"size"_s, size.isEmpty() ? QString::number(contents.toUtf8().size()) : size},
                                {u"contents"_s, contents}});
    }
    QStringList readOffsets() const {
        QStringList offsets;
        for (const QStringList &words : sent(u"/file/read"_s)) {
            offsets << wordValue(words, u"offset"_s);
        }
        return offsets;
    }
};

TEST_F(ApiFilesTest, ReadsALargeFileInChunksAndArabicTextIntact) {
    QString big;
    // The text is cut to exactly 70,000 ASCII characters, so it is also 70,000 bytes.
    while (big.size() < 70'000) {
        big += u"line of the router file\n"_s;
    }
    big.truncate(70'000);
    addFile(u"big.txt"_s, big);
    EXPECT_EQ(await(client().readTextFile(u"big.txt"_s)), big);
    // With 32,000-byte chunks, 70,000 bytes need reads at offsets 0, 32,000 and 64,000, the last
    // one returning 6,000 bytes.
    EXPECT_EQ(readOffsets(), (QStringList{u"0"_s, u"32000"_s, u"64000"_s}));
    EXPECT_EQ(wordValue(sent(u"/file/read"_s).first(), u"chunk-size"_s), u"32000"_s);

    // The multibyte Arabic text has to come back whole, even though chunk edges measured in bytes
    // may fall inside a character.
    const QString arabic = QString(u"بطاقات الإنترنت "_s).repeated(3000);
    addFile(u"ar.txt"_s, arabic);
    EXPECT_EQ(await(client().readTextFile(u"ar.txt"_s)), arabic);
}

TEST_F(ApiFilesTest, OlderRoutersReadTheListingInstead) {
    // Every read command is refused, which forces the listing fallback.
    sim.script(u"/file/read"_s, Behaviour::trapWith(u"no such command"_s, u"0"_s));
    addFile(u"small.txt"_s, u"صغير"_s);
    addFile(u"empty.txt"_s, QString(), u"0"_s);
    addFile(u"large.txt"_s, QString(), u"70000"_s);
    EXPECT_EQ(await(client().readTextFile(u"small.txt"_s)), u"صغير"_s);
    EXPECT_EQ(await(client().readTextFile(u"empty.txt"_s)), QString());
    expectRouterError(
        failure(client().readTextFile(u"large.txt"_s)),
        u"إصدار RouterOS هذا لا يسمح بقراءة الملفات الكبيرة عبر API — حدّث إلى 7.13+ أو نزّل الملف من Winbox (Files)"_s);
    expectRouterError(failure(client().readTextFile(u"ghost.txt"_s)), u"الملف \"ghost.txt\" غير موجود على الراوتر"_s,
                      404);
}

TEST_F(ApiFilesTest, ListsRemovesAndBacksUp) {
    addFile(u"a.txt"_s, u"x"_s);
    addFile(u"a.txt.bak"_s, u"y"_s);
    // A row with an empty name is not counted by listFiles.
    sim.addRow(u"/file"_s, {{u"name"_s, QString()}});
    EXPECT_EQ(await(client().listFiles()).size(), 2);
    await(client().removeFile(u"a.txt"_s));
    // A missing file sends no remove command.
    await(client().removeFile(u"ghost"_s));
    EXPECT_EQ(sent(u"/file/remove"_s).size(), 1);
    EXPECT_EQ(sim.menu(u"/file"_s).value(0).value(u"name"_s), u"a.txt.bak"_s);

    // Without a password: unencrypted, again without the parameter where the router does not know it.
    sim.script(u"/system/backup/save"_s,
               Behaviour::trapWith(u"unknown parameter dont-encrypt"_s).withWord(u"=dont-encrypt=yes"_s));
    await(client().saveSystemBackup(u"nightly"_s));
    const QList<QStringList> saves = sent(u"/system/backup/save"_s);
    ASSERT_EQ(saves.size(), 2);
    EXPECT_EQ(saves.at(1), (QStringList{u"/system/backup/save"_s, u"=name=nightly"_s}));
    await(client().saveSystemBackup(u"secret"_s, u"pw"_s));
    // With a password, the password word ends the sentence.
    EXPECT_EQ(sent(u"/system/backup/save"_s).at(2).last(), u"=password=pw"_s);

    // The earlier dont-encrypt trap is cleared first so that the disk-full trap is the one that
    // answers.
    sim.clearScripts();
    sim.script(u"/system/backup/save"_s, Behaviour::trapWith(u"not enough space"_s));
    expectRouterError(failure(client().saveSystemBackup(u"full"_s)), u"الراوتر: not enough space"_s, 400);
}

TEST_F(ApiClientTest, FiltersTheRouterLog) {
    for (const auto &message : {u"login ok"_s, u"hotspot user x logged in"_s, u"dhcp lease"_s, u"HOTSPOT y"_s}) {
        sim.addRow(u"/log"_s, {{u"time"_s, u"10:00:00"_s}, {u"topics"_s, u"system,info"_s}, {u"message"_s, message}});
    }
    // The filter matches messages regardless of case, so "hotspot user x logged in" and "HOTSPOT
    // y" pass, in log order, within the limit of ten.
    const QList<RouterLogEntry> entries = await(client().getLogs({u"hotspot"_s}, 10));
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.last().message, u"HOTSPOT y"_s);
}
