// The uptime caps of cards whose time a validity script governs, and the extension of one
// user's validity for each kind of card.

#include "features/hotspot_users/hotspot_users_service.h"

#include "core/security/guest_guard.h"
#include "core/utils/app_clock.h"
#include "core/utils/formatters.h"
#include "infrastructure/mikrotik/comment_markers.h"
#include "infrastructure/mikrotik/mikrotik_client.h"

#include <QJsonObject>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using tavix::mikrotik::VuvazuvMarkers;

namespace tavix::hotspot {

namespace {

// The action name both cap repairs pass to ensureNotGuest.
const QString capsAction = u"إصلاح زمن الكروت"_s;

// The time a view's card is known to have: its validity marker, else its VuvaZuv minutes.
qint64 knownSeconds(const HotspotUserView &view) {
    // A validity marker wins over VuvaZuv minutes when both exist; with neither the result is 0,
    // e.g. 90 minutes gives 5400.
    if (const auto v = view.validitySeconds()) {
        return *v;
    }
    if (const auto m = view.vuvazuvMinutes()) {
        return qint64(*m) * 60;
    }
    return 0;
}

// The limit a card should carry when its profile lets `sharedUsers` devices use it. Plain cards
// multiply their known time, e.g. 3600 s × 3 gives 10800. VuvaZuv cards add the uptime already
// used once they have started, e.g. 1200 + 2 × 1800 gives 4800.
qint64 expectedCap(const HotspotUserView &view, int sharedUsers) {
    if (!view.vuvazuvMinutes()) {
        return knownSeconds(view) * sharedUsers;
    }
    const qint64 used = view.vuvazuvStarted() ? view.uptime().count() : 0;
    return used + sharedUsers * knownSeconds(view);
}

QString routerDuration(qint64 seconds) { return toRouterOsDuration(std::chrono::seconds(seconds)); }

mikrotik::HotspotUserUpdate capUpdate(const QString &limit) {
    mikrotik::HotspotUserUpdate update;
    update.limitUptime = limit;
    return update;
}

QStringList namesOf(const QList<HotspotUserView> &views) {
    QStringList names;
    for (const HotspotUserView &view : views) {
        names.append(view.user().name);
    }
    return names;
}

} // namespace

// With a batch, its time mode decides. Without one, a card is usage type when its router limit is
// below its minutes in seconds, e.g. a limit of 1800 s against 60 minutes (3600 s).
bool HotspotUsersService::vuvazuvUsageType(const HotspotUserView &view) {
    if (const cards::CardBatch *batch = view.batch()) {
        return batch->timeMode == CardTimeMode::Usage || batch->timeMode == CardTimeMode::UsageWindow;
    }
    const auto limit = view.limitUptime();
    const auto minutes = view.vuvazuvMinutes();
    return limit && minutes && *minutes > 0 && limit->count() < qint64(*minutes) * 60;
}

QList<HotspotUserView> HotspotUsersService::missingUptimeCap(const QList<HotspotUserView> &views) {
    QList<HotspotUserView> missing;
    for (const HotspotUserView &view : views) {
        // Disabled users, users that already have a limit and users without a router id are
        // skipped; the router update is addressed by id.
        if (view.user().disabled || view.limitUptime() || !view.user().id || view.user().id->isEmpty()) {
            continue;
        }
        const auto validity = view.validitySeconds();
        // A validity marker of 0 s does not fall back to the minutes; the minutes count only when
        // no marker exists.
        const bool known = validity ? *validity >= 1 : view.vuvazuvMinutes().value_or(0) > 0;
        if (known) {
            missing.append(view);
        }
    }
    return missing;
}

QList<HotspotUserView> HotspotUsersService::autoRepairable(const QList<HotspotUserView> &views) {
    QList<HotspotUserView> repairable;
    for (const HotspotUserView &view : missingUptimeCap(views)) {
        if (view.validitySeconds() || view.card() || view.vuvazuvMinutes()) {
            repairable.append(view);
        }
    }
    return repairable;
}

QCoro::Task<QHash<QString, int>> HotspotUsersService::sharedUsersByProfile() {
    QHash<QString, int> shared;
    try {
        const QList<mikrotik::HotspotProfileInfo> profiles = co_await m_with.client->getHotspotProfileInfos();
        for (const mikrotik::HotspotProfileInfo &profile : profiles) {
            // A profile without a value counts as 1, values below 2 become 1, and large values are
            // capped at 1,000,000 before narrowing to int.
            const qint64 n = profile.sharedUsers.value_or(1);
            shared.insert(profile.name, n >= 2 ? int(std::min<qint64>(n, 1'000'000)) : 1);
        }
    } catch (...) {
        shared.clear(); // every profile counts one device
    }
    co_return shared;
}

// Writes one limit per user lacking it, in list order, reporting (done, total) after each success.
// The first failing call stops the loop; the users already changed are audited and then a
// BulkStoppedError carries done, total and the original exception.
QCoro::Task<int> HotspotUsersService::repairUptimeCaps(QList<HotspotUserView> views, Progress progress) {
    // The guest check runs before any router call.
    m_with.guard->ensureNotGuest(capsAction);
    const QList<HotspotUserView> missing = missingUptimeCap(views);
    if (missing.isEmpty()) {
        co_return 0;
    }
    // Profiles are read only when some user needs a cap.
    const QHash<QString, int> shared = co_await sharedUsersByProfile();
    const int total = int(missing.size());
    int done = 0;
    std::exception_ptr stopped;
    for (const HotspotUserView &view : missing) {
        // An unknown profile counts as one device.
        const qint64 cap = expectedCap(view, shared.value(view.user().profile, 1));
        try {
            co_await m_with.client->updateHotspotUser(*view.user().id, capUpdate(routerDuration(cap)));
        } catch (...) {
            stopped = std::current_exception();
            break;
        }
        ++done;
        if (progress) {
            progress(done, total);
        }
    }
    // The users already changed are audited also when the repair stopped.
    if (done > 0) {
        // Because updates run in list order, this prefix names exactly the users that succeeded.
        co_await audit(u"repair-uptime-cap"_s, namesOf(missing.mid(0, done)), QJsonObject());
    }
    if (stopped) {
        throw BulkStoppedError(u"أُصلح زمن"_s, done, total, stopped);
    }
    co_return done;
}

// Raises VuvaZuv limits that are too low for a shared profile and, with clearPlain, clears plain
// users' limits that merely copy their comment minutes. All clears run before any raise, both
// count toward one progress total, and a failure stops both phases.
QCoro::Task<WrongCapsFix> HotspotUsersService::fixWrongCaps(QList<HotspotUserView> views, bool clearPlain,
                                                            Progress progress) {
    m_with.guard->ensureNotGuest(capsAction);
    const QHash<QString, int> shared = co_await sharedUsersByProfile();
    const QString markerDomain = VuvazuvMarkers::fixedMarkerDomain.toLower();
    QList<HotspotUserView> toClear;
    QList<std::pair<HotspotUserView, qint64>> toRaise;
    for (const HotspotUserView &view : std::as_const(views)) {
        const auto limit = view.limitUptime();
        if (view.user().disabled || !limit || !view.user().id || view.user().id->isEmpty()) {
            continue;
        }
        if (view.vuvazuvMinutes()) {
            const int n = shared.value(view.user().profile, 1);
            const qint64 expected = expectedCap(view, n);
            // Only profiles shared by more than one device, non-usage cards and limits below
            // expected are raised; VuvaZuv users never reach the clearing checks below.
            if (n > 1 && !vuvazuvUsageType(view) && limit->count() < expected) {
                toRaise.append({view, expected});
            }
            continue;
        }
        // Clearing needs clearPlain, no card and no validity marker.
        if (!clearPlain || view.card() || view.validitySeconds()) {
            continue;
        }
        const QString email = view.user().email.trimmed().toLower();
        // Users whose email carries the marker domain or a stamp are left untouched.
        if (email.endsWith(markerDomain) || VuvazuvMarkers::isStamp(email)) {
            continue;
        }
        const auto minutes = VuvazuvMarkers::commentMinutes(view.user().comment);
        // A limit counts as a copy when it equals the comment's minutes exactly, e.g. comment 30
        // with a limit of 1800 s.
        if (minutes && qint64(*minutes) * 60 == limit->count()) {
            toClear.append(view);
        }
    }

    WrongCapsFix fix;
    const int total = int(toClear.size() + toRaise.size());
    std::exception_ptr stopped;
    for (const HotspotUserView &view : std::as_const(toClear)) {
        try {
            // Clearing writes a zero duration as the limit.
            co_await m_with.client->updateHotspotUser(*view.user().id, capUpdate(u"00:00:00"_s));
        } catch (...) {
            stopped = std::current_exception();
            break;
        }
        ++fix.cleared;
        if (progress) {
            progress(fix.cleared, total);
        }
    }
    // Raising starts only after every clear succeeded.
    if (!stopped) {
        for (const auto &[view, cap] : std::as_const(toRaise)) {
            try {
                co_await m_with.client->updateHotspotUser(*view.user().id, capUpdate(routerDuration(cap)));
            } catch (...) {
                stopped = std::current_exception();
                break;
            }
            ++fix.raised;
            if (progress) {
                // Progress counts across both lists, so it ends at total.
                progress(fix.cleared + fix.raised, total);
            }
        }
    }
    if (fix.cleared + fix.raised > 0) {
        // Audit names follow processing order: the cleared prefix, then the raised prefix.
        QStringList names = namesOf(toClear.mid(0, fix.cleared));
        for (qsizetype i = 0; i < fix.raised; ++i) {
            names.append(toRaise.at(i).first.user().name);
        }
        const QJsonObject extra{{u"cleared"_s, fix.cleared}, {u"raised"_s, fix.raised}};
        co_await audit(u"fix-wrong-caps"_s, names, extra);
    }
    if (stopped) {
        throw BulkStoppedError(u"صُحّح زمن"_s, fix.cleared + fix.raised, total, stopped);
    }
    co_return fix;
}

// Adds `extra` seconds to one user in the form its card kind uses, sends one update, re-enables a
// disabled user, then audits. Non-positive amounts and users without an id are rejected before any
// router call.
QCoro::Task<> HotspotUsersService::extendValidity(HotspotUserView view, std::chrono::seconds extra) {
    m_with.guard->ensureNotGuest(u"تمديد الصلاحية"_s);
    if (extra.count() <= 0) {
        throw ArgumentError(u"مدة التمديد يجب أن تكون أكبر من صفر"_s);
    }
    if (!view.user().id || view.user().id->isEmpty()) {
        throw StateError(u"معرّف المستخدم غير معروف — حدّث القائمة"_s);
    }
    const QDateTime now = m_with.clock->now();
    const qint64 s = extra.count();
    const QString id = *view.user().id;
    const auto limit = view.limitUptime();
    const qint64 uptime = view.uptime().count();
    mikrotik::HotspotUserUpdate update;

    if (const auto validity = view.validitySeconds()) {
        const qint64 v = *validity;
        if (limit) {
            // The limit grows by the extra once per validity period it holds, rounded and clamped
            // to 1..100. Example: limit 7200, validity 3600 and extra 600 give k = 2 and a new
            // limit of 8400. A validity of 0 divides by 1.
            const double ratio = double(limit->count()) / double(v > 0 ? v : 1);
            const qint64 k = std::clamp<qint64>(qint64(std::llround(ratio)), 1, 100);
            update.limitUptime = routerDuration(limit->count() + s * k);
        }
        const QString &comment = view.user().comment;
        if (const auto expires = view.validityExpiresAt()) {
            // An expiry already past is extended from now, not from the old date.
            const QDateTime from = std::max(*expires, now);
            update.comment = mikrotik::ValidityMarkers::withMarkers(comment, v, from.addSecs(s).toSecsSinceEpoch());
        } else {
            // Without an expiry time, the validity length itself grows by the extra.
            update.comment = mikrotik::ValidityMarkers::withMarkers(comment, v + s);
        }
    } else if (const auto minutes = view.vuvazuvMinutes()) {
        if (limit) {
            // Starts from the larger of limit and used uptime, so an overrun user still gets the
            // full extra: limit 3600, uptime 4000 and extra 600 give 4600.
            update.limitUptime = routerDuration(s + std::max<qint64>(limit->count(), uptime));
        }
        const qint64 m = *minutes;
        // Usage-type cards keep their minute count; the others add the extra rounded up to whole
        // minutes, e.g. 30 minutes plus 61 s gives 32.
        const qint64 left = vuvazuvUsageType(view) ? (m < 1 ? 40000 : m) : m + (s + 59) / 60;
        update.comment = QString::number(left);
    } else {
        // Users with neither marker can be extended only through their router limit.
        if (!limit) {
            throw StateError(u"هذا المستخدم بلا حد زمني على الراوتر (الزمن يديره البروفايل أو غير محدود)"_s);
        }
        update.limitUptime = routerDuration(s + std::max<qint64>(limit->count(), uptime));
    }
    co_await m_with.client->updateHotspotUser(id, update);
    // Enabling follows the update, so a failed update leaves the user disabled.
    if (view.user().disabled) {
        const QStringList ids{id};
        co_await m_with.client->setHotspotUsersDisabled(ids, false);
    }
    const QStringList names{view.user().name};
    const QJsonObject details{{u"seconds"_s, s}};
    co_await audit(u"extend-validity"_s, names, details);
}

} // namespace tavix::hotspot
