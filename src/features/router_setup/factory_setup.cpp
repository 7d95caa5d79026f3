#include "features/router_setup/factory_setup.h"

#include "core/audit/audit_log.h"
#include "core/cloud/account.h"
#include "core/ids/secure_random.h"
#include "core/routers/active_router.h"
#include "core/security/guest_guard.h"
#include "core/security/router_secrets.h"
#include "core/settings/settings_store.h"
#include "core/utils/app_clock.h"
#include "core/utils/tasks.h"
#include "features/router_setup/factory_setup_script.h"
#include "features/routers/routers_service.h"
#include "infrastructure/ftp/hotspot_ftp_uploader.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "infrastructure/mikrotik/mikrotik_exception.h"
#include "infrastructure/mikrotik/router_text.h"
#include "infrastructure/mikrotik/scripts/vuvazuv_setup.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tavix::router_setup {

namespace {

using mikrotik::MikroTikClient;

const QString flashFolder = u"flash"_s;

// The end of one attempt to reach the router: its answer, its failure or the time-out, whichever
// comes first on the application clock.
class Attempt : public QObject {
    Q_OBJECT
public:
    void settle(std::exception_ptr failure) {
        if (!m_settled) {
            m_settled = true;
            m_failure = failure;
            Q_EMIT settled();
        }
    }
    bool isSettled() const { return m_settled; }
    std::exception_ptr failure() const { return m_failure; }
Q_SIGNALS:
    void settled();

private:
    bool m_settled = false;
    std::exception_ptr m_failure;
};

QCoro::Task<> askResource(std::shared_ptr<MikroTikClient> client, std::shared_ptr<Attempt> attempt) {
    std::exception_ptr failure;
    try {
        co_await client->getSystemResource();
    } catch (...) {
        failure = std::current_exception();
    }
    attempt->settle(failure);
}

// Whether the router answers /system/resource within `limit`; throws the failure otherwise.
QCoro::Task<> reachRouter(std::shared_ptr<AppClock> clock, std::shared_ptr<MikroTikClient> client,
                          std::chrono::milliseconds limit) {
    const auto attempt = std::make_shared<Attempt>();
    // It may go on after the time-out; it only settles an attempt nobody waits for then.
    spawn(askResource(client, attempt), u"factory setup: reach router"_s);
    if (!attempt->isSettled()) {
        const std::unique_ptr<ClockTimer> timer = clock->createTimer();
        timer->setSingleShot(true);
        QObject::connect(timer.get(), &ClockTimer::timeout, attempt.get(), [attempt] {
            attempt->settle(std::make_exception_ptr(TimeoutError(u"انتهت مهلة الاتصال بالراوتر"_s)));
        });
        timer->start(limit);
        co_await qCoro(attempt.get(), &Attempt::settled);
    }
    if (attempt->failure()) {
        std::rethrow_exception(attempt->failure());
    }
}

bool hasFlash(const QList<mikrotik::RouterFileInfo> &files) {
    for (const mikrotik::RouterFileInfo &file : files) {
        if (file.name == flashFolder && file.type.contains(u"dir"_s)) {
            return true;
        }
    }
    return false;
}

// Whether a failed wipe command may still have reached the router: a time-out or a lost
// connection, not a refusal with a code nor a connection that was never made.
bool resetMayHaveHappened(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const mikrotik::RouterConnectException &e) {
        return e.kind() == mikrotik::RouterConnectFailure::timeout;
    } catch (const mikrotik::MikroTikException &e) {
        return !e.code().has_value();
    } catch (const TimeoutError &) {
        return true;
    } catch (const NetworkError &) {
        return true;
    } catch (...) {
        return false;
    }
}

void report(const StepListener &onStep, const QString &line) {
    if (onStep) {
        onStep(line);
    }
}

FactorySetupServers serversFrom(const std::optional<QString> &dns, const std::optional<QString> &ntpV6) {
    FactorySetupServers servers;
    if (const std::optional<QStringList> parsed = FactorySetupServers::parse(dns.value_or(QString()))) {
        servers.dns = *parsed;
    }
    if (const std::optional<QStringList> parsed = FactorySetupServers::parse(ntpV6.value_or(QString()))) {
        servers.ntpV6 = *parsed;
    }
    return servers;
}

} // namespace

FactorySetup::FactorySetup(state::ProviderContainer &container)
    : m_container(&container) {}

QStringList FactorySetup::parseRecoveryCodes(const std::optional<QString> &stored) {
    const QString text = stored.value_or(QString()).trimmed();
    QStringList codes;
    const QJsonDocument json = QJsonDocument::fromJson(text.toUtf8());
    if (json.isArray()) {
        for (const QJsonValue &value : json.array()) {
            const QString code = value.isDouble() ? QString::number(value.toInteger()) : value.toString().trimmed();
            if (!code.isEmpty()) {
                codes << code;
            }
        }
        return codes;
    }
    return text.split(QRegularExpression(u"[,\\s]+"_s), Qt::SkipEmptyParts);
}

std::optional<QString> FactorySetup::uploadFailure(const ftp::UploadReport &report) {
    if (report.fatal.isEmpty() && report.failCount() == 0 && report.okCount() > 0) {
        return std::nullopt;
    }
    QString why = report.fatal;
    if (why.isEmpty()) {
        why = report.results.isEmpty() ? u"لا رد"_s : report.results.first().message;
    }
    return u"تعذّر رفع ملف البرمجة عبر FTP ("_s + why + u") — فعّل خدمة ftp من IP ← Services. لم يُمسح شيء."_s;
}

QString FactorySetup::backupName(const QDateTime &localTime) {
    return u"tavix-before-setup-"_s + localTime.toString(u"yyyyMMdd-HHmm"_s);
}

QString FactorySetup::startCardCode() {
    QString code;
    for (int i = 0; i < startCardLength; ++i) {
        code += startCardAlphabet.at(ids::secureIndex(int(startCardAlphabet.size())));
    }
    return code;
}

QCoro::Task<std::optional<mikrotik::WanStatus>> FactorySetup::precheck() {
    if (!m_container) {
        co_return std::nullopt;
    }
    QPointer<state::ProviderContainer> container = m_container;
    try {
        co_await container->future(mikrotik::routerConfigProvider);
        if (!container) {
            co_return std::nullopt;
        }
        const std::shared_ptr<MikroTikClient> client = container->read(mikrotik::mikrotikClientProvider);
        mikrotik::WanStatus status = co_await client->wanStatus();
        co_return status;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<QString> FactorySetup::start(FactorySetupSpec spec, StepListener onStep) {
    QPointer<state::ProviderContainer> container = m_container;
    if (!container) {
        throw StateError(u"التطبيق يُغلق"_s);
    }
    container->read(security::guestGuardProvider)->ensureNotGuest(guestAction);
    if (const std::optional<QString> refusal = spec.validate()) {
        throw FactorySetupException(*refusal);
    }
    // The saved connection first: the client is the one built for it, not the one that waits for it.
    const mikrotik::RouterConnectionConfig config = co_await container->future(mikrotik::routerConfigProvider);
    if (!container) {
        throw StateError(u"التطبيق يُغلق"_s);
    }
    const std::shared_ptr<MikroTikClient> client = container->read(mikrotik::mikrotikClientProvider);
    if (client->isDemo()) {
        throw FactorySetupException(u"هذه الميزة لراوتر حقيقي فقط"_s);
    }
    const std::shared_ptr<AppClock> clock = container->read(appClockProvider);
    const std::shared_ptr<settings::SettingsStore> store = container->read(settings::settingsStoreProvider);
    const std::shared_ptr<audit::AuditLog> auditLog = container->read(audit::auditLogProvider);
    const std::shared_ptr<cloud::AccountRepository> account = container->read(cloud::accountRepositoryProvider);

    report(onStep, u"قراءة جهازك على الشبكة"_s);
    std::optional<QString> mac;
    try {
        mac = co_await client->adminMacAddress();
    } catch (...) {
        mac.reset();
    }
    spec = spec.withAdminMac(mac).withLoginUser(config.user.isEmpty() ? u"admin"_s : config.user);

    if (!container) {
        throw StateError(u"التطبيق يُغلق"_s);
    }
    const cloud::UidStream &uidStream = container->read(cloud::authUidProvider);
    const std::optional<QString> uid = uidStream.value().value_or(std::nullopt);
    if (!uid || uid->isEmpty() || !container->read(cloud::myProfileProvider)) {
        throw FactorySetupException(u"سجّل الدخول بحسابك أولاً"_s);
    }

    report(onStep, u"نسخة احتياطية من برمجة الراوتر الحالية"_s);
    const QDateTime now = clock->now().toLocalTime();
    QString backup = backupName(now);
    try {
        const QList<mikrotik::RouterFileInfo> files = co_await client->listFiles();
        if (hasFlash(files)) {
            backup = flashFolder + u'/' + backup;
        }
        co_await client->saveSystemBackup(backup);
    } catch (...) {
        throw FactorySetupException(u"تعذّر حفظ نسخة احتياطية قبل المسح ("_s +
                                    mikrotik::routerErrorText(std::current_exception()) +
                                    u") — لم يُغيَّر شيء على الراوتر"_s);
    }

    QString folder;
    try {
        folder = hasFlash(co_await client->listFiles()) ? flashFolder : QString();
    } catch (...) {
        folder.clear();
    }
    const QString scriptPath =
        folder.isEmpty() ? FactorySetupScript::fileName : folder + u'/' + FactorySetupScript::fileName;

    report(onStep, u"رفع ملف البرمجة إلى الراوتر"_s);
    const FactorySetupServers servers = serversFrom(co_await store->get(FactorySetupServers::dnsKey),
                                                    co_await store->get(FactorySetupServers::ntpV6Key));
    const QString script = FactorySetupScript::build(spec, folder == flashFolder, now, servers);
    ftp::HotspotFtpUploader uploader;
    uploader.port = ftpPort;
    uploader.timeout = ftpTimeout;
    ftp::UploadFiles files;
    files.append({FactorySetupScript::fileName, script});
    const ftp::UploadReport upload =
        co_await uploader.upload(folder, files, config.host, config.user, config.password);
    if (const std::optional<QString> refusal = uploadFailure(upload)) {
        throw FactorySetupException(*refusal);
    }

    bool listed = true;
    try {
        listed = false;
        for (const mikrotik::RouterFileInfo &file : co_await client->listFiles()) {
            if (file.name == scriptPath && file.size > 0) {
                listed = true;
            }
        }
    } catch (...) {
        listed = true; // the listing itself failing proves nothing
    }
    if (!listed) {
        throw FactorySetupException(u"رُفع الملف لكن الراوتر لا يعرضه — لم يُمسح شيء. أعد المحاولة."_s);
    }

    if (auditLog) {
        const QJsonObject details{{u"action"_s, u"factory-setup"_s},
                                  {u"gateway"_s, spec.gateway},
                                  {u"prefix"_s, spec.prefix},
                                  {u"identity"_s, spec.identity},
                                  {u"dnsName"_s, spec.dnsName},
                                  {u"adminBypass"_s, mac.has_value()},
                                  {u"backup"_s, backup}};
        try {
            co_await auditLog->record(audit::AuditAction::routerAction, u"router"_s, config.host, details);
        } catch (...) {
            // The audit trail is not worth stopping the setup for.
        }
    }

    report(onStep, u"حفظ كلمة مرور الراوتر الجديدة في حسابك"_s);
    try {
        if (!container) {
            throw StateError(u"التطبيق يُغلق"_s);
        }
        const QString routerId = co_await container->future(routers::activeRouterIdProvider);
        if (!container) {
            throw StateError(u"التطبيق يُغلق"_s);
        }
        const std::optional<routers::RouterEntry> entry = co_await container->future(routers::activeRouterProvider);
        cloud::RouterSecret secret;
        secret.id = routerId;
        secret.name = entry ? entry->name : spec.identity;
        secret.host = spec.gateway.trimmed();
        secret.username = spec.loginUser;
        secret.password = spec.newPassword;
        secret.identity = spec.identity;
        secret.savedAt = now;
        co_await account->saveRouterSecret(*uid, secret);
    } catch (...) {
        throw FactorySetupException(u"تعذّر حفظ كلمة المرور في حسابك ("_s +
                                    mikrotik::routerErrorText(std::current_exception()) +
                                    u") — تأكد من إنترنت الهاتف. لم يُمسح شيء."_s);
    }

    if (!spec.recoveryCodes.isEmpty()) {
        report(onStep, u"بعد الإقلاع اتصل بالشبكة الجديدة وسجّل الدخول بأحد كروت الاستكمال: "_s +
                           spec.recoveryCodes.join(u" · "_s) + u" (الرقم نفسه اسم المستخدم وكلمة السر)"_s);
    }

    report(onStep, u"مسح الراوتر وبدء البرمجة"_s);
    std::exception_ptr resetFailure;
    try {
        co_await client->resetAndRun(scriptPath);
    } catch (...) {
        resetFailure = std::current_exception();
    }
    if (resetFailure) {
        if (resetMayHaveHappened(resetFailure)) {
            throw FactorySetupResetUncertain(
                u"لم يصل رد على أمر المسح ("_s + mikrotik::routerErrorText(resetFailure) +
                    u") — قد يكون الراوتر يُعاد ضبطه الآن. اضغط «إعادة المحاولة» للاتصال به على عنوانه الجديد."_s,
                backup);
        }
        std::rethrow_exception(resetFailure);
    }
    co_return backup;
}

QCoro::Task<RouterSetupResult> FactorySetup::finish(FactorySetupSpec spec, StepListener onStep) {
    QPointer<state::ProviderContainer> container = m_container;
    if (!container) {
        throw StateError(u"التطبيق يُغلق"_s);
    }
    const Timing times = timing;
    const std::shared_ptr<AppClock> clock = container->read(appClockProvider);
    const std::shared_ptr<settings::SettingsStore> store = container->read(settings::settingsStoreProvider);
    const std::shared_ptr<security::RouterSecrets> secrets = container->read(security::routerSecretsProvider);
    const mikrotik::RouterConnectionConfig old = co_await container->future(mikrotik::routerConfigProvider);
    const std::optional<QString> oldTls = co_await store->get(u"router.tls"_s);
    const std::optional<QString> oldPort = co_await store->get(u"router.apiPort"_s);
    const std::optional<QString> oldMode = co_await store->get(u"router.connectionMode"_s);
    const QString gateway = spec.gateway.trimmed();
    const QString autoMode = mikrotik::RouterConnectionModes::storedText(mikrotik::RouterConnectionMode::automatic);

    // A fresh connection finds its transport and pins again at either address.
    auto clearLearned = [store]() -> QCoro::Task<> {
        co_await store->remove(u"router.certSha256"_s);
        co_await store->remove(u"router.apiCertSha256"_s);
        co_await store->remove(u"router.detectedMode"_s);
    };
    co_await store->set(u"router.host"_s, gateway);
    {
        QCoro::Task<> clearing = clearLearned();
        co_await std::move(clearing);
    }
    co_await store->setBool(u"router.tls"_s, false);
    co_await store->remove(u"router.apiPort"_s);
    co_await store->set(u"router.connectionMode"_s, autoMode);
    co_await secrets->writePassword(spec.newPassword.isEmpty() ? old.password : spec.newPassword);
    if (!container) {
        throw StateError(u"التطبيق يُغلق"_s);
    }
    container->invalidate(mikrotik::routerConfigProvider);
    // Read back at once, so the client for the new address is the one every attempt finds.
    co_await container->future(mikrotik::routerConfigProvider);

    const QString label = spec.ssid.trimmed().isEmpty() ? u"الراوتر"_s : spec.ssid.trimmed();
    report(onStep, u"انتظار إقلاع الراوتر على "_s + gateway + u" — اتصل بشبكة «"_s + label + u"»"_s);
    const QDateTime deadline = clock->now().addMSecs(times.deadline.count());
    co_await clock->sleep(times.firstWait);

    bool answered = false;
    std::exception_ptr lastFailure;
    int attempt = 0;
    while (clock->now() < deadline) {
        if (!container) {
            throw StateError(u"التطبيق يُغلق"_s);
        }
        const std::shared_ptr<MikroTikClient> client = container->read(mikrotik::mikrotikClientProvider);
        try {
            co_await reachRouter(clock, client, times.attemptTimeout);
            answered = true;
            break;
        } catch (...) {
            lastFailure = std::current_exception();
        }
        ++attempt;
        const qint64 secondsLeft = clock->now().secsTo(deadline);
        if (secondsLeft > 0) {
            const QString minutes = QString::number((secondsLeft + 59) / 60);
            QString line = u"ما زال التطبيق يحاول الاتصال بالراوتر على "_s + gateway + u" (محاولة "_s +
                           QString::number(attempt) + u") — تأكّد أن هاتفك متصل بشبكة «"_s + label + u"»"_s;
            line += spec.recoveryCodes.isEmpty() ? u"."_s
                                                 : u" وسجّل الدخول بكرت مثل "_s + spec.recoveryCodes.first() + u'.';
            line += u" متبقٍّ ~"_s + minutes + u" دقيقة."_s;
            report(onStep, line);
        }
        co_await clock->sleep(times.pause);
    }

    if (!answered) {
        co_await store->set(u"router.host"_s, old.host);
        {
            QCoro::Task<> clearing = clearLearned();
            co_await std::move(clearing);
        }
        if (oldTls) {
            co_await store->set(u"router.tls"_s, *oldTls);
        } else {
            co_await store->remove(u"router.tls"_s);
        }
        if (oldPort) {
            co_await store->set(u"router.apiPort"_s, *oldPort);
        } else {
            co_await store->remove(u"router.apiPort"_s);
        }
        co_await store->set(u"router.connectionMode"_s, oldMode.value_or(autoMode));
        // Also when empty: the new password must not stay stored for the old router.
        co_await secrets->writePassword(old.password);
        if (container) {
            container->invalidate(mikrotik::routerConfigProvider);
            co_await container->future(mikrotik::routerConfigProvider);
        }
        QString text = u"لم يرجع الراوتر على "_s + gateway + u" خلال "_s +
                       QString::number(times.deadline.count() / 60'000) + u" دقائق ("_s +
                       mikrotik::routerErrorText(lastFailure) + u"). تأكد أن هاتفك متصل بشبكة الراوتر الجديدة"_s;
        text += spec.recoveryCodes.isEmpty()
                    ? u" ثم اضغط «إعادة المحاولة»."_s
                    : u" وسجّل الدخول بكرت استكمال ("_s + spec.recoveryCodes.join(u" · "_s) +
                          u") ثم اضغط «إعادة المحاولة»."_s;
        throw FactorySetupException(text);
    }

    if (!container) {
        throw StateError(u"التطبيق يُغلق"_s);
    }
    const std::shared_ptr<MikroTikClient> client = container->read(mikrotik::mikrotikClientProvider);
    // The script holds the new password in clear; it has done its work.
    try {
        for (const mikrotik::RouterFileInfo &file : co_await client->listFiles()) {
            if (file.name == FactorySetupScript::fileName ||
                file.name == flashFolder + u'/' + FactorySetupScript::fileName) {
                co_await client->removeFile(file.name);
            }
        }
    } catch (...) {
        report(onStep, u"تعذّر حذف ملف البرمجة من الراوتر ("_s + mikrotik::routerErrorText(std::current_exception()) +
                           u") — احذف tavix-setup.rsc من Files، ففيه كلمة المرور الجديدة"_s);
    }

    report(onStep, u"الراوتر يعمل — إكمال البروفايلات والسكربتات"_s);
    const std::shared_ptr<RouterSetupService> service = container->read(routerSetupServiceProvider);
    RouterSetupResult result = co_await service->run(onStep);

    report(onStep, u"إنشاء كرت تشغيل تلقائي (3 ساعات)…"_s);
    try {
        mikrotik::RouterHotspotUser card;
        card.name = startCardCode();
        card.password = card.name;
        card.profile = u"FULL"_s;
        card.comment = u"كرت تشغيل تلقائي بعد البرمجة"_s;
        card.limitUptime = u"3h"_s;
        QList<mikrotik::RouterHotspotUser> cards;
        cards << card;
        co_await client->addHotspotUsers(cards);
        result.startCardCode = card.name;
    } catch (...) {
        result.startCardCode.clear();
    }
    report(onStep, u"تمّت البرمجة"_s);
    co_return result;
}

QCoro::Task<QStringList> FactorySetup::postcheck() {
    QStringList lines;
    if (!m_container) {
        co_return lines;
    }
    const std::shared_ptr<MikroTikClient> client = m_container->read(mikrotik::mikrotikClientProvider);
    const std::shared_ptr<AppClock> clock = m_container->read(appClockProvider);
    try {
        const mikrotik::WanStatus wan = co_await client->wanStatus();
        if (!wan.found) {
            lines << u"✗ المنفذ ether1 غير موجود"_s;
        } else if (wan.online()) {
            lines << u"✓ الإنترنت يعمل ("_s + wan.address + u')';
        } else if (wan.running) {
            lines << u"✗ الكابل موصول لكن الراوتر لم يأخذ عنواناً من المزوّد ("_s +
                         (wan.dhcpStatus.isEmpty() ? u"لا رد"_s : wan.dhcpStatus) + u')';
        } else {
            lines << u"✗ لا كابل إنترنت في ether1"_s;
        }
    } catch (...) {
        lines << u"✗ تعذّر فحص الإنترنت ("_s + mikrotik::routerErrorText(std::current_exception()) + u')';
    }
    try {
        mikrotik::VuvazuvSetup setup(client, [clock] { return clock->now(); });
        const mikrotik::VuvazuvAudit audit = co_await setup.audit(false);
        if (audit.timeOk()) {
            lines << u"✓ عدّاد الزمن يعمل"_s;
        } else {
            const QStringList problems = audit.problems();
            lines << u"✗ عدّاد الزمن: "_s + (problems.isEmpty() ? u"غير جاهز"_s : problems.first());
        }
        lines << (audit.dataOk() ? u"✓ عدّاد البيانات يعمل"_s : u"✗ عدّاد البيانات غير جاهز"_s);
        const QStringList unstamped = audit.profilesToFix();
        lines << (unstamped.isEmpty() ? u"✓ سكربت الدخول في كل البروفايلات"_s
                                      : u"✗ بروفايلات بلا ختم: "_s + unstamped.join(u"، "_s));
    } catch (...) {
        lines << u"✗ تعذّر فحص السكربتات ("_s + mikrotik::routerErrorText(std::current_exception()) + u')';
    }
    try {
        const QStringList profiles = co_await client->getHotspotProfiles();
        lines << (profiles.isEmpty() ? u"✗ لا بروفايلات هوتسبوت"_s
                                     : u"✓ بروفايلات الهوتسبوت: "_s + QString::number(profiles.size()));
    } catch (...) {
        // Nothing to add: the lines above already tell whether the router answers.
    }
    co_return lines;
}

std::shared_ptr<FactorySetup> buildFactorySetup(state::Ref &ref) {
    return std::make_shared<FactorySetup>(ref.container());
}

} // namespace tavix::router_setup

#include "factory_setup.moc"
