/*
 * Backs the factory setup screen. It holds the form fields, builds a FactorySetupSpec from them
 * and moves a phase string through "form", "running", "waiting", "failed" and "done". submit runs
 * check, which validates the form, reads the stored recovery codes and the internet-port precheck,
 * then asks for a warning or a confirmation. confirmWipe runs start and then finishPart, while
 * retry runs finishPart again with the spec saved at the start. Every coroutine holds the shared
 * alive flag, so work that resumes after the controller is destroyed returns without touching it.
 */
#include "features/router_setup/factory_setup_screen_controller.h"

#include "core/settings/settings_store.h"
#include "core/state/view_container.h"
#include "core/utils/error_text.h"
#include "core/utils/tasks.h"
#include "features/router_setup/factory_setup.h"
#include "features/router_setup/factory_setup_form.h"
#include "ui/kit/snack.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace tavix::router_setup {

// Uses the view container; the other constructor takes a container explicitly.
FactorySetupScreenController::FactorySetupScreenController(QObject *parent)
    : QObject(parent) {
    attach(state::viewContainer());
}

FactorySetupScreenController::FactorySetupScreenController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent) {
    attach(&container);
}

// Running coroutines and step listeners share this flag; clearing it makes them return instead of
// writing to a destroyed object.
FactorySetupScreenController::~FactorySetupScreenController() {
    *m_alive = false;
}

void FactorySetupScreenController::attach(state::ProviderContainer *container) {
    m_container = container;
}

// Any real text edit clears the shown error; an unchanged value emits nothing. The other setters
// leave the error as it is.
void FactorySetupScreenController::setText(QString &field, const QString &value) {
    if (field == value) {
        return;
    }
    field = value;
    m_error.clear();
    Q_EMIT changed();
}

void FactorySetupScreenController::setPrefix(int v) {
    if (v != m_prefix) {
        m_prefix = v;
        Q_EMIT changed();
    }
}

void FactorySetupScreenController::setChannel(int v) {
    if (v != m_channel) {
        m_channel = v;
        Q_EMIT changed();
    }
}

void FactorySetupScreenController::setShowPassword(bool v) {
    if (v != m_showPassword) {
        m_showPassword = v;
        Q_EMIT changed();
    }
}

void FactorySetupScreenController::setAntiTethering(bool v) {
    if (v != m_antiTethering) {
        m_antiTethering = v;
        Q_EMIT changed();
    }
}

void FactorySetupScreenController::setRemoteAccess(bool v) {
    if (v != m_remoteAccess) {
        m_remoteAccess = v;
        Q_EMIT changed();
    }
}

// Emits even when the phase is unchanged.
void FactorySetupScreenController::setPhase(const QString &phase) {
    m_phase = phase;
    Q_EMIT changed();
}

void FactorySetupScreenController::addLine(const QString &line) {
    m_progress << line;
    Q_EMIT changed();
}

// Nothing is shown until the gateway parses. The range separator is swapped for a wider one for
// display.
QString FactorySetupScreenController::rangesText() const {
    FactorySetupSpec probe;
    probe.gateway = m_gateway;
    probe.prefix = m_prefix;
    if (!FactorySetupSpec::ipToInt(m_gateway)) {
        return {};
    }
    QString ranges = probe.poolRanges();
    ranges.replace(u","_s, u"  و  "_s);
    return u"العناوين للمشتركين: "_s + ranges;
}

QString FactorySetupScreenController::backupLine() const {
    return m_backup.isEmpty() ? QString()
                              : u"النسخة الاحتياطية للبرمجة السابقة على الراوتر: "_s + m_backup + u".backup"_s;
}

QString FactorySetupScreenController::doneTitle() const {
    return m_result ? u"اكتملت البرمجة. "_s + m_result->summary() : QString();
}

// Each line becomes a map with its text and a "bad" flag, which is set for lines starting with
// "✗".
QVariantList FactorySetupScreenController::postLines() const {
    QVariantList out;
    for (const QString &line : m_postLines) {
        out.append(QVariantMap{{u"text"_s, line}, {u"bad"_s, line.startsWith(u"✗"_s)}});
    }
    return out;
}

QString FactorySetupScreenController::confirmAfter() const {
    const QString ssid = m_ssid.trimmed();
    return u"بعدها: الراوتر على "_s + m_gateway.trimmed() + u" — اتصل بشبكته "_s +
           (ssid.isEmpty() ? QString() : u"«"_s + ssid + u"» "_s) + u"ليكمل التطبيق."_s;
}

// Every text field is trimmed except the password, which is kept as typed so that spaces reach
// validate and are refused. The login user is always "admin".
FactorySetupSpec FactorySetupScreenController::spec() const {
    FactorySetupSpec spec;
    spec.gateway = m_gateway.trimmed();
    spec.prefix = m_prefix;
    spec.identity = m_identity.trimmed();
    spec.dnsName = m_dnsName.trimmed();
    spec.ssid = m_ssid.trimmed();
    spec.channel = m_channel;
    spec.newPassword = m_password;
    spec.loginUser = u"admin"_s;
    spec.antiTethering = m_antiTethering;
    spec.remoteAccess = m_remoteAccess;
    spec.recoveryCodes = m_recoveryCodes;
    return spec;
}

// An empty router name never matches, so a blank entry cannot confirm.
bool FactorySetupScreenController::nameMatches(const QString &typed) const {
    const QString name = m_identity.trimmed();
    return !name.isEmpty() && typed.trimmed() == name;
}

void FactorySetupScreenController::submit() {
    if (m_phase == u"form"_s) {
        spawn(check(), u"factory setup screen: check"_s);
    }
}

// The flag and the container are copied before the first co_await, because the controller may be
// gone when the coroutine resumes.
QCoro::Task<> FactorySetupScreenController::check() {
    const std::shared_ptr<bool> alive = m_alive;
    QPointer<state::ProviderContainer> container = m_container;
    if (!container) {
        co_return;
    }
    if (const std::optional<QString> refusal = spec().validate()) {
        m_error = *refusal;
        Q_EMIT changed();
        co_return;
    }
    if (m_password != m_confirmation) {
        m_error = u"كلمتا المرور غير متطابقتين"_s;
        Q_EMIT changed();
        co_return;
    }
    const std::shared_ptr<settings::SettingsStore> store = container->read(settings::settingsStoreProvider);
    const std::shared_ptr<FactorySetup> setup = container->read(factorySetupProvider);
    std::optional<QString> codes;
    // A failed read counts as no stored codes, so parseRecoveryCodes receives an empty optional.
    try {
        codes = co_await store->get(FactorySetup::recoveryCodesKey);
    } catch (...) {
        codes.reset();
    }
    const std::optional<mikrotik::WanStatus> wan = co_await setup->precheck();
    // Checked after the awaits and before any member is written.
    if (!*alive) {
        co_return;
    }
    m_recoveryCodes = FactorySetup::parseRecoveryCodes(codes);
    // Only a found, running ether1 leads straight to confirmationRequested; every other case asks
    // for a warning instead.
    if (!wan) {
        Q_EMIT warningRequested(u"تعذّر فحص منفذ الإنترنت. بعد البرمجة يأخذ الراوتر الإنترنت من ether1 فقط."_s);
    } else if (!wan->found) {
        Q_EMIT warningRequested(u"لا يوجد منفذ باسم ether1 على هذا الراوتر — البرمجة تفترض أن الإنترنت عليه."_s);
    } else if (!wan->running) {
        Q_EMIT warningRequested(
            u"المنفذ ether1 بلا كابل أو بلا إشارة. صِل كابل مزوّد الخدمة به، وإلا يعمل الهوتسبوت بلا إنترنت."_s);
    } else {
        Q_EMIT confirmationRequested();
    }
}

void FactorySetupScreenController::confirmWipe() {
    if (m_phase == u"form"_s) {
        spawn(run(), u"factory setup screen: run"_s);
    }
}

QCoro::Task<> FactorySetupScreenController::run() {
    const std::shared_ptr<bool> alive = m_alive;
    QPointer<state::ProviderContainer> container = m_container;
    if (!container || busy()) {
        co_return;
    }
    // Clears the outputs of any earlier attempt so that none of them are shown with this run.
    m_error.clear();
    m_progress.clear();
    m_backup.clear();
    m_result.reset();
    m_postLines.clear();
    // Saved so that retry replays the same values even if the form is edited afterwards.
    m_lastSpec = spec();
    setPhase(u"running"_s);
    const std::shared_ptr<FactorySetup> setup = container->read(factorySetupProvider);
    StepListener onStep = [this, alive](const QString &line) {
        if (*alive) {
            addLine(line);
        }
    };
    std::optional<QString> backup;
    std::exception_ptr failure;
    try {
        backup = co_await setup->start(*m_lastSpec, onStep);
    } catch (const FactorySetupResetUncertain &e) {
        backup = e.backup();
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) {
        co_return;
    }
    // The backup name is shown even when start failed.
    if (backup) {
        m_backup = *backup;
    }
    if (failure) {
        m_error = userErrorText(failure);
        setPhase(u"failed"_s);
        co_return;
    }
    // Awaiting here keeps the whole run a single task.
    QCoro::Task<> finishing = finishPart();
    co_await std::move(finishing);
}

// Repeats only the steps after the wipe; start, and with it the wipe, is not run again.
void FactorySetupScreenController::retry() {
    if (m_phase == u"failed"_s && canRetry()) {
        spawn(finishPart(), u"factory setup screen: retry"_s);
    }
}

QCoro::Task<> FactorySetupScreenController::finishPart() {
    const std::shared_ptr<bool> alive = m_alive;
    QPointer<state::ProviderContainer> container = m_container;
    // With no saved spec from an earlier run, there is nothing to finish.
    if (!container || !m_lastSpec) {
        co_return;
    }
    m_error.clear();
    setPhase(u"waiting"_s);
    const std::shared_ptr<FactorySetup> setup = container->read(factorySetupProvider);
    const FactorySetupSpec lastSpec = *m_lastSpec;
    StepListener onStep = [this, alive](const QString &line) {
        if (*alive) {
            addLine(line);
        }
    };
    std::optional<RouterSetupResult> result;
    QStringList lines;
    std::exception_ptr failure;
    try {
        // postcheck runs only after finish succeeds. If either one throws, the phase becomes
        // "failed" and no result is stored.
        result = co_await setup->finish(lastSpec, onStep);
        lines = co_await setup->postcheck();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) {
        co_return;
    }
    if (failure) {
        m_error = userErrorText(failure);
        setPhase(u"failed"_s);
        co_return;
    }
    // The result and the check lines are stored together, and only on success.
    m_result = result;
    m_postLines = lines;
    setPhase(u"done"_s);
}

// Clears the progress lines but keeps the backup name and the error text.
void FactorySetupScreenController::backToForm() {
    if (m_phase == u"failed"_s && !canRetry()) {
        m_progress.clear();
        setPhase(u"form"_s);
    }
}

void FactorySetupScreenController::copyCode() {
    if (startCode().isEmpty()) {
        return;
    }
    // The clipboard is checked because it may be null, but the success snack is shown either way.
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(startCode());
    }
    ui_kit::AppSnack::instance().show(u"نُسخ كود الكرت"_s, ui_kit::SnackKind::Success, 4000);
}

} // namespace tavix::router_setup
