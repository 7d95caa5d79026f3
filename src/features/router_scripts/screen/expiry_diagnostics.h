#pragma once

#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

namespace tavix {
class AppClock;
}
namespace tavix::mikrotik {
class MikroTikClient;
}
namespace tavix::router_scripts {

// The card-expiry report: one plain Arabic text that tells support what the router does about
// ending cards (its clock, the validity engine and a trial run of it, the other scripts, every
// scheduler, each profile's on-login script, a census of the hotspot users and the recent log
// lines). User names are masked wherever they appear, so the text can be passed on. Reads the
// router afresh on every build, one request at a time.
class ExpiryDiagnostics {
public:
    ExpiryDiagnostics(std::shared_ptr<mikrotik::MikroTikClient> client, std::shared_ptr<AppClock> clock);

    // Fewer than 5 characters: as many "•"; else the first 2, "•" for the middle and the last 2.
    static QString mask(const QString &name);
    // The first `limit` characters and "…" when the text is longer.
    static QString shorten(const QString &text, int limit);
    // The drift in days (from 48 h), hours and minutes, minutes, or seconds, with its direction.
    static QString dur(std::chrono::milliseconds drift);
    // Every whole-word occurrence of one of `names` masked, the longer names first.
    static QString maskNames(const QString &text, const QStringList &names);

    // The report around a cards section already written (none: the users were not read), with
    // `names` masked in the texts copied from the router.
    QCoro::Task<QString> report(std::optional<QString> cardsSection, QStringList names);

private:
    QCoro::Task<QString> section(QString title, QCoro::Task<QStringList> reader);
    QCoro::Task<QStringList> routerLines();
    QCoro::Task<QStringList> clockLines(QDateTime now);
    QCoro::Task<QStringList> engineLines();
    QCoro::Task<QStringList> trialRunLines();
    QCoro::Task<QStringList> otherScriptLines();
    QCoro::Task<QStringList> schedulerLines(QStringList names);
    QCoro::Task<QStringList> profileLines(QStringList names);
    QCoro::Task<QStringList> logLines(QStringList names);

    std::shared_ptr<mikrotik::MikroTikClient> m_client;
    std::shared_ptr<AppClock> m_clock;
};

std::shared_ptr<ExpiryDiagnostics> buildExpiryDiagnostics(state::Ref &ref);
// A new report builder over each new router client.
inline const state::Provider<std::shared_ptr<ExpiryDiagnostics>> expiryDiagnosticsProvider{
    QStringLiteral("expiryDiagnostics"), buildExpiryDiagnostics};

} // namespace tavix::router_scripts
