#include "infrastructure/mikrotik/router_specs.h"
#include "infrastructure/mikrotik/validity_engine.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace tavix::mikrotik;
using namespace Qt::StringLiterals;

TEST(ValidityEngine, ReadsVersionHeaders) {
    struct Case {
        QString source;
        std::optional<int> version;
    };
    const Case cases[] = {
        {u"# tavix-validity v8\n:log info x"_s, 8},
        {u":local a\n#tavix-validity   v12 extra\n# tavix-validity v3"_s, 12},
        {u"# Tavix-Validity v8"_s, std::nullopt},
        {u"# tavix-validity 8"_s, std::nullopt},
        {u""_s, std::nullopt},
        {u"# tavix-validity v99999999999"_s, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        EXPECT_EQ(ValidityEngine::parseVersion(c.source), c.version);
    }
    EXPECT_TRUE(ValidityEngine::scriptSource().startsWith(u"# tavix-validity v8\n"_s));
    EXPECT_EQ(ValidityEngine::parseVersion(ValidityEngine::scriptSource()), ValidityEngine::version);
}

TEST(ValidityEngine, PoliciesAndSchedulers) {
    struct PolicyCase {
        QString policy;
        bool covers;
    };
    const PolicyCase policies[] = {
        {u"ftp,reboot,read,write,policy,test,password,sniff"_s, true},
        {u"read; write policy\ttest"_s, true},
        {u",,read,,write,policy,test,"_s, true},
        {u"read,write,policy"_s, false},
        {u"READ,WRITE,POLICY,TEST"_s, false},
        {u"readwrite,policy,test"_s, false},
        {u""_s, false},
    };
    for (const auto &c : policies) {
        SCOPED_TRACE(c.policy.toStdString());
        EXPECT_EQ(ValidityEngine::policyCovers(c.policy), c.covers);
    }

    struct SchedulerCase {
        QString interval, onEvent, policy;
        bool matches;
    };
    const QString ok = u"read,write,policy,test"_s;
    const SchedulerCase schedulers[] = {
        {u"1m"_s, u"/system script run tavix-validity"_s, ok, true},
        {u"00:01:00"_s, u"  system script run tavix-validity \n"_s, ok, true},
        {u"60s"_s, u"tavix-validity"_s, ok, true},
        {u"2m"_s, u"tavix-validity"_s, ok, false},
        {u"1m"_s, u"/system script run other"_s, ok, false},
        {u"1m"_s, u"tavix-validity"_s, u"read,write"_s, false},
    };
    for (const auto &c : schedulers) {
        SCOPED_TRACE((c.interval + u' ' + c.onEvent).toStdString());
        EXPECT_EQ(ValidityEngine::schedulerMatches(c.interval, c.onEvent, c.policy), c.matches);
    }
    EXPECT_TRUE(DeviceMode::isDeviceModeText(u"not allowed by Device-Mode"_s));
    EXPECT_TRUE(DeviceMode::isDeviceModeText(u"DEVICE MODE restriction"_s));
    EXPECT_FALSE(DeviceMode::isDeviceModeText(u"devicemode"_s));
}

TEST(ValidityEngine, FriendlyInstallErrors) {
    const QString deviceMode =
        u"الراوتر يمنع هذه العملية بسبب «وضع الجهاز» (device-mode) وليست مشكلة صلاحيات — افتح «فحص الراوتر» في التطبيق ليفعّل الميزة تلقائياً، ثم اضغط زر Reset/Mode في الجهاز ضغطة قصيرة خلال 5 دقائق"_s;
    const QString rights =
        u"مستخدم الراوتر لا يملك صلاحية تثبيت محرك الصلاحية المتواصلة — أضف لمجموعته الصلاحيات read, write, policy, test (مع api، و rest-api عند الاتصال عبر REST) ثم أعد المحاولة"_s;
    struct Case {
        std::exception_ptr error;
        QString message;
        std::optional<int> code;
        std::optional<QString> details;
    };
    const Case cases[] = {
        {std::make_exception_ptr(MikroTikException(u"رفض"_s, 400, u"not allowed by device-mode"_s)),
         deviceMode, 400, u"رفض (400): not allowed by device-mode"_s},
        {std::make_exception_ptr(std::runtime_error("blocked by device mode")), deviceMode, std::nullopt,
         u"blocked by device mode"_s},
        {std::make_exception_ptr(MikroTikException(u"لا صلاحية"_s, 403)), rights, 403, u"لا صلاحية (403)"_s},
        {std::make_exception_ptr(MikroTikException(u"Permission denied"_s, 400)), rights, 400,
         u"Permission denied (400)"_s},
        {std::make_exception_ptr(MikroTikException(u"انتهت المهلة"_s, std::nullopt, u"timeout"_s)),
         u"تعذر تثبيت محرك الصلاحية المتواصلة على الراوتر (انتهت المهلة)"_s, std::nullopt, u"timeout"_s},
        {std::make_exception_ptr(std::runtime_error("permission denied")),
         u"تعذر تثبيت محرك الصلاحية المتواصلة على الراوتر (permission denied)"_s, std::nullopt,
         u"permission denied"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        const MikroTikException result = ValidityEngine::friendlyInstallError(c.error);
        EXPECT_EQ(result.message(), c.message);
        EXPECT_EQ(result.code(), c.code);
        EXPECT_EQ(result.details(), c.details);
    }
}

TEST(HotspotProfileSpec, WritesRouterFields) {
    auto keys = [](const RouterFields &fields) {
        QStringList out;
        for (const auto &[key, value] : fields) {
            out << key + u'=' + value;
        }
        return out.join(u' ');
    };
    HotspotProfileSpec spec;
    spec.name = u"1h"_s;
    spec.sharedUsers = 0;
    spec.rateLimit = u" 2M/2M "_s;
    EXPECT_EQ(keys(spec.toRouterFields()), u"name=1h shared-users=unlimited rate-limit=2M/2M"_s);
    EXPECT_EQ(keys(spec.toRouterFields(true)),
              u"name=1h shared-users=unlimited rate-limit=2M/2M session-timeout=0s idle-timeout=none "
              u"keepalive-timeout=none"_s);

    spec.sharedUsers = 2;
    spec.sessionTimeout = u"1h"_s;
    spec.macCookieTimeout = u" 3d "_s;
    spec.addMacCookie = false;
    spec.addressPool = u"  "_s;
    spec.onLogin = u":log info in"_s;
    EXPECT_EQ(
        keys(spec.toRouterFields()),
        u"name=1h shared-users=2 rate-limit=2M/2M session-timeout=1h mac-cookie-timeout=3d add-mac-cookie=no "
        u"address-pool=none on-login=:log info in"_s);

    spec.onLoginOnly = true;
    EXPECT_EQ(keys(spec.toRouterFields(true)), u"name=1h on-login=:log info in"_s);
    spec.onLogin.reset();
    EXPECT_EQ(keys(spec.toRouterFields()), u"name=1h on-login="_s);
}

TEST(ValidityEngine, StatusLabels) {
    auto status = [](bool script, std::optional<int> version, bool policy, bool scheduler, bool enabled,
                     bool matches) {
        ValidityEngineStatus s;
        s.scriptPresent = script;
        s.installedVersion = version;
        s.scriptPolicySufficient = policy;
        s.schedulerPresent = scheduler;
        s.schedulerEnabled = enabled;
        s.schedulerMatches = matches;
        return s;
    };
    struct Case {
        ValidityEngineStatus status;
        QString label;
        bool ready;
    };
    const Case cases[] = {
        {status(false, std::nullopt, false, false, false, false), u"غير مثبّت"_s, false},
        {status(true, 8, true, true, true, true), u"مثبّت ويعمل (v8)"_s, true},
        {status(true, 7, true, true, false, true), u"يحتاج تحديث (v7 ← v8)"_s, false},
        {status(true, 8, true, true, false, true), u"المجدول معطّل — يحتاج تحديث"_s, false},
        {status(false, std::nullopt, false, true, true, true), u"يحتاج تحديث"_s, false},
        {status(true, 8, false, true, true, true), u"يحتاج تحديث"_s, false},
        {status(true, std::nullopt, true, false, false, false), u"يحتاج تحديث"_s, false},
        {status(true, 9, true, true, true, true), u"يحتاج تحديث"_s, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        EXPECT_EQ(c.status.label(), c.label);
        EXPECT_EQ(c.status.ready(), c.ready);
    }
}

TEST(ValidityEngine, RouterOsVersions) {
    struct Case {
        QString version;
        bool supported;
    };
    const Case cases[] = {
        {u"6.42.1"_s, false}, {u"6.43"_s, true},  {u"6.49.10 (long-term)"_s, true},
        {u"7.1"_s, true},     {u"5.26"_s, false}, {u""_s, true},
        {u"stable"_s, true},  {u"10.0"_s, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version.toStdString());
        EXPECT_EQ(ValidityEngine::routerOsSupported(c.version), c.supported);
    }
    EXPECT_EQ(ValidityEngine::parseRouterOsVersion(u"v7.14.3"_s), (std::pair{7, 14}));
    EXPECT_FALSE(ValidityEngine::parseRouterOsVersion(u"7"_s));
    EXPECT_FALSE(
        ValidityEngine::schedulerMatches(u"1m0s"_s, u"tavix-validity"_s, u"read,write,policy,test"_s));
}

TEST(DeviceMode, FlagsCommandsAndErrors) {
    const DeviceModeStatus status = DeviceModeStatus::fromRow(
        TextRow{{u"mode"_s, u"enterprise"_s}, {u"scheduler"_s, u"no"_s}, {u"hotspot"_s, u"yes"_s}});
    EXPECT_EQ(status.mode, u"enterprise"_s);
    EXPECT_EQ(status.missing(), QStringList{u"scheduler"_s});
    const DeviceModeStatus odd = DeviceModeStatus::fromRow(
        TextRow{{u"scheduler"_s, u"NO "_s}, {u"hotspot"_s, u"False"_s}, {u"fetch"_s, u""_s}});
    EXPECT_EQ(odd.missing(), (QStringList{u"scheduler"_s, u"hotspot"_s}));
    EXPECT_EQ(odd.missing({u"hotspot"_s, u"scheduler"_s}), (QStringList{u"hotspot"_s, u"scheduler"_s}));
    EXPECT_TRUE(odd.mode.isEmpty());

    EXPECT_EQ(DeviceMode::updateCommand({u"scheduler"_s, u"fetch"_s}),
              u"/system device-mode update scheduler=yes fetch=yes"_s);
    EXPECT_EQ(DeviceMode::flagLabel(u"scheduler"_s), u"المجدول (scheduler) — عدّاد الكروت والصلاحية"_s);
    EXPECT_EQ(DeviceMode::flagLabel(u"hotspot"_s), u"الهوتسبوت (hotspot)"_s);
    EXPECT_EQ(DeviceMode::flagLabel(u"fetch"_s), u"التنزيل (fetch)"_s);
    EXPECT_EQ(DeviceMode::flagLabel(u"traffic-gen"_s), u"traffic-gen"_s);

    // The details alone can name the device mode; such a refusal is never a rights problem.
    const auto inDetails =
        std::make_exception_ptr(MikroTikException(u"رفض"_s, 403, u"not allowed by device-mode"_s));
    EXPECT_TRUE(DeviceMode::isDeviceModeError(inDetails));
    EXPECT_FALSE(ValidityEngine::isPermissionError(inDetails));
    EXPECT_TRUE(ValidityEngine::isPermissionError(std::make_exception_ptr(MikroTikException(u"x"_s, 403))));
    EXPECT_TRUE(ValidityEngine::isPermissionError(
        std::make_exception_ptr(MikroTikException(u"x"_s, 400, u"Access Denied"_s))));
    EXPECT_FALSE(ValidityEngine::isPermissionError(std::make_exception_ptr(std::runtime_error("denied"))));
    EXPECT_FALSE(DeviceMode::isDeviceModeError(std::make_exception_ptr(MikroTikException(u"x"_s, 400))));
}
