#include "infrastructure/mikrotik/client/auto_mikrotik_client.h"

#include "infrastructure/mikrotik/client_rules.h"
#include "infrastructure/mikrotik/router_text.h"

using namespace Qt::StringLiterals;

namespace tavix::mikrotik {

namespace {

bool isConnectFailure(const std::exception_ptr &error) {
    return dynamic_cast<const RouterConnectException *>(asMikroTikException(error)) != nullptr;
}

QString detailsOf(const std::exception_ptr &error) {
    if (const MikroTikException *router = asMikroTikException(error)) {
        return router->details().value_or(u"null"_s);
    }
    return errorText(error);
}

template <typename T> QCoro::Task<> storeInto(std::function<QCoro::Task<T>(MikroTikClient &)> operation,
                                              std::shared_ptr<std::optional<T>> slot, MikroTikClient &client) {
    *slot = co_await operation(client);
}

} // namespace

MikroTikException combinedConnectError(const QMap<RouterConnectionMode, std::exception_ptr> &errors) {
    const std::exception_ptr api = errors.value(RouterConnectionMode::api);
    const std::exception_ptr rest = errors.value(RouterConnectionMode::rest);
    if (api && rest) {
        const MikroTikException *restRouter = asMikroTikException(rest);
        return MikroTikException(u"تعذر الاتصال بالراوتر بالطريقتين:\n• API: "_s + routerErrorText(api) +
                                     u"\n• REST: "_s + routerErrorText(rest),
                                 restRouter ? restRouter->code() : std::nullopt,
                                 u"api: "_s + detailsOf(api) + u" | rest: "_s + detailsOf(rest));
    }
    const std::exception_ptr only = api ? api : rest;
    if (!only) {
        return MikroTikException(u"خطأ غير معروف"_s);
    }
    if (const MikroTikException *router = asMikroTikException(only)) {
        return *router;
    }
    return MikroTikException(routerErrorText(only));
}

AutoMikroTikClient::AutoMikroTikClient(QString displayName, Factory api, Factory rest,
                                       std::optional<Mode> detectedMode, std::function<void(Mode)> onModeDetected)
    : m_displayName(std::move(displayName))
    , m_apiFactory(std::move(api))
    , m_restFactory(std::move(rest))
    , m_onModeDetected(std::move(onModeDetected))
    , m_current(detectedMode)
    , m_reported(detectedMode) {}

AutoMikroTikClient::~AutoMikroTikClient() {
    close();
}

void AutoMikroTikClient::close() {
    if (m_closed) {
        return;
    }
    m_closed = true;
    if (m_api) {
        m_api->close();
    }
    if (m_rest) {
        m_rest->close();
    }
}

std::shared_ptr<MikroTikClient> AutoMikroTikClient::activeClient() const {
    if (!m_current) {
        return nullptr;
    }
    return *m_current == Mode::api ? m_api : m_rest;
}

std::shared_ptr<MikroTikClient> AutoMikroTikClient::clientFor(Mode mode) {
    std::shared_ptr<MikroTikClient> &slot = mode == Mode::api ? m_api : m_rest;
    if (!slot) {
        slot = mode == Mode::api ? m_apiFactory() : m_restFactory();
    }
    return slot;
}

void AutoMikroTikClient::settle(Mode mode) {
    m_current = mode;
    if (m_reported != mode) {
        m_reported = mode;
        if (m_onModeDetected) {
            m_onModeDetected(mode);
        }
    }
}

template <typename T>
QCoro::Task<T> AutoMikroTikClient::run(std::function<QCoro::Task<T>(MikroTikClient &)> operation) {
    if constexpr (std::is_void_v<T>) {
        co_await call(std::move(operation));
    } else {
        auto slot = std::make_shared<std::optional<T>>();
        co_await call([operation, slot](MikroTikClient &client) { return storeInto<T>(operation, slot, client); });
        T value = std::move(**slot);
        co_return value;
    }
}

QCoro::Task<> AutoMikroTikClient::probeApi() {
    m_apiProbed = true;
    const std::shared_ptr<MikroTikClient> api = clientFor(Mode::api);
    bool answered = false;
    try {
        co_await api->getSystemResource();
        answered = true;
    } catch (...) {
        // The probe only decides whether the API is preferred; REST carries the operation.
    }
    if (answered && !m_closed) {
        settle(Mode::api);
    }
}

QCoro::Task<> AutoMikroTikClient::call(Step step) {
    if (m_closed) {
        throw ClientRules::closed();
    }
    if (m_current == Mode::rest && !m_apiProbed) {
        co_await probeApi();
    }
    if (!m_current) {
        const QList<Mode> both{Mode::api, Mode::rest};
        const QMap<Mode, std::exception_ptr> none;
        co_await detect(step, both, none);
        co_return;
    }
    const Mode mode = *m_current;
    const std::shared_ptr<MikroTikClient> client = clientFor(mode);
    std::exception_ptr error;
    try {
        co_await step(*client);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) {
        m_failures = 0;
        settle(mode);
        co_return;
    }
    if (!isConnectFailure(error) || ++m_failures < 2) {
        std::rethrow_exception(error);
    }
    m_failures = 0;
    m_current.reset();
    QMap<Mode, std::exception_ptr> errors;
    errors.insert(mode, error);
    QList<Mode> other;
    other << (mode == Mode::api ? Mode::rest : Mode::api);
    co_await detect(step, other, errors);
}

QCoro::Task<> AutoMikroTikClient::detect(Step step, QList<Mode> modes, QMap<Mode, std::exception_ptr> errors) {
    for (const Mode mode : modes) {
        if (mode == Mode::api) {
            m_apiProbed = true;
        }
        const std::shared_ptr<MikroTikClient> client = clientFor(mode);
        std::exception_ptr error;
        try {
            co_await step(*client);
        } catch (...) {
            error = std::current_exception();
        }
        if (!error) {
            settle(mode);
            co_return;
        }
        if (!isConnectFailure(error)) {
            // The router was reached and refused the operation: this transport is the one.
            m_current = mode;
            std::rethrow_exception(error);
        }
        errors.insert(mode, error);
    }
    if (errors.size() == 1 && asMikroTikException(errors.first())) {
        std::rethrow_exception(errors.first());
    }
    const MikroTikException combined = combinedConnectError(errors);
    throw combined;
}

QCoro::Task<> AutoMikroTikClient::ping() {
    return run<void>([](MikroTikClient &client) { return client.ping(); });
}

QCoro::Task<RouterResource> AutoMikroTikClient::getSystemResource() {
    return run<RouterResource>([](MikroTikClient &client) { return client.getSystemResource(); });
}

QCoro::Task<QString> AutoMikroTikClient::getSystemIdentity() {
    return run<QString>([](MikroTikClient &client) { return client.getSystemIdentity(); });
}

QCoro::Task<RouterClock> AutoMikroTikClient::getSystemClock() {
    return run<RouterClock>([](MikroTikClient &client) { return client.getSystemClock(); });
}

QCoro::Task<QString> AutoMikroTikClient::ensureNtp() {
    return run<QString>([](MikroTikClient &client) { return client.ensureNtp(); });
}

QCoro::Task<> AutoMikroTikClient::rebootRouter() {
    return run<void>([](MikroTikClient &client) { return client.rebootRouter(); });
}

QCoro::Task<> AutoMikroTikClient::resetAndRun(QString fileName) {
    return run<void>([fileName](MikroTikClient &client) { return client.resetAndRun(fileName); });
}

QCoro::Task<QList<TextRow>> AutoMikroTikClient::runCommandPath(QString path, std::optional<TextRow> params) {
    return run<QList<TextRow>>([path, params](MikroTikClient &client) { return client.runCommandPath(path, params); });
}

QCoro::Task<QList<RouterHotspotUser>> AutoMikroTikClient::listHotspotUsers(bool includePasswords) {
    return run<QList<RouterHotspotUser>>([includePasswords](MikroTikClient &client) { return client.listHotspotUsers(includePasswords); });
}

QCoro::Task<QSet<QString>> AutoMikroTikClient::getHotspotUsernames() {
    return run<QSet<QString>>([](MikroTikClient &client) { return client.getHotspotUsernames(); });
}

QCoro::Task<QList<RouterHotspotUser>> AutoMikroTikClient::getHotspotUsersByNames(QStringList names) {
    return run<QList<RouterHotspotUser>>([names](MikroTikClient &client) { return client.getHotspotUsersByNames(names); });
}

QCoro::Task<QStringList> AutoMikroTikClient::addHotspotUsers(QList<RouterHotspotUser> users) {
    return run<QStringList>([users](MikroTikClient &client) { return client.addHotspotUsers(users); });
}

QCoro::Task<> AutoMikroTikClient::updateHotspotUser(QString id, HotspotUserUpdate update) {
    return run<void>([id, update](MikroTikClient &client) { return client.updateHotspotUser(id, update); });
}

QCoro::Task<RemoveUsersReport> AutoMikroTikClient::removeHotspotUsers(QStringList names) {
    return run<RemoveUsersReport>([names](MikroTikClient &client) { return client.removeHotspotUsers(names); });
}

QCoro::Task<> AutoMikroTikClient::setHotspotUsersDisabled(QStringList ids, bool disabled) {
    return run<void>([ids, disabled](MikroTikClient &client) { return client.setHotspotUsersDisabled(ids, disabled); });
}

QCoro::Task<> AutoMikroTikClient::setHotspotUsersProfile(QStringList ids, QString profile) {
    return run<void>([ids, profile](MikroTikClient &client) { return client.setHotspotUsersProfile(ids, profile); });
}

QCoro::Task<> AutoMikroTikClient::resetHotspotUserCounters(QStringList ids) {
    return run<void>([ids](MikroTikClient &client) { return client.resetHotspotUserCounters(ids); });
}

QCoro::Task<QList<ActiveHotspotUser>> AutoMikroTikClient::getActiveUsers() {
    return run<QList<ActiveHotspotUser>>([](MikroTikClient &client) { return client.getActiveUsers(); });
}

QCoro::Task<> AutoMikroTikClient::disconnectActive(QString sessionId) {
    return run<void>([sessionId](MikroTikClient &client) { return client.disconnectActive(sessionId); });
}

QCoro::Task<> AutoMikroTikClient::dropAllActive() {
    return run<void>([](MikroTikClient &client) { return client.dropAllActive(); });
}

QCoro::Task<int> AutoMikroTikClient::resetMacCookie(QString macAddress) {
    return run<int>([macAddress](MikroTikClient &client) { return client.resetMacCookie(macAddress); });
}

QCoro::Task<RouterRefreshReport> AutoMikroTikClient::refreshRouter(bool sessions, bool connections, bool cookies, bool dns) {
    return run<RouterRefreshReport>([sessions, connections, cookies, dns](MikroTikClient &client) { return client.refreshRouter(sessions, connections, cookies, dns); });
}

QCoro::Task<QStringList> AutoMikroTikClient::getHotspotProfiles() {
    return run<QStringList>([](MikroTikClient &client) { return client.getHotspotProfiles(); });
}

QCoro::Task<QList<HotspotProfileInfo>> AutoMikroTikClient::getHotspotProfileInfos() {
    return run<QList<HotspotProfileInfo>>([](MikroTikClient &client) { return client.getHotspotProfileInfos(); });
}

QCoro::Task<> AutoMikroTikClient::addHotspotProfile(HotspotProfileSpec spec) {
    return run<void>([spec](MikroTikClient &client) { return client.addHotspotProfile(spec); });
}

QCoro::Task<> AutoMikroTikClient::updateHotspotProfile(QString currentName, HotspotProfileSpec spec) {
    return run<void>([currentName, spec](MikroTikClient &client) { return client.updateHotspotProfile(currentName, spec); });
}

QCoro::Task<> AutoMikroTikClient::removeHotspotProfile(QString name) {
    return run<void>([name](MikroTikClient &client) { return client.removeHotspotProfile(name); });
}

QCoro::Task<QList<HotspotServerDir>> AutoMikroTikClient::getHotspotServerDirs() {
    return run<QList<HotspotServerDir>>([](MikroTikClient &client) { return client.getHotspotServerDirs(); });
}

QCoro::Task<> AutoMikroTikClient::setHotspotProfileHtmlDirectory(QString serverProfile, QString folder) {
    return run<void>([serverProfile, folder](MikroTikClient &client) { return client.setHotspotProfileHtmlDirectory(serverProfile, folder); });
}

QCoro::Task<QStringList> AutoMikroTikClient::getIpPools() {
    return run<QStringList>([](MikroTikClient &client) { return client.getIpPools(); });
}

QCoro::Task<QList<DhcpLease>> AutoMikroTikClient::getDhcpLeases() {
    return run<QList<DhcpLease>>([](MikroTikClient &client) { return client.getDhcpLeases(); });
}

QCoro::Task<WanStatus> AutoMikroTikClient::wanStatus(QString iface) {
    return run<WanStatus>([iface](MikroTikClient &client) { return client.wanStatus(iface); });
}

QCoro::Task<std::optional<QString>> AutoMikroTikClient::adminMacAddress() {
    return run<std::optional<QString>>([](MikroTikClient &client) { return client.adminMacAddress(); });
}

QCoro::Task<QList<RouterFileInfo>> AutoMikroTikClient::listFiles() {
    return run<QList<RouterFileInfo>>([](MikroTikClient &client) { return client.listFiles(); });
}

QCoro::Task<QString> AutoMikroTikClient::readTextFile(QString name, qint64 maxBytes) {
    return run<QString>([name, maxBytes](MikroTikClient &client) { return client.readTextFile(name, maxBytes); });
}

QCoro::Task<> AutoMikroTikClient::removeFile(QString name) {
    return run<void>([name](MikroTikClient &client) { return client.removeFile(name); });
}

QCoro::Task<> AutoMikroTikClient::saveSystemBackup(QString name, QString password) {
    return run<void>([name, password](MikroTikClient &client) { return client.saveSystemBackup(name, password); });
}

QCoro::Task<QList<RouterScriptInfo>> AutoMikroTikClient::getScripts(QStringList names) {
    return run<QList<RouterScriptInfo>>([names](MikroTikClient &client) { return client.getScripts(names); });
}

QCoro::Task<> AutoMikroTikClient::putScript(RouterScriptSpec spec) {
    return run<void>([spec](MikroTikClient &client) { return client.putScript(spec); });
}

QCoro::Task<> AutoMikroTikClient::removeScript(QString name) {
    return run<void>([name](MikroTikClient &client) { return client.removeScript(name); });
}

QCoro::Task<> AutoMikroTikClient::runScript(QString name) {
    return run<void>([name](MikroTikClient &client) { return client.runScript(name); });
}

QCoro::Task<QList<RouterSchedulerInfo>> AutoMikroTikClient::getSchedulers(QStringList names) {
    return run<QList<RouterSchedulerInfo>>([names](MikroTikClient &client) { return client.getSchedulers(names); });
}

QCoro::Task<QList<RouterSchedulerInfo>> AutoMikroTikClient::listSchedulers() {
    return run<QList<RouterSchedulerInfo>>([](MikroTikClient &client) { return client.listSchedulers(); });
}

QCoro::Task<> AutoMikroTikClient::putScheduler(RouterSchedulerSpec spec) {
    return run<void>([spec](MikroTikClient &client) { return client.putScheduler(spec); });
}

QCoro::Task<> AutoMikroTikClient::removeScheduler(QString name) {
    return run<void>([name](MikroTikClient &client) { return client.removeScheduler(name); });
}

QCoro::Task<> AutoMikroTikClient::setSchedulerDisabled(QString name, bool disabled) {
    return run<void>([name, disabled](MikroTikClient &client) { return client.setSchedulerDisabled(name, disabled); });
}

QCoro::Task<> AutoMikroTikClient::ensureValidityEngine() {
    return run<void>([](MikroTikClient &client) { return client.ensureValidityEngine(); });
}

QCoro::Task<ValidityEngineStatus> AutoMikroTikClient::getValidityEngineStatus() {
    return run<ValidityEngineStatus>([](MikroTikClient &client) { return client.getValidityEngineStatus(); });
}

QCoro::Task<QList<RouterLogEntry>> AutoMikroTikClient::getLogs(QStringList keywords, int limit) {
    return run<QList<RouterLogEntry>>([keywords, limit](MikroTikClient &client) { return client.getLogs(keywords, limit); });
}

QCoro::Task<> AutoMikroTikClient::blockDevice(QString macAddress, QString comment) {
    return run<void>([macAddress, comment](MikroTikClient &client) { return client.blockDevice(macAddress, comment); });
}

QCoro::Task<> AutoMikroTikClient::unblockDevice(QString macAddress) {
    return run<void>([macAddress](MikroTikClient &client) { return client.unblockDevice(macAddress); });
}

QCoro::Task<QList<BlockedDevice>> AutoMikroTikClient::listBlockedDevices() {
    return run<QList<BlockedDevice>>([](MikroTikClient &client) { return client.listBlockedDevices(); });
}

QCoro::Task<> AutoMikroTikClient::blockSite(QString site) {
    return run<void>([site](MikroTikClient &client) { return client.blockSite(site); });
}

QCoro::Task<> AutoMikroTikClient::unblockSite(QString site) {
    return run<void>([site](MikroTikClient &client) { return client.unblockSite(site); });
}

QCoro::Task<QStringList> AutoMikroTikClient::listBlockedSites() {
    return run<QStringList>([](MikroTikClient &client) { return client.listBlockedSites(); });
}

QCoro::Task<> AutoMikroTikClient::setInternetBlocked(bool blocked) {
    return run<void>([blocked](MikroTikClient &client) { return client.setInternetBlocked(blocked); });
}

QCoro::Task<bool> AutoMikroTikClient::internetBlocked() {
    return run<bool>([](MikroTikClient &client) { return client.internetBlocked(); });
}

QCoro::Task<TtlRuleStatus> AutoMikroTikClient::getTtlRuleStatus() {
    return run<TtlRuleStatus>([](MikroTikClient &client) { return client.getTtlRuleStatus(); });
}

QCoro::Task<TtlRuleStatus> AutoMikroTikClient::setTtlRule(bool enabled) {
    return run<TtlRuleStatus>([enabled](MikroTikClient &client) { return client.setTtlRule(enabled); });
}

QCoro::Task<RemoteAccessStatus> AutoMikroTikClient::getRemoteAccess() {
    return run<RemoteAccessStatus>([](MikroTikClient &client) { return client.getRemoteAccess(); });
}

QCoro::Task<RemoteAccessSetup> AutoMikroTikClient::enableRemoteAccess(bool rotatePassword, QString apiUser) {
    return run<RemoteAccessSetup>([rotatePassword, apiUser](MikroTikClient &client) { return client.enableRemoteAccess(rotatePassword, apiUser); });
}

} // namespace tavix::mikrotik
