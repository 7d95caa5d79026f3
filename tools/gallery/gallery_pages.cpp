#include "gallery_pages.h"

#include "core/utils/app_clock.h"
#include "core/utils/app_exception.h"
#include "features/audit_log/audit_log_controller.h"
#include "features/legal/about_controller.h"

#include <QQuickItem>

#include <chrono>

using namespace Qt::StringLiterals;

namespace tavix::gallery {

namespace {

using audit_log::AuditEntry;
using audit_log::AuditLogController;

QUrl frame() {
    return QUrl(u"qrc:/Tavix/Gallery/ScreenFrame.qml"_s);
}

QVariantMap screen(const QUrl &url, const QString &snack = {}) {
    return {{u"screen"_s, url}, {u"snack"_s, snack}};
}

std::vector<AuditEntry> sampleRecords() {
    const QDateTime base(QDate(2026, 12, 14), QTime(18, 42));
    return {
        {base, u"admin"_s, u"إنشاء دفعة"_s, u"batch"_s, u"B-20261214-0007"_s,
         uR"({"count":50,"profile":"يوم واحد","failedChunks":[]})"_s},
        {base.addSecs(-600), u"admin"_s, u"طباعة"_s, u"batch"_s, u"B-20261214-0006"_s, u"{}"_s},
        {base.addSecs(-3600), u"كاشير 1"_s, u"بيع كروت"_s, u"batch"_s, u"B-20261213-0002"_s,
         uR"({"amount":250.5,"reseller":{"name":"محل النور","id":"R-3"}})"_s},
        {base.addSecs(-7200),
         u"admin"_s,
         u"تفعيل قفل الطوارئ"_s,
         u"system"_s,
         {},
         uR"({"reason":"صيانة"})"_s},
        {base.addSecs(-86400), u"admin"_s, u"تغيير إعدادات"_s, u"system"_s, {}, u"{}"_s},
        // A record whose stored details are no JSON object still shows, as its text.
        {base.addSecs(-90000), u"admin"_s, u"إجراء على الراوتر"_s, u"router"_s, u"r1"_s, u"[\"reboot\"]"_s},
        {base.addSecs(-172800), u"admin"_s, u"تعديل دفعة"_s, u"batch"_s, u"B-20261212-0001"_s,
         u"{\"note\":\"مكتب\"}"_s},
    };
}

void useRecords(std::function<std::vector<AuditEntry>()> make) {
    AuditLogController::setSource([make]() -> QCoro::Task<std::vector<AuditEntry>> { co_return make(); });
}

} // namespace

QQuickItem *itemInTree(QQuickItem *from, const QString &name) {
    if (from->objectName() == name) {
        return from;
    }
    for (QQuickItem *child : from->childItems()) {
        if (QQuickItem *found = itemInTree(child, name)) {
            return found;
        }
    }
    return nullptr;
}

std::vector<Page> pages() {
    const QUrl audit(u"qrc:/Tavix/AuditLog/AuditLogScreen.qml"_s);
    const QUrl deviceMode(u"qrc:/Tavix/Gallery/DeviceModePreview.qml"_s);
    std::vector<Page> all = {
        {u"ui-kit"_s, QUrl(u"qrc:/Tavix/Gallery/KitGallery.qml"_s), {}, 1900, {}},
        {u"about"_s, frame(), screen(legal::aboutAppRoute()), 720,
         [] { legal::AboutController::setLoader(nullptr); }},
        {u"about-no-info"_s, frame(), screen(legal::aboutAppRoute(), u"تم نسخ بريد الدعم"_s), 720,
         [] {
             legal::AboutController::setLoader(
                 []() -> QCoro::Task<std::optional<legal::PackageInfo>> { co_return std::nullopt; });
         }},
        {u"licences"_s, frame(), screen(legal::licensesRoute()), 900,
         [] { legal::AboutController::setLoader(nullptr); }},
        {u"privacy"_s, frame(), screen(legal::privacyPolicyRoute()), 1600, {}},
        {u"audit"_s, frame(), screen(audit), 900, [] { useRecords(sampleRecords); }},
        {u"audit-loading"_s, frame(), screen(audit), 720,
         [] {
             AuditLogController::setSource([]() -> QCoro::Task<std::vector<AuditEntry>> {
                 co_await AppClock::system()->sleep(std::chrono::hours(1));
                 co_return {};
             });
         }},
        {u"audit-error"_s, frame(), screen(audit), 720,
         [] {
             AuditLogController::setSource([]() -> QCoro::Task<std::vector<AuditEntry>> {
                 throw AppException(u"تعذر فتح قاعدة البيانات"_s);
                 co_return {};
             });
         }},
        {u"audit-empty"_s, frame(), screen(audit), 720,
         [] { useRecords([] { return std::vector<AuditEntry>{}; }); }},
        {u"device-mode-waiting"_s, deviceMode, {{u"phase"_s, u"waiting"_s}}, 720, {}},
        {u"device-mode-timed-out"_s, deviceMode, {{u"phase"_s, u"timedOut"_s}}, 720, {}},
        {u"device-mode-rejected"_s,
         deviceMode,
         {{u"phase"_s, u"rejected"_s}, {u"error"_s, u"not allowed by device-mode"_s}},
         720,
         {}},
        {u"device-mode-confirmed"_s, deviceMode, {{u"phase"_s, u"confirmed"_s}}, 720, {}},
    };
    for (Page &page : shellPages()) {
        all.push_back(std::move(page));
    }
    for (Page &page : dashboardPages()) {
        all.push_back(std::move(page));
    }
    for (Page &page : routersPages()) {
        all.push_back(std::move(page));
    }
    for (Page &page : routerScriptsPages()) {
        all.push_back(std::move(page));
    }
    for (Page &page : alertsPages()) {
        all.push_back(std::move(page));
    }
    for (Page &page : routerHealthPages()) {
        all.push_back(std::move(page));
    }
    for (Page &page : routerSetupPages()) {
        all.push_back(std::move(page));
    }
    for (Page &page : accountPages()) {
        all.push_back(std::move(page));
    }
    for (Page &page : accountTabPages()) {
        all.push_back(std::move(page));
    }
    for (Page &page : adminDeliveryPages()) {
        all.push_back(std::move(page));
    }
    for (Page &page : financialsPages()) {
        all.push_back(std::move(page));
    }
    for (Page &page : studioPages()) {
        all.push_back(std::move(page));
    }
    for (Page &page : studioDesignPages()) {
        all.push_back(std::move(page));
    }
    for (Page &page : vaultPages()) {
        all.push_back(std::move(page));
    }
    for (Page &page : hotspotUsersPages()) {
        all.push_back(std::move(page));
    }
    for (Page &page : reportsPages()) {
        all.push_back(std::move(page));
    }
    return all;
}

} // namespace tavix::gallery
