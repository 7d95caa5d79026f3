#include "infrastructure/mikrotik/support/in_memory_mikrotik_client.h"

#include "infrastructure/mikrotik/client_rules.h"
#include "infrastructure/mikrotik/site_domains.h"

#include <QCoro/QCoroTimer>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace tavix::mikrotik::test {

namespace {

RouterRow profileRow(const HotspotProfileInfo &p) {
    RouterRow row{{u"name"_s, p.name},
                  {u"on-login"_s, p.onLogin},
                  {u"rate-limit"_s, p.rateLimit},
                  {u"shared-users"_s, p.sharedUsers ? QString::number(*p.sharedUsers) : u"unlimited"_s},
                  {u"session-timeout"_s, p.sessionTimeout},
                  {u"idle-timeout"_s, p.idleTimeout},
                  {u"keepalive-timeout"_s, p.keepaliveTimeout},
                  {u"mac-cookie-timeout"_s, p.macCookieTimeout},
                  {u"address-pool"_s, p.addressPool},
                  {u"default"_s, p.isDefault ? u"true"_s : u"false"_s}};
    if (p.addMacCookie) {
        row.insert(u"add-mac-cookie"_s, *p.addMacCookie ? u"yes"_s : u"no"_s);
    }
    return row;
}

HotspotProfileInfo applyFields(RouterRow row, const RouterFields &fields) {
    for (const auto &[key, value] : fields) {
        row.insert(key, value);
    }
    return HotspotProfileInfo::fromRow(row);
}

// QCoro moves from a member given to co_return; the router keeps its state only through a copy.
template <typename T> T copyOf(const T &value) {
    return value;
}

QSet<QString> toSet(const QStringList &names) {
    return QSet<QString>(names.cbegin(), names.cend());
}

} // namespace

InMemoryMikroTikClient::InMemoryMikroTikClient() {
    state.resource.version = u"7.14.3 (stable)"_s;
    state.resource.boardName = u"hAP ac2"_s;
    state.resource.totalMemory = 128 * 1024 * 1024;
    state.resource.freeMemory = 64 * 1024 * 1024;
    state.clock.date = u"2025-01-02"_s;
    state.clock.time = u"10:00:00"_s;
    state.clock.gmtOffset = u"+03:00"_s;
    state.clock.ntpEnabled = false;
}

int InMemoryMikroTikClient::count(const QString &operation) const {
    return static_cast<int>(std::count_if(calls.cbegin(), calls.cend(),
                                          [&](const RouterCall &c) { return c.operation == operation; }));
}

QStringList InMemoryMikroTikClient::operations() const {
    QStringList out;
    for (const auto &c : calls) {
        out << c.operation;
    }
    return out;
}

void InMemoryMikroTikClient::failNext(const QString &operation, std::exception_ptr error, int times) {
    m_failures.append({operation, std::move(error), times});
}

void InMemoryMikroTikClient::failAfter(const QString &operation, int skip, std::exception_ptr error, int times) {
    m_failures.append({operation, std::move(error), times, skip});
}

void InMemoryMikroTikClient::close() {
    m_closed = true;
    ++m_closeCount;
}

QCoro::Task<> InMemoryMikroTikClient::request(QString operation, QStringList args, bool write) {
    if (m_closed && !m_worksAfterClose) {
        throw ClientRules::closed();
    }
    calls.append({operation, args, write});
    ++m_inFlight;
    m_maxInFlight = std::max(m_maxInFlight, m_inFlight);
    if (m_latency.count() > 0) {
        co_await QCoro::sleepFor(m_latency);
    }
    --m_inFlight;
    for (qsizetype i = 0; i < m_failures.size(); ++i) {
        Failure &failure = m_failures[i];
        if (failure.operation == operation || failure.operation == u"*"_s) {
            if (failure.skip > 0) {
                --failure.skip;
                continue;
            }
            const std::exception_ptr error = failure.error;
            if (--failure.times <= 0) {
                m_failures.removeAt(i);
            }
            std::rethrow_exception(error);
        }
    }
}

QString InMemoryMikroTikClient::nextId() {
    return u'*' + QString::number(m_nextId++, 16).toUpper();
}

template <typename List, typename Match> auto *findIn(List &list, Match match) {
    const auto found = std::find_if(list.begin(), list.end(), match);
    return found == list.end() ? nullptr : &*found;
}

RouterHotspotUser *InMemoryMikroTikClient::userById(const QString &id) {
    return findIn(state.users, [&](const RouterHotspotUser &u) { return u.id == id; });
}

RouterScriptInfo *InMemoryMikroTikClient::script(const QString &name) {
    return findIn(state.scripts, [&](const RouterScriptInfo &s) { return s.name == name; });
}

RouterSchedulerInfo *InMemoryMikroTikClient::scheduler(const QString &name) {
    return findIn(state.schedulers, [&](const RouterSchedulerInfo &s) { return s.name == name; });
}

HotspotProfileInfo *InMemoryMikroTikClient::profile(const QString &name) {
    return findIn(state.profiles, [&](const HotspotProfileInfo &p) { return p.name == name; });
}

QCoro::Task<> InMemoryMikroTikClient::ping() {
    co_await request(u"ping"_s);
}

QCoro::Task<RouterResource> InMemoryMikroTikClient::getSystemResource() {
    co_await request(u"getSystemResource"_s);
    co_return copyOf(state.resource);
}

QCoro::Task<QString> InMemoryMikroTikClient::getSystemIdentity() {
    co_await request(u"getSystemIdentity"_s);
    co_return copyOf(state.identity);
}

QCoro::Task<RouterClock> InMemoryMikroTikClient::getSystemClock() {
    co_await request(u"getSystemClock"_s);
    co_return copyOf(state.clock);
}

QCoro::Task<QString> InMemoryMikroTikClient::ensureNtp() {
    co_await request(u"ensureNtp"_s, {}, true);
    if (state.clock.ntpEnabled.value_or(false)) {
        co_return QString();
    }
    state.clock.ntpEnabled = true;
    co_return ClientRules::ntpEnabledReport(state.ntpServers);
}

QCoro::Task<> InMemoryMikroTikClient::rebootRouter() {
    co_await request(u"rebootRouter"_s, {}, true);
    ++state.reboots;
}

QCoro::Task<> InMemoryMikroTikClient::resetAndRun(QString fileName) {
    const QStringList requestArgs{fileName};
    co_await request(u"resetAndRun"_s, requestArgs, true);
    state.resetRunsFile = fileName;
}

QCoro::Task<QList<TextRow>> InMemoryMikroTikClient::runCommandPath(QString path,
                                                                   std::optional<TextRow> params) {
    const QString command = ClientRules::commandPath(path);
    const QStringList requestArgs{command};
    co_await request(u"runCommandPath"_s, requestArgs, true);
    if (state.commandHandler) {
        co_return state.commandHandler(command, params.value_or(TextRow()));
    }
    co_return QList<TextRow>();
}

QCoro::Task<QList<RouterHotspotUser>> InMemoryMikroTikClient::listHotspotUsers(bool includePasswords) {
    const QStringList requestArgs{includePasswords ? u"passwords"_s : QString()};
    co_await request(u"listHotspotUsers"_s, requestArgs);
    QList<RouterHotspotUser> out;
    for (RouterHotspotUser user : state.users) {
        if (user.name.isEmpty()) {
            continue;
        }
        if (!includePasswords) {
            user.password.clear();
        }
        out << user;
    }
    co_return out;
}

QCoro::Task<QSet<QString>> InMemoryMikroTikClient::getHotspotUsernames() {
    co_await request(u"getHotspotUsernames"_s);
    QSet<QString> names;
    for (const auto &user : state.users) {
        names.insert(user.name);
    }
    co_return names;
}

QCoro::Task<QList<RouterHotspotUser>> InMemoryMikroTikClient::getHotspotUsersByNames(QStringList names) {
    const QSet<QString> wanted = toSet(names);
    if (wanted.isEmpty()) {
        co_return QList<RouterHotspotUser>();
    }
    co_await request(u"getHotspotUsersByNames"_s, names);
    QList<RouterHotspotUser> out;
    for (const auto &user : state.users) {
        if (wanted.contains(user.name)) {
            RouterHotspotUser slim;
            slim.id = user.id;
            slim.name = user.name;
            slim.profile = user.profile;
            slim.comment = user.comment;
            slim.email = user.email;
            slim.disabled = user.disabled;
            out << slim;
        }
    }
    co_return out;
}

QCoro::Task<QStringList> InMemoryMikroTikClient::addHotspotUsers(QList<RouterHotspotUser> users) {
    QStringList added;
    for (const RouterHotspotUser &user : users) {
        std::exception_ptr failure;
        try {
            const QStringList requestArgs{user.name};
            co_await request(u"addHotspotUser"_s, requestArgs, true);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            throw PartialAddException(added, failure);
        }
        const bool exists = std::any_of(state.users.cbegin(), state.users.cend(),
                                        [&](const RouterHotspotUser &u) { return u.name == user.name; });
        if (!exists) {
            RouterHotspotUser stored = user;
            stored.id = nextId();
            state.users << stored;
        }
        added << user.name;
    }
    co_return added;
}

QCoro::Task<> InMemoryMikroTikClient::updateHotspotUser(QString id, HotspotUserUpdate update) {
    if (update.isEmpty()) {
        co_return;
    }
    const QStringList requestArgs{id};
    co_await request(u"updateHotspotUser"_s, requestArgs, true);
    RouterHotspotUser *user = userById(id);
    if (!user) {
        throw MikroTikException(u"المستخدم غير موجود على الراوتر"_s, 404, u"no such item"_s);
    }
    RouterHotspotUser::Changes changes;
    changes.limitUptime = update.limitUptime;
    changes.comment = update.comment;
    changes.limitBytesTotal = update.limitBytesTotal;
    changes.password = update.password;
    changes.email = update.email;
    *user = user->copyWith(changes);
}

QCoro::Task<RemoveUsersReport> InMemoryMikroTikClient::removeHotspotUsers(QStringList names) {
    RemoveUsersReport report;
    const QStringList unique = ClientRules::uniqueIds(names);
    if (unique.isEmpty()) {
        co_return report;
    }
    co_await request(u"removeHotspotUsersLookup"_s, unique);
    QStringList present;
    for (const QString &name : unique) {
        const bool exists = std::any_of(state.users.cbegin(), state.users.cend(),
                                        [&](const RouterHotspotUser &u) { return u.name == name; });
        (exists ? present : report.notFound) << name;
    }
    for (const QStringList &chunk : ClientRules::chunks(present, 50)) {
        try {
            co_await request(u"removeHotspotUsersChunk"_s, chunk, true);
        } catch (const MikroTikException &e) {
            report.failed << chunk;
            if (!report.firstError) {
                report.firstError = std::make_shared<MikroTikException>(e);
            }
            continue;
        }
        state.users.removeIf([&](const RouterHotspotUser &u) { return chunk.contains(u.name); });
        report.removed << chunk;
    }
    co_return report;
}

QCoro::Task<> InMemoryMikroTikClient::setHotspotUsersDisabled(QStringList ids, bool disabled) {
    for (const QStringList &chunk : ClientRules::chunks(ClientRules::uniqueIds(ids), 100)) {
        co_await request(u"setHotspotUsersDisabled"_s, chunk, true);
        for (const QString &id : chunk) {
            if (auto *user = userById(id)) {
                user->disabled = disabled;
            }
        }
    }
}

QCoro::Task<> InMemoryMikroTikClient::setHotspotUsersProfile(QStringList ids, QString profileName) {
    for (const QStringList &chunk : ClientRules::chunks(ClientRules::uniqueIds(ids), 100)) {
        co_await request(u"setHotspotUsersProfile"_s, chunk, true);
        for (const QString &id : chunk) {
            if (auto *user = userById(id)) {
                user->profile = profileName;
            }
        }
    }
}

QCoro::Task<> InMemoryMikroTikClient::resetHotspotUserCounters(QStringList ids) {
    for (const QStringList &chunk : ClientRules::chunks(ClientRules::uniqueIds(ids), 100)) {
        co_await request(u"resetHotspotUserCounters"_s, chunk, true);
        for (const QString &id : chunk) {
            if (auto *user = userById(id)) {
                user->uptime = u"0s"_s;
                user->bytesIn = 0;
                user->bytesOut = 0;
            }
        }
    }
}

QCoro::Task<QList<ActiveHotspotUser>> InMemoryMikroTikClient::getActiveUsers() {
    co_await request(u"getActiveUsers"_s);
    co_return copyOf(state.active);
}

QCoro::Task<> InMemoryMikroTikClient::disconnectActive(QString sessionId) {
    const QStringList requestArgs{sessionId};
    co_await request(u"disconnectActive"_s, requestArgs, true);
    state.active.removeIf([&](const ActiveHotspotUser &a) { return a.id == sessionId; });
}

QCoro::Task<> InMemoryMikroTikClient::dropAllActive() {
    co_await request(u"listActiveForDrop"_s);
    const auto sessions = state.active;
    for (const auto &session : sessions) {
        co_await disconnectActive(session.id);
    }
}

QCoro::Task<int> InMemoryMikroTikClient::resetMacCookie(QString macAddress) {
    const QStringList requestArgs{macAddress};
    co_await request(u"resetMacCookie"_s, requestArgs, true);
    const QString mac = macAddress.trimmed();
    co_return static_cast<int>(state.cookies.removeIf(
        [&](const Cookie &c) { return c.macAddress.compare(mac, Qt::CaseInsensitive) == 0; }));
}

QCoro::Task<RouterRefreshReport> InMemoryMikroTikClient::refreshRouter(bool sessions, bool connections,
                                                                       bool cookies, bool dns) {
    RouterRefreshReport report;
    // Runs one step; on a router failure keeps its error and answers false.
    std::exception_ptr error;
    auto step = [&](const QString &operation) -> QCoro::Task<bool> {
        error = nullptr;
        try {
            co_await request(operation, {}, true);
        } catch (const MikroTikException &) {
            error = std::current_exception();
        }
        co_return !error;
    };
    if (cookies) {
        if (co_await step(u"refreshCookies"_s)) {
            report.cookies = static_cast<int>(state.cookies.size());
            state.cookies.clear();
        } else {
            report.errors << RouterRefreshReport::stepError(RouterRefreshReport::cookiesLabel, error, 0);
        }
    }
    if (sessions) {
        if (co_await step(u"refreshSessions"_s)) {
            report.sessions = static_cast<int>(state.active.size());
            state.active.clear();
        } else {
            report.errors << RouterRefreshReport::stepError(RouterRefreshReport::sessionsLabel, error, 0);
        }
    }
    if (dns) {
        if (co_await step(u"refreshDns"_s)) {
            report.dnsFlushed = true;
            state.dnsCached = false;
        } else {
            report.errors << RouterRefreshReport::dnsError(error);
        }
    }
    if (connections) {
        if (co_await step(u"refreshConnections"_s)) {
            report.connections = state.connections;
            state.connections = 0;
        } else {
            report.errors << RouterRefreshReport::stepError(RouterRefreshReport::connectionsLabel, error, 0);
        }
    }
    co_return report;
}

QCoro::Task<QStringList> InMemoryMikroTikClient::getHotspotProfiles() {
    co_await request(u"getHotspotProfiles"_s);
    QStringList names;
    for (const auto &p : state.profiles) {
        if (!p.name.isEmpty()) {
            names << p.name;
        }
    }
    co_return names;
}

QCoro::Task<QList<HotspotProfileInfo>> InMemoryMikroTikClient::getHotspotProfileInfos() {
    co_await request(u"getHotspotProfileInfos"_s);
    QList<HotspotProfileInfo> out;
    for (const auto &p : state.profiles) {
        if (!p.name.isEmpty()) {
            out << p;
        }
    }
    co_return out;
}

QCoro::Task<> InMemoryMikroTikClient::addHotspotProfile(HotspotProfileSpec spec) {
    const QStringList requestArgs{spec.name};
    co_await request(u"addHotspotProfile"_s, requestArgs, true);
    if (profile(spec.name)) {
        throw MikroTikException(u"رفض الراوتر الأمر"_s, 400,
                                u"failure: already have profile with this name"_s);
    }
    state.profiles << applyFields({}, spec.toRouterFields());
}

QCoro::Task<> InMemoryMikroTikClient::updateHotspotProfile(QString currentName, HotspotProfileSpec spec) {
    const QStringList requestArgs{currentName, spec.name};
    co_await request(u"updateHotspotProfile"_s, requestArgs, true);
    HotspotProfileInfo *existing = profile(currentName);
    if (!existing) {
        throw ClientRules::missingItem(RouterItemKind::profile, currentName);
    }
    *existing = applyFields(profileRow(*existing), spec.toRouterFields(true));
}

QCoro::Task<> InMemoryMikroTikClient::removeHotspotProfile(QString name) {
    const QStringList requestArgs{name};
    co_await request(u"removeHotspotProfile"_s, requestArgs, true);
    if (!profile(name)) {
        throw ClientRules::missingItem(RouterItemKind::profile, name);
    }
    state.profiles.removeIf([&](const HotspotProfileInfo &p) { return p.name == name; });
}

QCoro::Task<QList<HotspotServerDir>> InMemoryMikroTikClient::getHotspotServerDirs() {
    co_await request(u"getHotspotServerDirs"_s);
    co_return HotspotServerDir::fromRows(state.servers, state.serverProfiles);
}

QCoro::Task<> InMemoryMikroTikClient::setHotspotProfileHtmlDirectory(QString serverProfile, QString folder) {
    const QStringList requestArgs{serverProfile, folder};
    co_await request(u"setHotspotProfileHtmlDirectory"_s, requestArgs, true);
    for (RouterRow &row : state.serverProfiles) {
        if (rowText(row, u"name"_s) == serverProfile) {
            row.insert(u"html-directory"_s, folder);
            co_return;
        }
    }
    throw ClientRules::missingItem(RouterItemKind::serverProfile, serverProfile);
}

QCoro::Task<QStringList> InMemoryMikroTikClient::getIpPools() {
    co_await request(u"getIpPools"_s);
    QStringList pools = state.pools;
    pools.removeAll(QString());
    co_return pools;
}

QCoro::Task<QList<DhcpLease>> InMemoryMikroTikClient::getDhcpLeases() {
    co_await request(u"getDhcpLeases"_s);
    co_return copyOf(state.leases);
}

QCoro::Task<WanStatus> InMemoryMikroTikClient::wanStatus(QString iface) {
    const QStringList requestArgs{iface};
    co_await request(u"wanStatus"_s, requestArgs);
    co_return state.wan.value(iface);
}

QCoro::Task<std::optional<QString>> InMemoryMikroTikClient::adminMacAddress() {
    co_await request(u"adminMacAddress"_s);
    co_return copyOf(state.adminMac);
}

QCoro::Task<QList<RouterFileInfo>> InMemoryMikroTikClient::listFiles() {
    co_await request(u"listFiles"_s);
    QList<RouterFileInfo> out;
    int index = 1;
    for (const File &file : state.files) {
        if (!file.name.isEmpty()) {
            out << RouterFileInfo{u"*F"_s + QString::number(index), file.name, file.type,
                                  file.content.size()};
        }
        ++index;
    }
    co_return out;
}

QCoro::Task<QString> InMemoryMikroTikClient::readTextFile(QString name, qint64 maxBytes) {
    const QStringList requestArgs{name};
    co_await request(u"readTextFile"_s, requestArgs);
    const auto found =
        std::find_if(state.files.cbegin(), state.files.cend(), [&](const File &f) { return f.name == name; });
    if (found == state.files.cend()) {
        throw ClientRules::missingItem(RouterItemKind::file, name);
    }
    const File file = *found;
    auto reader = [file](qint64 offset) -> QCoro::Task<std::optional<QByteArray>> {
        co_return file.content.mid(offset, RouterFileInfo::chunkSize);
    };
    auto fallback = [file](std::exception_ptr) -> QCoro::Task<QString> {
        co_return QString::fromUtf8(file.content);
    };
    co_return co_await RouterFileInfo::readChunked(fallback, reader, maxBytes);
}

QCoro::Task<> InMemoryMikroTikClient::removeFile(QString name) {
    const QStringList requestArgs{name};
    co_await request(u"removeFile"_s, requestArgs, true);
    state.files.removeIf([&](const File &f) { return f.name == name; });
}

QCoro::Task<> InMemoryMikroTikClient::saveSystemBackup(QString name, QString password) {
    const QStringList requestArgs{name, password.isEmpty() ? u"unencrypted"_s : u"encrypted"_s};
    co_await request(u"saveSystemBackup"_s, requestArgs, true);
    state.files << File{name + u".backup"_s, u"backup"_s, QByteArray("backup"), false};
}

QCoro::Task<QList<RouterScriptInfo>> InMemoryMikroTikClient::getScripts(QStringList names) {
    const QSet<QString> wanted = toSet(names);
    if (wanted.isEmpty()) {
        co_return QList<RouterScriptInfo>();
    }
    co_await request(u"getScripts"_s, names);
    QList<RouterScriptInfo> out;
    for (const auto &s : state.scripts) {
        if (wanted.contains(s.name)) {
            out << s;
        }
    }
    co_return out;
}

QCoro::Task<> InMemoryMikroTikClient::putScript(RouterScriptSpec spec) {
    const QStringList requestArgs{spec.name};
    co_await request(u"putScript"_s, requestArgs, true);
    if (RouterScriptInfo *existing = script(spec.name)) {
        existing->source = spec.source;
        existing->policy = spec.policy;
        co_return;
    }
    state.scripts << RouterScriptInfo{nextId(), spec.name, spec.source, spec.policy, spec.comment};
}

QCoro::Task<> InMemoryMikroTikClient::removeScript(QString name) {
    const QStringList requestArgs{name};
    co_await request(u"removeScript"_s, requestArgs, true);
    state.scripts.removeIf([&](const RouterScriptInfo &s) { return s.name == name; });
}

QCoro::Task<> InMemoryMikroTikClient::runScript(QString name) {
    const QStringList requestArgs{name};
    co_await request(u"runScript"_s, requestArgs, true);
    if (!script(name)) {
        throw ClientRules::missingItem(RouterItemKind::script, name);
    }
    state.scriptRuns << name;
}

QCoro::Task<QList<RouterSchedulerInfo>> InMemoryMikroTikClient::getSchedulers(QStringList names) {
    const QSet<QString> wanted = toSet(names);
    if (wanted.isEmpty()) {
        co_return QList<RouterSchedulerInfo>();
    }
    co_await request(u"getSchedulers"_s, names);
    QList<RouterSchedulerInfo> out;
    for (const auto &s : state.schedulers) {
        if (wanted.contains(s.name)) {
            out << s;
        }
    }
    co_return out;
}

QCoro::Task<QList<RouterSchedulerInfo>> InMemoryMikroTikClient::listSchedulers() {
    co_await request(u"listSchedulers"_s);
    co_return copyOf(state.schedulers);
}

QCoro::Task<> InMemoryMikroTikClient::putScheduler(RouterSchedulerSpec spec) {
    const QStringList requestArgs{spec.name};
    co_await request(u"putScheduler"_s, requestArgs, true);
    if (RouterSchedulerInfo *existing = scheduler(spec.name)) {
        existing->interval = spec.interval;
        existing->onEvent = spec.onEvent;
        existing->policy = spec.policy;
        existing->disabled = false;
        co_return;
    }
    state.schedulers << RouterSchedulerInfo{nextId(),      spec.name,   spec.onEvent,
                                            spec.interval, spec.policy, false};
}

QCoro::Task<> InMemoryMikroTikClient::removeScheduler(QString name) {
    const QStringList requestArgs{name};
    co_await request(u"removeScheduler"_s, requestArgs, true);
    state.schedulers.removeIf([&](const RouterSchedulerInfo &s) { return s.name == name; });
}

QCoro::Task<> InMemoryMikroTikClient::setSchedulerDisabled(QString name, bool disabled) {
    const QStringList requestArgs{name};
    co_await request(u"setSchedulerDisabled"_s, requestArgs, true);
    RouterSchedulerInfo *existing = scheduler(name);
    if (!existing) {
        throw ClientRules::missingItem(RouterItemKind::scheduler, name);
    }
    existing->disabled = disabled;
}

QCoro::Task<> InMemoryMikroTikClient::ensureValidityEngine() {
    const RouterScriptSpec engine = ValidityEngine::scriptSpec();
    const RouterSchedulerSpec every = ValidityEngine::schedulerSpec();
    std::exception_ptr failure;
    try {
        co_await putScript(engine);
        co_await putScheduler(every);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_return;
    }
    if (dynamic_cast<const RouterConnectException *>(asMikroTikException(failure))) {
        std::rethrow_exception(failure);
    }
    throw ValidityEngine::friendlyInstallError(failure);
}

QCoro::Task<ValidityEngineStatus> InMemoryMikroTikClient::getValidityEngineStatus() {
    co_await request(u"getValidityEngineStatus"_s);
    ValidityEngineStatus status;
    if (const RouterScriptInfo *s = script(ValidityEngine::name)) {
        status.scriptPresent = true;
        status.installedVersion = ValidityEngine::parseVersion(s->source);
        status.scriptPolicySufficient = ValidityEngine::policyCovers(s->policy);
    }
    if (const RouterSchedulerInfo *s = scheduler(ValidityEngine::name)) {
        status.schedulerPresent = true;
        status.schedulerEnabled = !s->disabled;
        status.schedulerMatches = ValidityEngine::schedulerMatches(s->interval, s->onEvent, s->policy);
    }
    co_return status;
}

QCoro::Task<QList<RouterLogEntry>> InMemoryMikroTikClient::getLogs(QStringList keywords, int limit) {
    co_await request(u"getLogs"_s, keywords);
    co_return RouterLogEntry::filter(state.logs, keywords, limit);
}

QCoro::Task<> InMemoryMikroTikClient::blockDevice(QString macAddress, QString comment) {
    const QString mac = ClientRules::blockedMac(macAddress);
    const QStringList requestArgs{mac};
    co_await request(u"blockDevice"_s, requestArgs, true);
    if (std::any_of(state.blockedDevices.cbegin(), state.blockedDevices.cend(),
                    [&](const BlockedDevice &d) { return d.macAddress == mac; })) {
        co_return;
    }
    const QString note = comment.trimmed();
    state.blockedDevices << BlockedDevice{mac,
                                          note.isEmpty() ? u"ZRQ:mac-block"_s : u"ZRQ:mac-block "_s + note};
}

QCoro::Task<> InMemoryMikroTikClient::unblockDevice(QString macAddress) {
    const QStringList requestArgs{macAddress};
    co_await request(u"unblockDevice"_s, requestArgs, true);
    const QString mac = macAddress.trimmed();
    state.blockedDevices.removeIf(
        [&](const BlockedDevice &d) { return d.macAddress.compare(mac, Qt::CaseInsensitive) == 0; });
}

QCoro::Task<QList<BlockedDevice>> InMemoryMikroTikClient::listBlockedDevices() {
    co_await request(u"listBlockedDevices"_s);
    co_return copyOf(state.blockedDevices);
}

QCoro::Task<> InMemoryMikroTikClient::blockSite(QString site) {
    const QString domain = normalizeDomain(site);
    const QStringList requestArgs{domain};
    co_await request(u"blockSite"_s, requestArgs, true);
    if (!state.blockedSites.contains(domain)) {
        state.blockedSites << domain;
    }
}

QCoro::Task<> InMemoryMikroTikClient::unblockSite(QString site) {
    const QString domain = normalizeDomain(site);
    const QStringList requestArgs{domain};
    co_await request(u"unblockSite"_s, requestArgs, true);
    state.blockedSites.removeAll(domain);
}

QCoro::Task<QStringList> InMemoryMikroTikClient::listBlockedSites() {
    co_await request(u"listBlockedSites"_s);
    QStringList sites = state.blockedSites;
    sites.removeDuplicates();
    sites.sort();
    co_return sites;
}

QCoro::Task<> InMemoryMikroTikClient::setInternetBlocked(bool blocked) {
    const QStringList requestArgs{blocked ? u"true"_s : u"false"_s};
    co_await request(u"setInternetBlocked"_s, requestArgs, true);
    state.internetBlocked = blocked;
}

QCoro::Task<bool> InMemoryMikroTikClient::internetBlocked() {
    co_await request(u"internetBlocked"_s);
    co_return state.internetBlocked;
}

QCoro::Task<TtlRuleStatus> InMemoryMikroTikClient::getTtlRuleStatus() {
    co_await request(u"getTtlRuleStatus"_s);
    co_return copyOf(state.ttl);
}

QCoro::Task<TtlRuleStatus> InMemoryMikroTikClient::setTtlRule(bool enabled) {
    const QStringList requestArgs{enabled ? u"true"_s : u"false"_s};
    co_await request(u"setTtlRule"_s, requestArgs, true);
    if (enabled) {
        if (state.hotspotInterfaces.isEmpty()) {
            throw MikroTikException(ClientRules::noHotspotForTtlText);
        }
        state.ttl = TtlRuleStatus{true, true, state.ttl.firstId.value_or(nextId()), state.hotspotInterfaces};
    } else {
        state.ttl.allEnabled = false;
    }
    co_return copyOf(state.ttl);
}

QCoro::Task<RemoteAccessStatus> InMemoryMikroTikClient::getRemoteAccess() {
    co_await request(u"getRemoteAccess"_s);
    co_return copyOf(state.remote);
}

QCoro::Task<RemoteAccessSetup> InMemoryMikroTikClient::enableRemoteAccess(bool rotatePassword,
                                                                          QString apiUser) {
    const QStringList requestArgs{apiUser};
    co_await request(u"enableRemoteAccess"_s, requestArgs, true);
    RemoteAccessSetup setup;
    const bool newUser = state.remote.apiUser != apiUser;
    state.remote.apiSslEnabled = true;
    state.remote.apiUser = apiUser;
    if (newUser || rotatePassword) {
        setup.apiUser = apiUser;
        setup.password = u"test-password-"_s + QString::number(++m_passwords);
    }
    setup.status = state.remote;
    setup.done << u"تفعيل خدمة API المشفرة"_s;
    co_return setup;
}

} // namespace tavix::mikrotik::test
