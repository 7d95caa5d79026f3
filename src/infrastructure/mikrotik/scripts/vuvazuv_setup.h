#pragma once

#include "infrastructure/mikrotik/file_records.h"
#include "infrastructure/mikrotik/hotspot_records.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tavix::mikrotik {

class MikroTikClient;

// One counter scheduler found on the router.
struct VuvazuvCounter {
    RouterSchedulerInfo scheduler;
    // The source of the script the scheduler runs when it was read, else its on-event.
    QString code;
    std::optional<QString> scriptName;

    bool current() const;
    // The scheduler runs every minute ("1m", "00:01:00", "60s" or "1m0s").
    bool everyMinute() const;
    bool operator==(const VuvazuvCounter &) const = default;
};

// What a profile's on-login script does about the first-login stamp.
enum class VuvazuvLoginState {
    ok,       // holds the current stamp block
    missing,  // blank
    outdated, // an older stamp block or other VuvaZuv stamp code
    foreign,  // a script that does not stamp
};

// A read of one router against the VuvaZuv conventions.
struct VuvazuvAudit {
    // Profile name → shared users (1 when the profile gives fewer than 2), in profile order.
    QList<std::pair<QString, int>> sharedUsers;
    QList<VuvazuvCounter> timeCounters;
    QList<VuvazuvCounter> dataCounters;
    // Profile name → its login state, in the router's profile order.
    QList<std::pair<QString, VuvazuvLoginState>> logins;
    // The application's old engine scripts and schedulers still on the router.
    QStringList appScripts;
    QStringList appSchedulers;
    // Users in the application's older marker format (read only when asked for users).
    QList<RouterHotspotUser> legacyCards;

    // The counter that does the work: the first enabled one under a name of its own, else the
    // first enabled one, else the first.
    std::optional<VuvazuvCounter> timeCounter() const;
    std::optional<VuvazuvCounter> dataCounter() const;
    // The enabled counters besides the two primaries: time ones first.
    QList<VuvazuvCounter> duplicates() const;
    bool timeOk() const;
    bool dataOk() const;
    bool loginOk(const QString &profile) const;
    QStringList profilesToFix() const;
    // The application's old scripts, then its schedulers, each name once.
    QStringList conflicts() const;
    // Shared users of a profile; 1 when the audit does not know it.
    int sharedUsersOf(const QString &profile) const;
    // What is wrong, in Arabic, in a fixed order; empty when the router is set up.
    QStringList problems() const;
};

// Reads a router against the VuvaZuv conventions and brings it to them step by step.
class VuvazuvSetup {
public:
    using Clock = std::function<QDateTime()>;
    using StepListener = std::function<void(const QString &step)>;

    VuvazuvSetup(std::shared_ptr<MikroTikClient> client, Clock now);

    static inline const QStringList appScriptNames{
        QStringLiteral("tavix-validity"), QStringLiteral("tavix-watchdog"),
        QStringLiteral("tavix-profile-validity"), QStringLiteral("tavix-data-guard")};
    // In the order they are removed.
    static inline const QStringList appSchedulerNames{QStringLiteral("tavix-watchdog"),
                                                      QStringLiteral("tavix-validity"),
                                                      QStringLiteral("tavix-data-guard")};

    static VuvazuvLoginState loginState(const QString &onLogin);
    // The script a scheduler's on-event runs, or none.
    static std::optional<QString> scriptRunBy(const QString &onEvent);

    // Read only. `users`: also list the hotspot users to find cards in the old format.
    QCoro::Task<VuvazuvAudit> audit(bool users);
    // Audits, then repairs what the audit found, one step at a time; returns the step texts,
    // each also given to `onStep` as it happens. A router with nothing to repair gets no write.
    // One repair runs at a time per router client: a call while one runs joins it (its
    // listener hears the steps taken so far at once) and gets the same result.
    QCoro::Task<QStringList> apply(StepListener onStep = {}, bool users = true);

private:
    QCoro::Task<QStringList> applyNow(bool users, StepListener report);

    std::shared_ptr<MikroTikClient> m_client;
    Clock m_now;
};

} // namespace tavix::mikrotik
