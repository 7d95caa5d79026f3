#pragma once

// Public face: the root runner chain makes this runner in its row.

#include "domain/runners/background_runner.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>

namespace tavix::router_backup {

// The automatic router backups while the application runs: 30 s after start, then every 3 hours,
// the active router's configuration export and users backup are taken when due. A turn does
// nothing for a guest, while the emergency lock is on or its state is unknown, and never
// overlaps the one before it.
class RouterAutoBackupRunner : public runners::BackgroundRunner {
    Q_OBJECT
public:
    static inline const QString name = QStringLiteral("RouterAutoBackupRunner");
    static constexpr std::chrono::seconds firstDelay{30};
    static constexpr std::chrono::seconds period{10'800};
    static runners::RunnerSchedule defaultSchedule();

    explicit RouterAutoBackupRunner(state::ProviderContainer &container, QObject *parent = nullptr);
};

// One turn; the job of the runner's row. Its failures go to the console.
QCoro::Task<bool> routerAutoBackupTurn(runners::RunnerTurn turn);

} // namespace tavix::router_backup
