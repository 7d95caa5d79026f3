#pragma once

#include "core/state/provider_container.h"
#include "features/router_setup/factory_setup_form.h"
#include "features/router_setup/router_setup_service.h"
#include "infrastructure/ftp/upload_report.h"
#include "infrastructure/mikrotik/system_records.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

namespace tavix::router_setup {

// The factory setup of the active router: a backup on the router, the setup script uploaded by
// FTP, the new login kept in the account, the wipe that runs the script after the restart; then
// the connection switched to the new address, the wait for the router, the one-tap setup, a
// start card and a check of the result. The four steps are virtual for stand-ins that play a
// setup without a router. It reads the client, the settings and the account at
// the moment it needs them, so the client rebuilt for the new address is the one it uses.
class FactorySetup {
public:
    static inline const QString guestAction = QStringLiteral("برمجة الراوتر من الصفر");
    static inline const QString recoveryCodesKey = QStringLiteral("factorySetup.recoveryCodes");
    static inline const QString startCardAlphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    static constexpr int startCardLength = 6;

    // The timing of the wait after the wipe (a test may shorten it).
    struct Timing {
        std::chrono::milliseconds firstWait{40'000};
        std::chrono::milliseconds deadline{300'000};
        std::chrono::milliseconds attemptTimeout{8'000};
        std::chrono::milliseconds pause{5'000};
    };

    explicit FactorySetup(state::ProviderContainer &container);
    virtual ~FactorySetup() = default;

    // The FTP port of the router (21; tests serve FTP elsewhere) and the upload's time-out in seconds.
    int ftpPort = 21;
    int ftpTimeout = 20;
    Timing timing;

    // The internet port of the active router, none when it cannot be read.
    virtual QCoro::Task<std::optional<mikrotik::WanStatus>> precheck();
    // Up to the wipe; returns the name of the backup taken before it. Every failure before the
    // wipe leaves the router as it was.
    virtual QCoro::Task<QString> start(FactorySetupSpec spec, StepListener onStep = {});
    // After a start: the connection to the new address, the wait, the one-tap setup and the
    // start card. May be called again after it failed.
    virtual QCoro::Task<RouterSetupResult> finish(FactorySetupSpec spec, StepListener onStep = {});
    // "✓ …" and "✗ …" lines.
    virtual QCoro::Task<QStringList> postcheck();

    // The codes of the recovery cards from their setting (a JSON list of texts, or a list
    // separated by commas or blanks).
    static QStringList parseRecoveryCodes(const std::optional<QString> &stored);
    // "tavix-before-setup-YYYYMMDD-HHMM".
    static QString backupName(const QDateTime &localTime);
    // The failure text of an upload of the script, none when the router took it.
    static std::optional<QString> uploadFailure(const ftp::UploadReport &report);
    // Six symbols of the start card alphabet from the secure generator.
    static QString startCardCode();

private:
    QPointer<state::ProviderContainer> m_container;
};

std::shared_ptr<FactorySetup> buildFactorySetup(state::Ref &ref);
inline const state::Provider<std::shared_ptr<FactorySetup>> factorySetupProvider{QStringLiteral("factorySetup"),
                                                                                buildFactorySetup};

} // namespace tavix::router_setup
