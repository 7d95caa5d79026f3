/*
 * Turns what the alerts runner observed into desktop notices, with one rule per method: router
 * reachability, low card stock per profile, the daily sales summary with its next reminder, and
 * cards nearing their end. Every rule reads and updates the shared AlertState, which remembers
 * what was already announced so a notice is not repeated. Each rule sets the dirty flag when that
 * state changes, so the caller knows to save it. Per-subject notices take ids derived from a hash
 * of the subject, so each profile or card replaces only its own notice.
 */
#include "features/notifications/alerts_engine.h"

#include "core/utils/formatters.h"
#include "features/notifications/alert_ids.h"

#include <QSet>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tavix::notifications {

namespace {

// Maps a subject to an id from base to base + 999 using its stable hash; a hash of 123456 gives
// base + 456. Two subjects whose hashes leave the same remainder get the same id.
int rangedId(int base, const QString &subject) {
    return base + static_cast<int>(AlertIds::stableHash(subject) % 1000u);
}

qint64 secondsBetween(const QDateTime &from, const QDateTime &to) { return from.secsTo(to); }

} // namespace

// The engine starts clean, with m_dirty false, whatever state is passed in.
AlertsEngine::AlertsEngine(std::shared_ptr<NotificationService> service, AlertState state, AlertTuning tuning)
    : m_service(std::move(service))
    , m_state(std::move(state))
    , m_tuning(tuning) {}

QCoro::Task<bool> AlertsEngine::onRouterCheck(QDateTime at, bool online, QString routerKey, QString routerName,
                                              AlertSettings settings) {
    AlertState &s = m_state;
    // A different router starts from a clean slate, so a failure streak or offline notice of the
    // previous router never carries over to this one.
    if (s.routerKey != routerKey) {
        s.routerKey = routerKey;
        s.offlineNotified = false;
        s.offlineNotifiedAt.reset();
        s.failures = 0;
        s.firstFailureAt.reset();
        s.lastCheckAt.reset();
        m_dirty = true;
    }
    // With the rule off, the streak is dropped and the offline flag cleared, so turning the rule
    // back on never reports a return for an outage that was announced earlier. lastCheckAt is left
    // as it was.
    if (!settings.routerStatus) {
        s.failures = 0;
        s.firstFailureAt.reset();
        if (s.offlineNotified) {
            s.offlineNotified = false;
            m_dirty = true;
        }
        co_return false;
    }
    // The same poll time arriving twice must not count as a second failure.
    if (s.lastCheckAt == at) {
        co_return false; // this observation was evaluated already
    }
    s.lastCheckAt = at;
    const QString name = routerName.trimmed();
    const QString label = name.isEmpty() ? u"الراوتر"_s : u"الراوتر «"_s + name + u"»"_s;
    const std::shared_ptr<NotificationService> service = m_service;

    // Being online ends the streak. A return is announced only when an offline notice stands and
    // is at most backOnlineWindow old, one day by default. An older outage only clears the flag.
    if (online) {
        s.failures = 0;
        s.firstFailureAt.reset();
        if (!s.offlineNotified) {
            co_return false;
        }
        s.offlineNotified = false;
        m_dirty = true;
        if (!s.offlineNotifiedAt ||
            secondsBetween(*s.offlineNotifiedAt, at) > qint64(m_tuning.backOnlineWindow.count())) {
            co_return false;
        }
        const QString body = label + u" متصل الآن (أُبلغ عن الانقطاع "_s + fmtRelative(*s.offlineNotifiedAt, at) +
                             u")."_s;
        co_await service->show(AlertIds::routerStatus, u"عاد الاتصال بالراوتر"_s, body, AlertChannel::routerStatus);
        co_return true;
    }

    // firstFailureAt keeps the start of the streak, so the outage length below is measured from
    // the first failed check.
    s.failures += 1;
    if (!s.firstFailureAt) {
        s.firstFailureAt = at;
    }
    // A notice needs all of these: none already standing, at least failuresBeforeOffline failures,
    // the first failure at least minOutage ago, and no earlier offline notice within
    // offlineRepeat. With the defaults, failures at 0, 20 and 40 s make three failures but only 40
    // s of outage, so the notice waits for a fourth failure at 60 s.
    if (s.offlineNotified || s.failures < m_tuning.failuresBeforeOffline ||
        secondsBetween(*s.firstFailureAt, at) < qint64(m_tuning.minOutage.count()) ||
        (s.offlineNotifiedAt &&
         secondsBetween(*s.offlineNotifiedAt, at) < qint64(m_tuning.offlineRepeat.count()))) {
        co_return false;
    }
    s.offlineNotified = true;
    // The back-online window and the repeat gap are both measured from this time.
    s.offlineNotifiedAt = at;
    m_dirty = true;
    co_await service->show(AlertIds::routerStatus, u"انقطع الاتصال بالراوتر"_s,
                           u"تعذر الوصول إلى "_s + label + u" — تحقق من الشبكة أو من تشغيل الراوتر."_s,
                           AlertChannel::routerStatus);
    co_return true;
}

QCoro::Task<int> AlertsEngine::onLowStock(QList<dashboard::ProfileStock> stock, QDateTime now,
                                          AlertSettings settings, int threshold) {
    // With the rule off, or with a threshold below one, it returns 0 without touching the per-day
    // record.
    if (!settings.lowStock || threshold < 1) {
        co_return 0;
    }
    const QString today = fmtDate(now);
    // Drops every record from an earlier day, so each profile can be announced once per local day.
    // Days are compared as text formatted by fmtDate.
    for (auto it = m_state.lowStock.begin(); it != m_state.lowStock.end();) {
        if (it.value() != today) {
            it = m_state.lowStock.erase(it);
            m_dirty = true;
        } else {
            ++it;
        }
    }
    const std::shared_ptr<NotificationService> service = m_service;
    int shown = 0;
    for (const dashboard::ProfileStock &entry : stock) {
        // Skips profiles at or above the threshold and profiles already announced today. With
        // threshold 10, a profile with 3 cards gets the low-stock text, and one with 0 or fewer
        // gets the sold-out text.
        if (entry.available >= threshold || m_state.lowStock.value(entry.profile) == today) {
            continue;
        }
        // Recorded before the notice is sent, so the profile counts as announced for today even if
        // the platform drops the notice.
        m_state.lowStock.insert(entry.profile, today);
        m_dirty = true;
        const QString count = QString::number(entry.available);
        const bool empty = entry.available <= 0;
        const QString title = empty ? u"نفدت كروت «"_s + entry.profile + u"»"_s
                                    : u"مخزون «"_s + entry.profile + u"» منخفض"_s;
        const QString body = empty ? u"لا توجد كروت متاحة للبيع في بروفايل "_s + entry.profile + u". ولّد دفعة جديدة."_s
                                   : u"تبقّى "_s + count + u" كارت فقط (الحد "_s + QString::number(threshold) +
                                         u"). ولّد أو اطبع دفعة جديدة."_s;
        co_await service->show(rangedId(AlertIds::lowStockBase, entry.profile), title, body, AlertChannel::lowStock);
        ++shown;
    }
    co_return shown;
}

QCoro::Task<bool> AlertsEngine::onDailySummary(QString currency, SalesLoader sales, QDateTime now,
                                               AlertSettings settings) {
    const std::shared_ptr<NotificationService> service = m_service;
    // With the summary off, a recorded reminder is forgotten and its notice withdrawn. Nothing
    // happens when none was recorded.
    if (!settings.dailySummary) {
        if (m_state.summaryScheduled) {
            m_state.summaryScheduled.reset();
            m_dirty = true;
            co_await service->cancel(AlertIds::dailySummary);
        }
        co_return false;
    }
    const QString today = fmtDate(now);
    const QDateTime at = settings.summaryAt(now);
    // Today's and tomorrow's midnight in now's zone form the half-open range the loader reads.
    const QDateTime dayStart = sameZone(now.date(), QTime(0, 0), now);
    const QDateTime dayEnd = sameZone(now.date().addDays(1), QTime(0, 0), now);
    bool shownNow = false;
    // Shown at most once per local day, on the first call at or after today's summary time. If the
    // loader throws, summaryDay stays unset, so a later call tries again.
    if (now >= at && m_state.summaryDay != today) {
        const DailySales day = co_await sales(dayStart, dayEnd);
        co_await service->show(AlertIds::dailySummary, u"ملخص مبيعات اليوم "_s + fmtDate(dayStart),
                               summaryBody(day, currency), AlertChannel::dailySummary);
        m_state.summaryDay = today;
        m_dirty = true;
        shownNow = true;
    }
    // After today's time, or once today's summary is out, the reminder moves to summaryAt(dayEnd);
    // before that it stays at today's time. For example, if today's time is 21:00, a call at 18:00
    // keeps 21:00, while a call at 21:05 shows the summary and schedules summaryAt(dayEnd).
    const QDateTime next = (now >= at || m_state.summaryDay == today) ? settings.summaryAt(dayEnd) : at;
    // Comparing epoch milliseconds keeps an unchanged reminder from being rescheduled on every
    // tick.
    if (m_state.summaryScheduled != next.toMSecsSinceEpoch()) {
        // Recorded also when the platform refuses it: the next tick does not ask again.
        m_state.summaryScheduled = next.toMSecsSinceEpoch();
        m_dirty = true;
        co_await service->scheduleOnce(next, AlertIds::dailySummary, u"ملخص مبيعات اليوم"_s,
                                       u"افتح تافكس برو لمراجعة مبيعات اليوم وإيراداته."_s,
                                       AlertChannel::dailySummary);
    }
    co_return shownNow;
}

QCoro::Task<int> AlertsEngine::onCardExpiry(QList<ExpiringCard> cards, std::chrono::minutes lead, QDateTime now) {
    // A lead of zero or less never brings a card close enough, so it returns 0 and leaves the
    // records alone.
    if (lead <= 0min) {
        co_return 0;
    }
    const qint64 leadMs = std::chrono::duration_cast<std::chrono::milliseconds>(lead).count();
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const QDateTime horizon = now.addMSecs(leadMs);
    QSet<QString> names;
    for (const ExpiringCard &card : cards) {
        names.insert(card.username);
    }
    // Forgets notices for cards no longer listed and notices older than the lead, so a card can be
    // announced again once a whole lead has passed since its last notice.
    for (auto it = m_state.cardExpiry.begin(); it != m_state.cardExpiry.end();) {
        if (!names.contains(it.key()) || nowMs - it.value() > leadMs) {
            it = m_state.cardExpiry.erase(it);
            m_dirty = true;
        } else {
            ++it;
        }
    }
    const std::shared_ptr<NotificationService> service = m_service;
    int shown = 0;
    for (const ExpiringCard &card : cards) {
        // Only cards ending after now and no later than now + lead qualify. With a 60-minute lead,
        // a card ending in 30 minutes qualifies, while one ending in 90 minutes or one already
        // ended does not.
        if (!(now < card.expiresAt && card.expiresAt <= horizon)) {
            continue;
        }
        // A notice within the last lead suppresses a repeat: with a 60-minute lead, a card
        // announced 20 minutes ago is skipped.
        if (const auto notice = m_state.cardExpiry.constFind(card.username);
            notice != m_state.cardExpiry.cend() && nowMs - notice.value() <= leadMs) {
            continue;
        }
        m_state.cardExpiry.insert(card.username, nowMs);
        m_dirty = true;
        // A blank label falls back to the trimmed username.
        const QString label = card.label.trimmed().isEmpty() ? card.username.trimmed() : card.label.trimmed();
        const QDateTime local = inZoneOf(card.expiresAt, now);
        const QString body = u"الكرت «"_s + label + u"» ينتهي "_s + fmtRelative(card.expiresAt, now) + u" ("_s +
                             fmtDateTime(local) + u")."_s;
        co_await service->show(rangedId(AlertIds::cardExpiryBase, card.username), u"كرت قارب الانتهاء"_s, body,
                               AlertChannel::cardExpiry);
        ++shown;
    }
    co_return shown;
}

// Zero sales gives a fixed no-sales text whatever the card and revenue figures are. Otherwise the
// sale count, card count and revenue are joined with bullet separators.
QString AlertsEngine::summaryBody(const DailySales &sales, const QString &currency) {
    if (sales.sales == 0) {
        return u"لا توجد مبيعات مسجّلة اليوم."_s;
    }
    return u"عمليات البيع: "_s + fmtInt(sales.sales) + u" • الكروت: "_s + fmtInt(sales.cards) + u" • الإيراد: "_s +
           fmtMoney(sales.revenue, currency);
}

// Static, so the settings screen can post a test notice through any service without an engine. It
// uses its own fixed id and the router-status channel.
QCoro::Task<> AlertsEngine::sendTest(std::shared_ptr<NotificationService> service) {
    co_await service->show(AlertIds::test, u"إشعار تجريبي"_s, u"الإشعارات تعمل على هذا الجهاز"_s,
                           AlertChannel::routerStatus);
}

} // namespace tavix::notifications
