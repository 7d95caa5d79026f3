#include "features/print_studio/print_studio_view.h"

#include "core/security/emergency_lock.h"
#include "core/state/view_container.h"
#include "core/utils/tasks.h"
#include "domain/cards/card_time_unit.h"
#include "domain/router_scripts/router_scripts_store.h"
#include "features/hotspot_page/router_login_mode.h"
#include "features/print_studio/studio_screen_rules.h"
#include "infrastructure/mikrotik/client/client_providers.h"

#include <QCoro/QCoroTask>
#include <QTimer>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace tavix::studio {

namespace {

constexpr CardTimeMode timeModes[] = {CardTimeMode::Usage, CardTimeMode::Continuous, CardTimeMode::UsageWindow,
                                      CardTimeMode::Profile};

} // namespace

PrintStudioView::PrintStudioView(QObject *parent)
    : QObject(parent) {
    attach(state::viewContainer());
}

PrintStudioView::PrintStudioView(state::ProviderContainer &container, QObject *parent)
    : QObject(parent) {
    attach(&container);
}

PrintStudioView::~PrintStudioView() {
    *m_alive = false;
    disconnect(m_connection);
    disconnect(m_lockConnection);
}

void PrintStudioView::attach(state::ProviderContainer *container) {
    m_container = container;
    if (!container) {
        return;
    }
    m_studio = container->read(printStudioProvider);
    m_lastError = state().error;
    m_connection = connect(m_studio.get(), &PrintStudioController::stateChanged, this, [this] { onState(); });
    container->read(studioEnforcementProvider);
    m_subscriptions.push_back(container->listen(studioEnforcementProvider, [this] { refreshEnforcement(); }));
    refreshEnforcement();
    // The profiles' saved defaults, which picking a profile applies, start loading now.
    container->read(router_scripts::profileConfigsProvider);
    container->read(mikrotik::hotspotProfilesProvider);
    m_subscriptions.push_back(container->listen(mikrotik::hotspotProfilesProvider, [this] { followProfiles(); }));
    followProfiles();
    container->read(hotspot_page::routerLoginModeProvider);
    m_subscriptions.push_back(container->listen(hotspot_page::routerLoginModeProvider, [this] { followLoginMode(); }));
    container->read(mikrotik::hotspotProfileInfosProvider);
    m_subscriptions.push_back(container->listen(mikrotik::hotspotProfileInfosProvider, [this] { Q_EMIT changed(); }));
    m_subscriptions.push_back(container->listen(mikrotik::mikrotikClientProvider, [this] { Q_EMIT changed(); }));
    m_subscriptions.push_back(container->listen(security::emergencyLockProvider, [this] { followLock(); }));
    followLock();
}

void PrintStudioView::followLock() {
    disconnect(m_lockConnection);
    if (m_container) {
        const std::shared_ptr<security::EmergencyLock> &lock = m_container->read(security::emergencyLockProvider);
        m_lockConnection = connect(lock.get(), &security::EmergencyLock::stateChanged, this, [this] { Q_EMIT changed(); });
    }
    Q_EMIT changed();
}

void PrintStudioView::followProfiles() {
    if (!m_container) {
        return;
    }
    const auto &profiles = m_container->read(mikrotik::hotspotProfilesProvider);
    if (!profiles.hasData()) {
        return;
    }
    const QStringList names = *profiles.value();
    QPointer<PrintStudioView> self(this);
    QTimer::singleShot(0, this, [self, names] {
        if (self && self->m_studio) {
            self->m_studio->syncProfiles(names);
        }
    });
}

void PrintStudioView::followLoginMode() {
    if (!m_container || !m_studio) {
        return;
    }
    const auto &mode = m_container->read(hotspot_page::routerLoginModeProvider);
    if (!mode.value() || !*mode.value() || **mode.value() == hotspot_page::HotspotLoginMode::separate) {
        return;
    }
    const batch::CardCodeMode matching = **mode.value() == hotspot_page::HotspotLoginMode::usernameOnly
                                             ? batch::CardCodeMode::usernameOnly
                                             : batch::CardCodeMode::sameCode;
    if (state().params.codeMode != matching) {
        m_studio->updateParams([matching](GenerationParams p) {
            p.codeMode = matching;
            return p;
        });
    }
}

void PrintStudioView::onState() {
    const std::optional<QString> error = state().error;
    if (error != m_lastError) {
        m_lastError = error;
        if (error) {
            Q_EMIT errorRaised(*error);
        }
    }
    Q_EMIT changed();
}

void PrintStudioView::refreshEnforcement() {
    if (!m_container) {
        return;
    }
    const auto &answer = m_container->read(studioEnforcementProvider);
    QString text;
    QString status = answer.isLoading() && !answer.value() ? u"checking"_s : u"none"_s;
    if (const auto &value = answer.value()) {
        text = value->reason ? *value->reason : value->description;
        status = !value->reason ? u"ok"_s : value->unverified ? u"unverified"_s : u"blocked"_s;
    }
    if (text != m_enforcement || status != m_enforcementState) {
        m_enforcement = text;
        m_enforcementState = status;
        Q_EMIT changed();
    }
}

double PrintStudioView::progressFraction() const {
    return m_studio && state().progress ? state().progress->fraction : 0.0;
}

QString PrintStudioView::progressStep() const {
    return m_studio && state().progress ? state().progress->step : QString();
}

QString PrintStudioView::progressTitle() const {
    return m_studio && state().progress ? state().progress->title : QString();
}

QString PrintStudioView::error() const { return m_studio ? state().error.value_or(QString()) : QString(); }

QString PrintStudioView::resultTitle() const {
    return hasResult() ? u"الدفعة "_s + state().result->batch.id : QString();
}

QString PrintStudioView::timeAmountText() const {
    if (!m_studio || state().params.timeAmount == 0) {
        return {};
    }
    return QString::number(state().params.timeAmount);
}

int PrintStudioView::timeModeIndex() const {
    if (!m_studio) {
        return 0;
    }
    for (int i = 0; i < 4; ++i) {
        if (timeModes[i] == state().params.timeMode) {
            return i;
        }
    }
    return 0;
}

QString PrintStudioView::firstUsername() const {
    if (!m_studio) {
        return {};
    }
    const QList<cards::HotspotCard> cards = m_studio->previewCards(1);
    return cards.isEmpty() ? QString() : cards.first().username;
}

QString PrintStudioView::firstPassword() const {
    if (!m_studio) {
        return {};
    }
    const QList<cards::HotspotCard> cards = m_studio->previewCards(1);
    return cards.isEmpty() ? QString() : cards.first().password;
}

QStringList PrintStudioView::timeModeLabels() {
    QStringList labels;
    for (CardTimeMode mode : timeModes) {
        labels << card_time_mode::label(mode);
    }
    return labels;
}

QStringList PrintStudioView::codeModeLabels() {
    return {batch::card_code_mode::label(batch::CardCodeMode::usernameOnly),
            batch::card_code_mode::label(batch::CardCodeMode::sameCode),
            batch::card_code_mode::label(batch::CardCodeMode::separate)};
}

QStringList PrintStudioView::timeUnitLabels() {
    return {cards::card_time_unit::label(cards::CardTimeUnit::Minutes),
            cards::card_time_unit::label(cards::CardTimeUnit::Hours),
            cards::card_time_unit::label(cards::CardTimeUnit::Days)};
}

void PrintStudioView::setCountText(const QString &text) {
    const qint64 read = parseIntInput(text).value_or(0);
    const int n = int(std::clamp<qint64>(read, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    if (m_studio && n != state().params.count) {
        changeParams([n](GenerationParams &p) { p.count = n; });
    }
}

QString PrintStudioView::setTimeText(const QString &text, int unitIndex) {
    if (!m_studio) {
        return {};
    }
    const auto unit = cards::CardTimeUnit(std::clamp(unitIndex, 0, 2));
    const std::optional<TimeInput> time = GenerationParams::parseTimeInput(text, unit);
    if (!time) {
        return timeInputErrorText();
    }
    if (time->amount != state().params.timeAmount || time->unit != state().params.timeUnit) {
        m_studio->updateParams([time](GenerationParams p) {
            p.timeAmount = time->amount;
            p.timeUnit = time->unit;
            return p;
        });
    }
    return {};
}

void PrintStudioView::setProfile(const QString &name, bool manual) {
    if (m_studio) {
        m_studio->selectProfile(name, manual);
    }
}

void PrintStudioView::setTimeModeIndex(int index) {
    if (m_studio && index >= 0 && index < 4 && timeModes[index] != state().params.timeMode) {
        tavix::spawn(m_studio->setTimeMode(timeModes[index]), u"print studio: time mode"_s);
    }
}

void PrintStudioView::setCodeModeIndex(int index) {
    if (!m_studio || index < 0 || index > 2) {
        return;
    }
    m_studio->updateParams([index](GenerationParams p) {
        p.codeMode = batch::CardCodeMode(index);
        return p;
    });
}

void PrintStudioView::setPushToRouter(bool on) {
    if (!m_studio) {
        return;
    }
    m_studio->updateParams([on](GenerationParams p) {
        p.pushToRouter = on;
        return p;
    });
}

void PrintStudioView::setNetworkName(const QString &name) {
    if (!m_studio || name == state().settings.networkName) {
        return;
    }
    m_studio->updateSettings([name](templates::CardSheetSettings s) {
        s.networkName = name;
        return s;
    });
}

void PrintStudioView::selectTemplate(const QString &id) {
    if (m_studio && id != state().settings.templateId) {
        m_studio->selectTemplate(id);
    }
}

void PrintStudioView::clearResult() {
    if (m_studio) {
        m_studio->clearResult();
    }
}

} // namespace tavix::studio
