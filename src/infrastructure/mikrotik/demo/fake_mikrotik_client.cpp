/*
 * Implements the router client against an in-memory State, with no network. Each call first sleeps
 * for the latency on the injected clock, then reads or edits the state tables. Name-keyed tables
 * keep order lists, so listings come back in insertion order, and every table takes its ids from
 * one shared counter. Sample users are seeded on the first full listing, sessions are generated on
 * demand, and running a script that holds an /export with a file name stores an .rsc file. A fixed
 * seed makes the random figures repeat on every run.
 */
#include "infrastructure/mikrotik/demo/fake_mikrotik_client.h"

#include "infrastructure/mikrotik/client_rules.h"
#include "infrastructure/mikrotik/comment_markers.h"
#include "infrastructure/mikrotik/site_domains.h"
#include "infrastructure/mikrotik/validity_engine.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tavix::mikrotik::demo {

namespace {

const QString notFoundSuffix = u"\" غير موجود على الراوتر"_s;

// Builds the same 404 text shape as ClientRules::missingItem, but takes the noun as text.
MikroTikException missing(const QString &noun, const QString &name) {
    return MikroTikException(noun + u" \""_s + name + notFoundSuffix, 404);
}

constexpr qint64 gib = 1073741824;

} // namespace

// All mutable data of the client. Every method reaches it through m_state, which the client owns
// alone.
struct FakeMikroTikClient::State {
    // nextId prints this in upper-case hex, so the first id handed out is "*100".
    int nextId = 256;
    // Fixed seed 7, so CPU load, free memory and session byte growth follow the same sequence in
    // every run.
    std::mt19937 random{7};
    // Counts getSystemResource calls; it drives the load curve and the uptime minutes.
    int resourcePolls = 0;

    // Names in insertion order, with their records in users. admin and test1 start without
    // records, and recordOf creates them with profile "default" on first listing.
    QStringList userNames{u"admin"_s, u"test1"_s};
    QHash<QString, RouterHotspotUser> users;
    bool samplesSeeded = false;

    QStringList profiles{u"1GB-1D"_s, u"5GB-7D"_s, u"10GB-30D"_s, u"UNLIMITED-30D"_s};
    QHash<QString, HotspotProfileSpec> profileSpecs;
    // Profiles that have an on-login script, in order. getHotspotProfileInfos also lists any of
    // these that are not in profiles.
    QStringList onLoginOrder{u"UNLIMITED-30D"_s};
    QHash<QString, QString> onLogin{{u"UNLIMITED-30D"_s, u":put (\",rem,30d,,Enable,\")"_s}};

    QStringList pools{u"hs-pool-1"_s, u"dhcp_pool0"_s};
    QStringList scriptOrder;
    QHash<QString, RouterScriptInfo> scripts;
    QStringList schedulerOrder;
    QHash<QString, RouterSchedulerInfo> schedulers;
    QList<RouterLogEntry> log{
        {u"10:02:11"_s, u"script,info"_s, u"tavix-validity: expired 66051234"_s},
        {u"10:05:40"_s, u"hotspot,info,debug"_s, u"839210000 (10.5.50.20): logged in"_s},
        {u"10:07:03"_s, u"script,info"_s, u"tavix-data-guard: finished 55123321"_s},
    };
    // Empty until getActiveUsers fills four sessions. Disconnecting, dropping, a session refresh
    // or disabling users removes them, and a poll that finds the list empty generates all four
    // again.
    QList<ActiveHotspotUser> sessions;
    // Set by ensureValidityEngine, or by putScript under the engine's name; engineScheduler tracks
    // whether the engine's scheduler counts as enabled.
    std::optional<int> engineVersion;
    bool engineScheduler = false;

    QStringList fileOrder;
    QHash<QString, RouterFileInfo> files;
    // File bodies by name. The file size comes from their length, and readTextFile reads only from
    // here.
    QHash<QString, QString> contents;

    bool ttl = false;
    bool internetBlocked = false;
    QStringList blockedSites;
    QStringList blockedOrder;
    QHash<QString, BlockedDevice> blocked;
    // One hotspot server on profile hsprof1; setHotspotProfileHtmlDirectory matches servers by
    // this profile.
    QList<HotspotServerDir> servers{{u"hotspot1"_s, u"hsprof1"_s, false, u"hotspot"_s, QString()}};
    // Filled with fixed values by the first getRemoteAccess.
    std::optional<RemoteAccessStatus> remote;

    // Keeps the order of a name-keyed table.
    template <typename T> static void put(QStringList &order, QHash<QString, T> &table, const QString &name, T value) {
        // Only a new name is appended to order, so overwriting an entry keeps its position.
        if (!table.contains(name)) {
            order << name;
        }
        table.insert(name, std::move(value));
    }
    template <typename T> static void drop(QStringList &order, QHash<QString, T> &table, const QString &name) {
        // Removing a name that is absent changes nothing.
        order.removeAll(name);
        table.remove(name);
    }
};

const QString &FakeMikroTikClient::exportText() {
    // The text every simulated export writes into its .rsc file.
    static const QString text = u"# 2025-01-01 10:00:00 by RouterOS 7.15.3\n"
                                u"# model = RB952Ui-5ac2nD\n"
                                u"/interface bridge\n"
                                u"add name=bridge-hotspot\n"
                                u"/ip hotspot profile\n"
                                u"add name=hsprof1\n"
                                u"/system identity\n"
                                u"set name=Demo-Router\n"_s;
    return text;
}

// A null clock falls back to the system clock.
FakeMikroTikClient::FakeMikroTikClient(std::shared_ptr<AppClock> clock)
    : m_clock(clock ? std::move(clock) : AppClock::system())
    , m_state(std::make_unique<State>()) {}

FakeMikroTikClient::~FakeMikroTikClient() = default;

QCoro::Task<> FakeMikroTikClient::wait() {
    // Every operation awaits this first, so even one that changes nothing suspends for the latency
    // on the injected clock.
    co_await m_clock->sleep(latency);
}

QString FakeMikroTikClient::nextId() {
    // The counter only rises, so ids are never reused within one client: 256 gives "*100", then
    // 257 gives "*101".
    return u'*' + QString::number(m_state->nextId++, 16).toUpper();
}

qint64 FakeMikroTikClient::draw(qint64 below) {
    // Uniform over 0 to below - 1, so below must be at least 1.
    return std::uniform_int_distribution<qint64>(0, below - 1)(m_state->random);
}

// Creates a record with a fresh id and profile "default" for a name that has none, without adding
// the name to userNames.
RouterHotspotUser &FakeMikroTikClient::recordOf(const QString &name) {
    auto found = m_state->users.find(name);
    if (found == m_state->users.end()) {
        RouterHotspotUser user;
        user.id = nextId();
        user.name = name;
        user.profile = u"default"_s;
        found = m_state->users.insert(name, user);
    }
    return *found;
}

void FakeMikroTikClient::seedSamples() {
    State &s = *m_state;
    // Runs once per client, so later listings do not undo edits made to the sample users.
    if (s.samplesSeeded) {
        return;
    }
    s.samplesSeeded = true;
    const qint64 now = m_clock->now().toSecsSinceEpoch();
    auto add = [&](RouterHotspotUser user) {
        user.id = nextId();
        // A name is appended only when it is not listed yet, but the record is always replaced and
        // given a fresh id.
        if (!s.userNames.contains(user.name)) {
            s.userNames << user.name;
        }
        s.users.insert(user.name, user);
    };
    for (int i = 0; i < 4; ++i) {
        RouterHotspotUser user;
        // The four used cards 839210000, 839210731, 839211462 and 839212193, the same names that
        // the generated sessions log in with.
        user.name = u"8392"_s + QString::number(10000 + 731 * i);
        user.comment = u"DEMO sample "_s + QString::number(i + 1);
        const bool even = i % 2 == 0;
        user.profile = even ? u"5GB-7D"_s : u"1GB-1D"_s;
        user.limitUptime = even ? u"7d"_s : u"1d"_s;
        user.limitBytesTotal = even ? 5 * gib : gib;
        // i = 2 gives "3h26m".
        user.uptime = QString::number(i + 1) + u'h' + QString::number((13 * i) % 60) + u'm';
        user.bytesIn = 12000000LL * (i + 1);
        user.bytesOut = 48000000LL * (i + 1);
        add(user);
    }
    for (int j = 0; j < 3; ++j) {
        RouterHotspotUser user;
        // Three unused cards, 77102000, 77102017 and 77102034, with no uptime or traffic.
        user.name = u"7710"_s + QString::number(2000 + 17 * j);
        user.comment = u"DEMO unused"_s;
        user.profile = u"10GB-30D"_s;
        user.limitUptime = u"30d"_s;
        user.limitBytesTotal = 10 * gib;
        add(user);
    }
    auto continuous = [&](const QString &name, qint64 expiry, const QString &uptime, qint64 in, qint64 out,
                          bool disabled) {
        RouterHotspotUser user;
        user.name = name;
        // The comment carries 86400 seconds of validity and the given expiry in Unix seconds, in
        // the ZQV/ZQE marker form.
        user.comment = u"DEMO continuous ZQV=86400 ZQE="_s + QString::number(expiry);
        user.profile = u"1GB-1D"_s;
        user.limitBytesTotal = gib;
        user.uptime = uptime;
        user.bytesIn = in;
        user.bytesOut = out;
        user.disabled = disabled;
        add(user);
    };
    // One card expired an hour ago and is disabled; the other has 20 hours left.
    continuous(u"66051234"_s, now - 3600, u"5h2m"_s, 90000000, 400000000, true);
    continuous(u"66059876"_s, now + 72000, u"1h10m"_s, 20000000, 150000000, false);
    RouterHotspotUser quota;
    quota.name = u"55123321"_s;
    quota.comment = u"DEMO quota"_s;
    quota.profile = u"1GB-1D"_s;
    quota.limitUptime = u"1d"_s;
    quota.limitBytesTotal = gib;
    // In plus out totals 1,100,000,000 bytes, which is more than its limitBytesTotal.
    quota.uptime = u"9h"_s;
    quota.bytesIn = 200000000;
    quota.bytesOut = 900000000;
    add(quota);
    RouterHotspotUser off;
    off.name = u"44112233"_s;
    off.comment = u"DEMO disabled"_s;
    off.profile = u"UNLIMITED-30D"_s;
    off.uptime = u"2d3h"_s;
    off.bytesIn = 3221225472LL;
    off.bytesOut = 9663676416LL;
    off.disabled = true;
    add(off);
}

void FakeMikroTikClient::updateByIds(const QStringList &ids,
                                     const std::function<RouterHotspotUser(const RouterHotspotUser &)> &change) {
    // Each id is found by scanning userNames in order and comparing stored ids. The first unknown
    // id throws with status 400, after the ids before it have already been changed. change
    // receives the stored record, and its result replaces that record.
    State &s = *m_state;
    for (const QString &id : ids) {
        // The stored records in insertion order: the user-name set's order.
        std::optional<QString> name;
        for (const QString &candidate : std::as_const(s.userNames)) {
            const auto found = s.users.constFind(candidate);
            if (found != s.users.cend() && found->id == id) {
                name = candidate;
                break;
            }
        }
        if (!name) {
            throw MikroTikException(u"الراوتر: no such item ("_s + id + u')', 400);
        }
        s.users.insert(*name, change(s.users.value(*name)));
    }
}

void FakeMikroTikClient::storeFile(const QString &name, const QString &type, const QString &content) {
    State &s = *m_state;
    RouterFileInfo file;
    // Rewriting a file keeps its id. The size counts the QString characters of the content.
    file.id = s.files.contains(name) ? s.files.value(name).id : nextId();
    file.name = name;
    file.type = type;
    file.size = content.size();
    State::put(s.fileOrder, s.files, name, file);
    s.contents.insert(name, content);
}

void FakeMikroTikClient::simulateExport(const QString &source) {
    // Finds the first "/export ... file=name" on a single line. The name may be quoted, and the
    // backreference requires the same quote, or none, on both sides.
    static const QRegularExpression exportLine(uR"(/export\b[^\n]*\bfile=("?)([^"\s]+)\1)"_s);
    const QRegularExpressionMatch match = exportLine.match(source);
    if (!match.hasMatch()) {
        return;
    }
    QString name = match.captured(2);
    // "/export file=cfg" stores "cfg.rsc"; a name that already ends in ".rsc" is kept as it is.
    if (!name.endsWith(u".rsc"_s)) {
        name += u".rsc"_s;
    }
    storeFile(name, u"script"_s, exportText());
}

// ---- device and system ------------------------------------------------------------------------

QCoro::Task<> FakeMikroTikClient::ping() {
    co_await wait();
}

QCoro::Task<RouterResource> FakeMikroTikClient::getSystemResource() {
    co_await wait();
    // The load swings by 25 around 12 with the poll count, plus 0 to 5 at random, then is rounded
    // and held within 1 to 99. At t = 1, 12 + 25·sin(0.2) is about 16.97 before the random part.
    const int t = ++m_state->resourcePolls;
    const double load = 12 + 25 * std::sin(t / 5.0) + static_cast<double>(draw(6));
    RouterResource resource;
    resource.cpuLoad = std::clamp<qint64>(static_cast<qint64>(std::round(load)), 1, 99);
    resource.totalMemory = 268435456;
    // Free memory drops below its base by a random amount under 20,000,000 on each poll.
    resource.freeMemory = 173435456 - draw(20000000);
    // The minutes part cycles through 0 to 59 with the poll count.
    resource.uptime = u"3d14h"_s + QString::number(t % 60) + u'm';
    resource.version = u"7.15.3 (stable)"_s;
    resource.boardName = u"hAP ac²"_s;
    resource.totalHddSpace = 16777216;
    resource.freeHddSpace = 9000000;
    co_return resource;
}

QCoro::Task<QString> FakeMikroTikClient::getSystemIdentity() {
    co_await wait();
    co_return identity;
}

QCoro::Task<RouterClock> FakeMikroTikClient::getSystemClock() {
    co_await wait();
    const QDateTime local = m_clock->now().toLocalTime();
    // offsetFromUtc is in seconds: -12600 gives 210 minutes and the text "-03:30".
    const int offset = local.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    RouterClock clock;
    clock.date = local.toString(u"yyyy-MM-dd"_s);
    clock.time = local.toString(u"HH:mm:ss"_s);
    clock.gmtOffset = (offset >= 0 ? u"+"_s : u"-"_s) + QString::number(minutes / 60).rightJustified(2, u'0') +
                      u':' + QString::number(minutes % 60).rightJustified(2, u'0');
    // The zone name comes from the host system, while the date and time follow the injected clock
    // converted to local time.
    clock.timeZoneName = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    clock.ntpEnabled = true;
    co_return clock;
}

QCoro::Task<QString> FakeMikroTikClient::ensureNtp() {
    co_await wait();
    // Returns empty text and changes nothing; getSystemClock already reports NTP as enabled.
    co_return QString();
}

QCoro::Task<WanStatus> FakeMikroTikClient::wanStatus(QString) {
    co_await wait();
    co_return WanStatus{true, true, u"bound"_s, u"192.168.1.50/24"_s};
}

QCoro::Task<std::optional<QString>> FakeMikroTikClient::adminMacAddress() {
    co_await wait();
    co_return u"02:00:00:00:00:AA"_s;
}

QCoro::Task<> FakeMikroTikClient::rebootRouter() {
    co_await wait();
}

QCoro::Task<> FakeMikroTikClient::resetAndRun(QString) {
    co_await wait();
}

// ---- hotspot users ----------------------------------------------------------------------------

QCoro::Task<QList<RouterHotspotUser>> FakeMikroTikClient::listHotspotUsers(bool includePasswords) {
    co_await wait();
    // Seeding happens only here, so getHotspotUsernames and getHotspotUsersByNames see only admin
    // and test1 until the first full listing.
    seedSamples();
    QList<RouterHotspotUser> out;
    for (const QString &name : std::as_const(m_state->userNames)) {
        // recordOf may create a record for a listed name that lacks one, so listing can write
        // state too.
        RouterHotspotUser user = recordOf(name);
        // Only the returned copy loses its password; the stored record keeps it.
        if (!includePasswords) {
            user.password.clear();
        }
        out << user;
    }
    co_return out;
}

QCoro::Task<QSet<QString>> FakeMikroTikClient::getHotspotUsernames() {
    co_await wait();
    co_return QSet<QString>(m_state->userNames.cbegin(), m_state->userNames.cend());
}

QCoro::Task<QList<RouterHotspotUser>> FakeMikroTikClient::getHotspotUsersByNames(QStringList names) {
    co_await wait();
    QList<RouterHotspotUser> out;
    for (const QString &name : std::as_const(names)) {
        if (m_state->userNames.contains(name)) {
            RouterHotspotUser user = recordOf(name);
            // This lookup never returns passwords.
            user.password.clear();
            out << user;
        }
    }
    co_return out;
}

QCoro::Task<QStringList> FakeMikroTikClient::addHotspotUsers(QList<RouterHotspotUser> users) {
    co_await wait();
    QStringList names;
    for (const RouterHotspotUser &given : std::as_const(users)) {
        // Every given name is returned, including names skipped because they already exist.
        // Existing records are left as they are, not overwritten.
        names << given.name;
        if (m_state->userNames.contains(given.name)) {
            continue;
        }
        // Only the fields copied here come from the input; a new record's counters, uptime and
        // disabled flag keep their default values.
        RouterHotspotUser user;
        user.id = nextId();
        user.name = given.name;
        user.password = given.password;
        user.profile = given.profile;
        user.comment = given.comment;
        user.email = given.email;
        user.limitBytesTotal = given.limitBytesTotal;
        user.limitUptime = given.limitUptime;
        m_state->userNames << user.name;
        m_state->users.insert(user.name, user);
    }
    co_return names;
}

QCoro::Task<> FakeMikroTikClient::updateHotspotUser(QString id, HotspotUserUpdate update) {
    co_await wait();
    // The lambda captures update by reference, which holds because updateByIds calls it
    // synchronously. copyWith applies only the fields that the Changes set.
    updateByIds({id}, [&](const RouterHotspotUser &user) {
        RouterHotspotUser::Changes changes;
        changes.comment = update.comment;
        changes.email = update.email;
        changes.limitUptime = update.limitUptime;
        changes.limitBytesTotal = update.limitBytesTotal;
        changes.password = update.password;
        return user.copyWith(changes);
    });
}

QCoro::Task<RemoveUsersReport> FakeMikroTikClient::removeHotspotUsers(QStringList names) {
    co_await wait();
    RemoveUsersReport report;
    for (const QString &name : std::as_const(names)) {
        // removeAll reports how many were removed. A name repeated in the input that this call has
        // already removed is not reported as not found.
        if (m_state->userNames.removeAll(name) > 0) {
            m_state->users.remove(name);
            report.removed << name;
        } else if (!report.removed.contains(name)) {
            report.notFound << name;
        }
    }
    co_return report;
}

QCoro::Task<> FakeMikroTikClient::setHotspotUsersDisabled(QStringList ids, bool disabled) {
    co_await wait();
    updateByIds(ids, [&](const RouterHotspotUser &user) {
        // Disabling also removes every active session of that user; enabling leaves sessions
        // untouched.
        if (disabled) {
            m_state->sessions.removeIf([&](const ActiveHotspotUser &session) { return session.user == user.name; });
        }
        RouterHotspotUser::Changes changes;
        changes.disabled = disabled;
        return user.copyWith(changes);
    });
}

QCoro::Task<> FakeMikroTikClient::setHotspotUsersProfile(QStringList ids, QString profile) {
    co_await wait();
    updateByIds(ids, [&](const RouterHotspotUser &user) {
        RouterHotspotUser::Changes changes;
        changes.profile = profile;
        return user.copyWith(changes);
    });
}

QCoro::Task<> FakeMikroTikClient::resetHotspotUserCounters(QStringList ids) {
    co_await wait();
    updateByIds(ids, [](const RouterHotspotUser &user) {
        RouterHotspotUser::Changes changes;
        // Only uptime and byte counters are reset; limits, profile and comment stay.
        changes.uptime = u"0s"_s;
        changes.bytesIn = 0;
        changes.bytesOut = 0;
        return user.copyWith(changes);
    });
}

// ---- sessions ---------------------------------------------------------------------------------

QCoro::Task<QList<ActiveHotspotUser>> FakeMikroTikClient::getActiveUsers() {
    co_await wait();
    State &s = *m_state;
    // Sessions are generated only when the list is fully empty, so a single disconnect leaves
    // three until all are gone.
    if (s.sessions.isEmpty()) {
        const QStringList macs{u"A4:5E:60:11:22:33"_s, u"F0:9F:C2:AA:BB:01"_s, u"3C:71:BF:00:12:9A"_s,
                               u"DC:A6:32:7E:55:10"_s};
        for (int k = 1; k <= 4; ++k) {
            ActiveHotspotUser session;
            session.id = u'*' + QString::number(k);
            session.user = u"8392"_s + QString::number(10000 + 731 * (k - 1));
            session.address = u"10.5.50."_s + QString::number(19 + k);
            session.macAddress = macs.at(k - 1);
            session.uptime = QString::number(k) + u'h' + QString::number((13 * (k - 1)) % 60) + u'm';
            session.bytesIn = 12000000LL * k;
            session.bytesOut = 48000000LL * k;
            session.server = u"hotspot1"_s;
            session.loginBy = k == 1 ? u"mac-cookie"_s : u"http-chap"_s;
            session.idleTime = u"0s"_s;
            s.sessions << session;
        }
    }
    for (ActiveHotspotUser &session : s.sessions) {
        // Each poll adds less than 400,000 bytes in and 1,500,000 out, so the counters only grow.
        session.bytesIn += draw(400000);
        session.bytesOut += draw(1500000);
    }
    QList<ActiveHotspotUser> copy = s.sessions;
    co_return copy;
}

QCoro::Task<> FakeMikroTikClient::disconnectActive(QString sessionId) {
    co_await wait();
    m_state->sessions.removeIf([&](const ActiveHotspotUser &session) { return session.id == sessionId; });
}

QCoro::Task<> FakeMikroTikClient::dropAllActive() {
    co_await wait();
    m_state->sessions.clear();
}

QCoro::Task<int> FakeMikroTikClient::resetMacCookie(QString) {
    co_await wait();
    co_return 1;
}

QCoro::Task<RouterRefreshReport> FakeMikroTikClient::refreshRouter(bool sessions, bool connections, bool cookies,
                                                                   bool dns) {
    co_await wait();
    RouterRefreshReport report;
    // Cookie and connection counts are fixed figures. Only the session count reflects state, and
    // those sessions are cleared.
    report.cookies = cookies ? 128 : 0;
    if (sessions) {
        report.sessions = static_cast<int>(m_state->sessions.size());
        m_state->sessions.clear();
    }
    report.connections = connections ? 340 : 0;
    report.dnsFlushed = dns;
    co_return report;
}

// ---- profiles, servers, pools, leases ---------------------------------------------------------

QCoro::Task<QStringList> FakeMikroTikClient::getHotspotProfiles() {
    co_await wait();
    QStringList copy = m_state->profiles;
    co_return copy;
}

QCoro::Task<QList<HotspotProfileInfo>> FakeMikroTikClient::getHotspotProfileInfos() {
    // The latency is paid once, inside getHotspotProfiles.
    QStringList names = co_await getHotspotProfiles();
    // Profiles with an on-login script that are missing from profiles are appended after the
    // listed ones.
    for (const QString &name : std::as_const(m_state->onLoginOrder)) {
        if (!names.contains(name) && m_state->onLogin.contains(name)) {
            names << name;
        }
    }
    QList<HotspotProfileInfo> out;
    for (const QString &name : std::as_const(names)) {
        HotspotProfileInfo info;
        info.name = name;
        // Profiles without a stored spec, such as the initial four, leave every other field at its
        // default apart from sharedUsers 1.
        info.sharedUsers = 1;
        if (const auto spec = m_state->profileSpecs.constFind(name); spec != m_state->profileSpecs.cend()) {
            info.rateLimit = spec->rateLimit;
            info.sessionTimeout = spec->sessionTimeout;
            info.idleTimeout = spec->idleTimeout;
            info.keepaliveTimeout = spec->keepaliveTimeout;
            info.macCookieTimeout = spec->macCookieTimeout;
            info.addressPool = spec->addressPool.value_or(QString());
            info.sharedUsers = spec->sharedUsers;
            info.addMacCookie = spec->addMacCookie;
        }
        info.onLogin = m_state->onLogin.value(name);
        out << info;
    }
    co_return out;
}

QCoro::Task<> FakeMikroTikClient::addHotspotProfile(HotspotProfileSpec spec) {
    co_await wait();
    State &s = *m_state;
    // A duplicate name throws without a status, unlike the 400 of a rename clash in
    // updateHotspotProfile.
    if (s.profiles.contains(spec.name)) {
        throw MikroTikException(u"البروفايل "_s + spec.name + u" موجود مسبقاً"_s);
    }
    s.profiles << spec.name;
    s.profileSpecs.insert(spec.name, spec);
    // An absent or empty on-login script is not stored.
    if (spec.onLogin && !spec.onLogin->isEmpty()) {
        State::put(s.onLoginOrder, s.onLogin, spec.name, *spec.onLogin);
    }
}

QCoro::Task<> FakeMikroTikClient::updateHotspotProfile(QString currentName, HotspotProfileSpec spec) {
    co_await wait();
    State &s = *m_state;
    const qsizetype at = s.profiles.indexOf(currentName);
    if (at < 0) {
        throw missing(u"البروفايل"_s, currentName);
    }
    const QString given = spec.onLogin.value_or(QString());
    // onLoginOnly changes only the script and leaves the name and spec alone; an absent or empty
    // script removes it, other text sets it.
    if (spec.onLoginOnly) {
        if (given.isEmpty()) {
            State::drop(s.onLoginOrder, s.onLogin, currentName);
        } else {
            State::put(s.onLoginOrder, s.onLogin, currentName, given);
        }
        co_return;
    }
    // Renaming onto another existing profile is refused, while keeping the same name is allowed.
    if (spec.name != currentName && s.profiles.contains(spec.name)) {
        throw MikroTikException(u"البروفايل "_s + spec.name + u" موجود مسبقاً"_s, 400);
    }
    // The renamed profile keeps its position in the list. Users on the old name keep that profile
    // text.
    s.profiles[at] = spec.name;
    s.profileSpecs.remove(currentName);
    s.profileSpecs.insert(spec.name, spec);
    // An absent onLogin moves the old script to the new name, and an empty one removes it.
    const QString script = spec.onLogin ? given : s.onLogin.value(currentName);
    State::drop(s.onLoginOrder, s.onLogin, currentName);
    if (!script.isEmpty()) {
        State::put(s.onLoginOrder, s.onLogin, spec.name, script);
    }
}

QCoro::Task<> FakeMikroTikClient::removeHotspotProfile(QString name) {
    co_await wait();
    State &s = *m_state;
    if (!s.profiles.contains(name)) {
        throw missing(u"البروفايل"_s, name);
    }
    // Any user record still on this profile blocks removal with status 400, checked before
    // anything is removed.
    for (const RouterHotspotUser &user : std::as_const(s.users)) {
        if (user.profile == name) {
            throw MikroTikException(u"الراوتر: profile is in use"_s, 400);
        }
    }
    s.profiles.removeAll(name);
    s.profileSpecs.remove(name);
    State::drop(s.onLoginOrder, s.onLogin, name);
}

QCoro::Task<QList<HotspotServerDir>> FakeMikroTikClient::getHotspotServerDirs() {
    co_await wait();
    QList<HotspotServerDir> copy = m_state->servers;
    co_return copy;
}

QCoro::Task<> FakeMikroTikClient::setHotspotProfileHtmlDirectory(QString serverProfile, QString folder) {
    co_await wait();
    bool found = false;
    // Every server on that profile is updated; when none matches, the call throws 404.
    for (HotspotServerDir &server : m_state->servers) {
        if (server.profile == serverProfile) {
            server.htmlDirectory = folder;
            found = true;
        }
    }
    if (!found) {
        throw missing(u"بروفايل خادم الهوتسبوت"_s, serverProfile);
    }
}

QCoro::Task<QStringList> FakeMikroTikClient::getIpPools() {
    co_await wait();
    QStringList copy = m_state->pools;
    co_return copy;
}

QCoro::Task<QList<DhcpLease>> FakeMikroTikClient::getDhcpLeases() {
    co_await wait();
    co_return QList<DhcpLease>{{u"10.5.50.20"_s, u"A4:5E:60:11:22:33"_s, u"Galaxy-A54"_s},
                               {u"10.5.50.21"_s, u"F0:9F:C2:AA:BB:01"_s, u"iPhone"_s},
                               {u"10.5.50.22"_s, u"3C:71:BF:00:12:9A"_s, u"DESKTOP-7K2"_s},
                               {u"10.5.50.23"_s, u"DC:A6:32:7E:55:10"_s, u"android-tv"_s}};
}

// ---- files and backups ------------------------------------------------------------------------

QCoro::Task<QList<RouterFileInfo>> FakeMikroTikClient::listFiles() {
    co_await wait();
    QList<RouterFileInfo> out;
    for (const QString &name : std::as_const(m_state->fileOrder)) {
        out << m_state->files.value(name);
    }
    co_return out;
}

QCoro::Task<QString> FakeMikroTikClient::readTextFile(QString name, qint64 maxBytes) {
    co_await wait();
    if (!m_state->contents.contains(name)) {
        throw missing(u"الملف"_s, name);
    }
    QString content = m_state->contents.value(name);
    // maxBytes is compared with the character count of the stored text.
    if (content.size() > maxBytes) {
        throw MikroTikException(u"الملف أكبر من المسموح"_s);
    }
    co_return content;
}

QCoro::Task<> FakeMikroTikClient::removeFile(QString name) {
    co_await wait();
    // Removing an absent file changes nothing.
    State::drop(m_state->fileOrder, m_state->files, name);
    m_state->contents.remove(name);
}

QCoro::Task<> FakeMikroTikClient::saveSystemBackup(QString name, QString password) {
    co_await wait();
    if (!name.endsWith(u".backup"_s)) {
        name += u".backup"_s;
    }
    // Only the content shows whether a password was given; the password itself is not kept.
    storeFile(name, u"backup"_s, password.isEmpty() ? u"BINARY-BACKUP"_s : u"BINARY-BACKUP-ENC"_s);
}

// ---- scripts, schedulers, validity engine, logs -----------------------------------------------

QCoro::Task<QList<RouterScriptInfo>> FakeMikroTikClient::getScripts(QStringList names) {
    co_await wait();
    QList<RouterScriptInfo> out;
    for (const QString &name : std::as_const(names)) {
        if (m_state->scripts.contains(name)) {
            out << m_state->scripts.value(name);
        }
    }
    co_return out;
}

QCoro::Task<> FakeMikroTikClient::putScript(RouterScriptSpec spec) {
    co_await wait();
    State &s = *m_state;
    const auto existing = s.scripts.constFind(spec.name);
    RouterScriptInfo script;
    // An existing script keeps its id and its comment, so the spec's comment applies only when the
    // script is created.
    script.id = existing != s.scripts.cend() ? existing->id : nextId();
    script.name = spec.name;
    script.source = spec.source;
    script.policy = spec.policy;
    script.comment = existing != s.scripts.cend() ? existing->comment : spec.comment;
    State::put(s.scriptOrder, s.scripts, spec.name, script);
    // Writing the engine's script records the version parsed from its source, which
    // getValidityEngineStatus then reports.
    if (spec.name == ValidityEngine::name) {
        s.engineVersion = ValidityEngine::parseVersion(spec.source);
    }
}

QCoro::Task<> FakeMikroTikClient::removeScript(QString name) {
    co_await wait();
    State::drop(m_state->scriptOrder, m_state->scripts, name);
    if (name == ValidityEngine::name) {
        m_state->engineVersion.reset();
    }
}

QCoro::Task<> FakeMikroTikClient::runScript(QString name) {
    co_await wait();
    if (!m_state->scripts.contains(name)) {
        throw missing(u"السكربت"_s, name);
    }
    // The log time is hour:minute without padding, so 09:05 is written "9:5".
    simulateExport(m_state->scripts.value(name).source);
    const QTime now = m_clock->now().toLocalTime().time();
    m_state->log << RouterLogEntry{QString::number(now.hour()) + u':' + QString::number(now.minute()),
                                   u"script,info"_s, name + u": run"_s};
}

QCoro::Task<QList<RouterSchedulerInfo>> FakeMikroTikClient::getSchedulers(QStringList names) {
    co_await wait();
    QList<RouterSchedulerInfo> out;
    for (const QString &name : std::as_const(names)) {
        if (m_state->schedulers.contains(name)) {
            out << m_state->schedulers.value(name);
        }
    }
    co_return out;
}

QCoro::Task<QList<RouterSchedulerInfo>> FakeMikroTikClient::listSchedulers() {
    co_await wait();
    QList<RouterSchedulerInfo> out;
    for (const QString &name : std::as_const(m_state->schedulerOrder)) {
        out << m_state->schedulers.value(name);
    }
    co_return out;
}

QCoro::Task<> FakeMikroTikClient::putScheduler(RouterSchedulerSpec spec) {
    co_await wait();
    State &s = *m_state;
    RouterSchedulerInfo scheduler;
    scheduler.id = s.schedulers.contains(spec.name) ? s.schedulers.value(spec.name).id : nextId();
    scheduler.name = spec.name;
    scheduler.onEvent = spec.onEvent;
    scheduler.interval = spec.interval;
    // The policy is always ValidityEngine::policy, whatever the scheduler's name.
    scheduler.policy = ValidityEngine::policy;
    State::put(s.schedulerOrder, s.schedulers, spec.name, scheduler);
    if (spec.name == ValidityEngine::name) {
        s.engineScheduler = true;
    }
}

QCoro::Task<> FakeMikroTikClient::removeScheduler(QString name) {
    co_await wait();
    State::drop(m_state->schedulerOrder, m_state->schedulers, name);
    if (name == ValidityEngine::name) {
        m_state->engineScheduler = false;
    }
}

QCoro::Task<> FakeMikroTikClient::setSchedulerDisabled(QString name, bool disabled) {
    co_await wait();
    State &s = *m_state;
    if (!s.schedulers.contains(name)) {
        throw missing(u"المجدول"_s, name);
    }
    // For the engine's scheduler, the status flag follows the disabled state.
    s.schedulers[name].disabled = disabled;
    if (name == ValidityEngine::name) {
        s.engineScheduler = !disabled;
    }
}

QCoro::Task<> FakeMikroTikClient::ensureValidityEngine() {
    co_await wait();
    State &s = *m_state;
    // Installs script and scheduler in one step and keeps any existing ids. The scheduler runs the
    // engine script by name.
    s.engineVersion = ValidityEngine::version;
    s.engineScheduler = true;
    RouterScriptInfo script;
    script.id = s.scripts.contains(ValidityEngine::name) ? s.scripts.value(ValidityEngine::name).id : nextId();
    script.name = ValidityEngine::name;
    script.source = ValidityEngine::scriptSource();
    script.policy = ValidityEngine::policy;
    State::put(s.scriptOrder, s.scripts, ValidityEngine::name, script);
    RouterSchedulerInfo scheduler;
    scheduler.id =
        s.schedulers.contains(ValidityEngine::name) ? s.schedulers.value(ValidityEngine::name).id : nextId();
    scheduler.name = ValidityEngine::name;
    scheduler.onEvent = u"/system script run "_s + ValidityEngine::name;
    scheduler.interval = ValidityEngine::interval;
    scheduler.policy = ValidityEngine::policy;
    State::put(s.schedulerOrder, s.schedulers, ValidityEngine::name, scheduler);
}

QCoro::Task<ValidityEngineStatus> FakeMikroTikClient::getValidityEngineStatus() {
    co_await wait();
    ValidityEngineStatus status;
    status.requiredVersion = ValidityEngine::version;
    // Presence is judged by engineVersion alone. When it is set, every check reports true except
    // schedulerEnabled, which follows engineScheduler.
    if (m_state->engineVersion) {
        status.scriptPresent = true;
        status.installedVersion = m_state->engineVersion;
        status.scriptPolicySufficient = true;
        status.schedulerPresent = true;
        status.schedulerEnabled = m_state->engineScheduler;
        status.schedulerMatches = true;
    }
    co_return status;
}

QCoro::Task<QList<RouterLogEntry>> FakeMikroTikClient::getLogs(QStringList keywords, int limit) {
    co_await wait();
    co_return RouterLogEntry::filter(m_state->log, keywords, limit);
}

// ---- blocking ---------------------------------------------------------------------------------

QCoro::Task<> FakeMikroTikClient::blockDevice(QString macAddress, QString comment) {
    co_await wait();
    // Same normalization as ClientRules::blockedMac. Blocking a MAC again replaces its comment and
    // keeps its place.
    const QString mac = macAddress.trimmed().toUpper();
    if (mac.isEmpty()) {
        throw MikroTikException(ClientRules::emptyMacText);
    }
    const BlockedDevice device{mac, RuleMarkers::macBlockComment(comment)};
    State::put(m_state->blockedOrder, m_state->blocked, mac, device);
}

QCoro::Task<> FakeMikroTikClient::unblockDevice(QString macAddress) {
    co_await wait();
    // Normalized the same way, so the case and spaces of the given MAC make no difference.
    State::drop(m_state->blockedOrder, m_state->blocked, macAddress.trimmed().toUpper());
}

QCoro::Task<QList<BlockedDevice>> FakeMikroTikClient::listBlockedDevices() {
    co_await wait();
    QList<BlockedDevice> out;
    for (const QString &mac : std::as_const(m_state->blockedOrder)) {
        out << m_state->blocked.value(mac);
    }
    co_return out;
}

QCoro::Task<> FakeMikroTikClient::blockSite(QString site) {
    co_await wait();
    const QString domain = normalizeDomain(site);
    // Sites are stored after normalizeDomain, so blocking, unblocking and the duplicate check all
    // compare normalized forms.
    if (!m_state->blockedSites.contains(domain)) {
        m_state->blockedSites << domain;
    }
}

QCoro::Task<> FakeMikroTikClient::unblockSite(QString site) {
    co_await wait();
    m_state->blockedSites.removeAll(normalizeDomain(site));
}

QCoro::Task<QStringList> FakeMikroTikClient::listBlockedSites() {
    co_await wait();
    QStringList sorted = m_state->blockedSites;
    // Only the returned copy is sorted; the stored list stays in insertion order.
    std::sort(sorted.begin(), sorted.end());
    co_return sorted;
}

QCoro::Task<> FakeMikroTikClient::setInternetBlocked(bool blocked) {
    co_await wait();
    m_state->internetBlocked = blocked;
}

QCoro::Task<bool> FakeMikroTikClient::internetBlocked() {
    co_await wait();
    co_return m_state->internetBlocked;
}

QCoro::Task<TtlRuleStatus> FakeMikroTikClient::getTtlRuleStatus() {
    co_await wait();
    // The rule is always reported present with a fixed id; only the enabled flag comes from state.
    co_return TtlRuleStatus{true, m_state->ttl, u"*A"_s, {}};
}

QCoro::Task<TtlRuleStatus> FakeMikroTikClient::setTtlRule(bool enabled) {
    co_await wait();
    m_state->ttl = enabled;
    co_return co_await getTtlRuleStatus();
}

// ---- remote access and commands ---------------------------------------------------------------

QCoro::Task<RemoteAccessStatus> FakeMikroTikClient::getRemoteAccess() {
    co_await wait();
    // Filled once, so later calls return the same values.
    if (!m_state->remote) {
        RemoteAccessStatus status;
        status.version = u"7.15.3"_s;
        status.architecture = u"arm"_s;
        status.publicAddress = u"198.51.100.27"_s;
        status.routerAddresses = {u"10.10.10.1"_s};
        status.apiSslPort = 8729;
        m_state->remote = status;
    }
    RemoteAccessStatus copy = *m_state->remote;
    co_return copy;
}

// Reports the current status with a fixed API user and password, and changes no state.
QCoro::Task<RemoteAccessSetup> FakeMikroTikClient::enableRemoteAccess(bool, QString) {
    RemoteAccessSetup setup;
    setup.status = co_await getRemoteAccess();
    setup.apiUser = u"tavix-api"_s;
    setup.password = u"demo-password"_s;
    setup.done = {u"وضع تجريبي"_s};
    co_return setup;
}

QCoro::Task<QList<TextRow>> FakeMikroTikClient::runCommandPath(QString path, std::optional<TextRow> params) {
    co_await wait();
    QString trimmed = path.trimmed();
    // Unlike ClientRules::commandPath, the slash check runs before trailing slashes are removed,
    // so "/" alone is accepted and echoed back as an empty command.
    if (trimmed.isEmpty() || !trimmed.startsWith(u'/')) {
        throw MikroTikException(u"أدخل أمراً يبدأ بشرطة مائلة، مثل /system/resource/print"_s);
    }
    static const QRegularExpression trailingSlashes(u"/+$"_s);
    trimmed.remove(trailingSlashes);
    QString base = trimmed;
    // A trailing /print or /getall is dropped to find the menu, so "/system/resource/print" and
    // "/system/resource" give the same answer.
    if (base.endsWith(u"/print"_s)) {
        base.chop(6);
    } else if (base.endsWith(u"/getall"_s)) {
        base.chop(7);
    }
    auto yes = [](bool b) { return b ? u"true"_s : u"false"_s; };
    if (base == u"/system/resource"_s) {
        // Known menus reuse the client's own getters, so their rows match what the rest of the
        // client returns, and this counts as one more resource poll.
        const RouterResource r = co_await getSystemResource();
        co_return QList<TextRow>{{{u"uptime"_s, r.uptime},
                                  {u"version"_s, r.version},
                                  {u"board-name"_s, r.boardName},
                                  {u"cpu-load"_s, QString::number(r.cpuLoad)},
                                  {u"free-memory"_s, QString::number(r.freeMemory)},
                                  {u"total-memory"_s, QString::number(r.totalMemory)},
                                  {u"architecture-name"_s, u"arm"_s}}};
    }
    if (base == u"/system/identity"_s) {
        co_return QList<TextRow>{{{u"name"_s, identity}}};
    }
    if (base == u"/system/clock"_s) {
        const RouterClock c = co_await getSystemClock();
        co_return QList<TextRow>{{{u"date"_s, c.date},
                                  {u"time"_s, c.time},
                                  {u"gmt-offset"_s, c.gmtOffset},
                                  {u"time-zone-name"_s, c.timeZoneName},
                                  {u"ntp-enabled"_s, yes(c.ntpEnabled.value_or(false))}}};
    }
    if (base == u"/ip/address"_s) {
        co_return QList<TextRow>{{{u".id"_s, u"*1"_s},
                                  {u"address"_s, u"10.10.10.1/24"_s},
                                  {u"network"_s, u"10.10.10.0"_s},
                                  {u"interface"_s, u"bridge-hotspot"_s},
                                  {u"disabled"_s, u"false"_s}},
                                 {{u".id"_s, u"*2"_s},
                                  {u"address"_s, u"192.168.1.50/24"_s},
                                  {u"network"_s, u"192.168.1.0"_s},
                                  {u"interface"_s, u"ether1"_s},
                                  {u"disabled"_s, u"false"_s}}};
    }
    if (base == u"/interface"_s) {
        QList<TextRow> rows;
        const QList<std::pair<QString, QString>> interfaces{
            {u"ether1"_s, u"ether"_s}, {u"bridge-hotspot"_s, u"bridge"_s}, {u"wlan1"_s, u"wlan"_s}};
        for (int i = 0; i < interfaces.size(); ++i) {
            rows << TextRow{{u".id"_s, u'*' + QString::number(i + 1)},
                            {u"name"_s, interfaces.at(i).first},
                            {u"type"_s, interfaces.at(i).second},
                            {u"running"_s, u"true"_s},
                            {u"disabled"_s, u"false"_s}};
        }
        co_return rows;
    }
    if (base == u"/ip/hotspot/user"_s) {
        // Listing without passwords keeps them out of command rows.
        const QList<RouterHotspotUser> users = co_await listHotspotUsers(false);
        QList<TextRow> rows;
        for (const RouterHotspotUser &user : users) {
            rows << TextRow{{u".id"_s, user.id.value_or(QString())},
                            {u"name"_s, user.name},
                            {u"profile"_s, user.profile},
                            {u"comment"_s, user.comment},
                            {u"disabled"_s, yes(user.disabled)}};
        }
        co_return rows;
    }
    if (base == u"/ip/hotspot/active"_s) {
        const QList<ActiveHotspotUser> sessions = co_await getActiveUsers();
        QList<TextRow> rows;
        for (const ActiveHotspotUser &session : sessions) {
            rows << TextRow{{u".id"_s, session.id},
                            {u"user"_s, session.user},
                            {u"address"_s, session.address},
                            {u"mac-address"_s, session.macAddress},
                            {u"uptime"_s, session.uptime}};
        }
        co_return rows;
    }
    // Any other path is echoed back with its parameters as "key: value" pairs, and no state
    // changes.
    QStringList pairs;
    if (params) {
        for (auto it = params->cbegin(); it != params->cend(); ++it) {
            pairs << it.key() + u": "_s + it.value();
        }
    }
    co_return QList<TextRow>{{{u"message"_s, u"وضع تجريبي: نُفّذ "_s + trimmed},
                              {u"params"_s, u'{' + pairs.join(u", "_s) + u'}'}}};
}

} // namespace tavix::mikrotik::demo
