#include "features/router_scripts/screen/settings_card_controller.h"

#include "core/cloud/account.h"
#include "core/state/view_container.h"
#include "core/utils/error_text.h"
#include "core/utils/tasks.h"
#include "domain/router_scripts/router_scripts_store.h"
#include "engines/batch/router_user_format.h"
#include "ui/kit/snack.h"

using namespace Qt::StringLiterals;

namespace tavix::router_scripts {

namespace {

// A whole number as typed (a sign allowed), or none.
std::optional<int> wholeNumber(const QString &text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

SettingsCardController::SettingsCardController(QObject *parent)
    : QObject(parent) {
    attach(state::viewContainer());
}

SettingsCardController::SettingsCardController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent) {
    attach(&container);
}

SettingsCardController::~SettingsCardController() { *m_alive = false; }

void SettingsCardController::attach(state::ProviderContainer *container) {
    m_container = container;
    if (!container) {
        return;
    }
    m_subscriptions.push_back(container->listen(routerScriptsSettingsProvider, [this] { settingsChanged(); }));
    m_subscriptions.push_back(container->listen(batch::routerUserFormatProvider, [this] { Q_EMIT changed(); }));
    container->read(batch::routerUserFormatProvider);
    settingsChanged();
}

void SettingsCardController::settingsChanged() {
    if (!m_container) {
        return;
    }
    const auto &stored = m_container->read(routerScriptsSettingsProvider);
    m_shown = stored.hasError() ? std::nullopt : stored.value();
    if (m_shown && !m_fieldsFilled) {
        m_fieldsFilled = true;
        m_marginText = QString::number(m_shown->dataGuardGraceMb);
        m_intervalText = m_shown->dataGuardInterval;
        Q_EMIT fieldsChanged();
    }
    Q_EMIT changed();
}

bool SettingsCardController::vuvazuvCompat() const {
    if (!m_container) {
        return false;
    }
    const auto &format = m_container->read(batch::routerUserFormatProvider);
    return format.hasData() && format.value()->isVuvazuvCompat();
}

QString SettingsCardController::source() const {
    if (!m_shown) {
        return {};
    }
    VuvazuvValiditySource effective = m_shown->vuvazuvValiditySource;
    if (effective == VuvazuvValiditySource::autoSource) {
        effective = vuvazuvCompat() ? VuvazuvValiditySource::comment : VuvazuvValiditySource::profile;
    }
    return effective == VuvazuvValiditySource::comment ? u"comment"_s : u"profile"_s;
}

QString SettingsCardController::sourceExplanation() const {
    if (!m_shown) {
        return {};
    }
    if (source() == u"comment"_s) {
        return u"الانتهاء = وقت أول دخول (الختم في email) + الدقائق في أول كلمة من التعليق. إن لم يكن التعليق "
               u"رقماً (تغيّر لاحقاً) يُقرأ الرقم المحفوظ داخل الختم. التعليق 0 أو الفارغ يُتجاهل (كروت الاستخدام "
               u"الفعلي). التعليق لا يُستبدل أبداً."_s;
    }
    return u"الانتهاء = وقت أول دخول + \"مدة الصلاحية\" لكل بروفايل سكربته \"توافق VuvaZuv\" في شاشة البروفايلات."_s;
}

QString SettingsCardController::autoLine() const {
    if (!m_shown || m_shown->vuvazuvValiditySource != VuvazuvValiditySource::autoSource) {
        return {};
    }
    return vuvazuvCompat() ? u"(تلقائي: قالب \"توافق VuvaZuv (التعليق = الدقائق)\" مفعّل في الإعدادات)"_s
                           : u"(تلقائي: قالب VuvaZuv غير مفعّل في الإعدادات)"_s;
}

QString SettingsCardController::scopeSubtitle() const {
    const QString domain = RouterScriptsStore::virginEmail().section(u'@', 1);
    return u"مستخدمو VuvaZuv (email @"_s + domain + u" غير البكر) مشمولون دائماً."_s;
}

void SettingsCardController::setMarginText(const QString &text) {
    if (text != m_marginText) {
        m_marginText = text;
        Q_EMIT fieldsChanged();
    }
}

void SettingsCardController::setIntervalText(const QString &text) {
    if (text != m_intervalText) {
        m_intervalText = text;
        Q_EMIT fieldsChanged();
    }
}

QString SettingsCardController::intervalError() const {
    return RouterScriptsSettings::validInterval(m_intervalText) ? QString() : u"مثل 1m أو 30s"_s;
}

void SettingsCardController::chooseSource(const QString &source) {
    RouterScriptsSettings::Changes changes;
    changes.vuvazuvValiditySource =
        source == u"comment"_s ? VuvazuvValiditySource::comment : VuvazuvValiditySource::profile;
    change(changes);
}

void SettingsCardController::setExpiredNote(bool on) {
    RouterScriptsSettings::Changes changes;
    changes.expiredNote = on;
    change(changes);
}

void SettingsCardController::setDataGuardEnabled(bool on) {
    RouterScriptsSettings::Changes changes;
    changes.dataGuardEnabled = on;
    change(changes);
}

void SettingsCardController::setIncludeAppCards(bool on) {
    RouterScriptsSettings::Changes changes;
    changes.dataGuardIncludeAppCards = on;
    change(changes);
}

void SettingsCardController::setReplaceComment(bool on) {
    if (!on) {
        RouterScriptsSettings::Changes changes;
        changes.dataGuardReplaceComment = false;
        change(changes);
        return;
    }
    Q_EMIT changed(); // the switch keeps the stored value until confirmed
    if (m_container && !cloud::blockGuest(*m_container)) {
        Q_EMIT replaceConfirmationRequested();
    }
}

void SettingsCardController::confirmReplaceComment() {
    RouterScriptsSettings::Changes changes;
    changes.dataGuardReplaceComment = true;
    change(changes);
}

void SettingsCardController::submitMargin() {
    if (!m_shown) {
        return;
    }
    RouterScriptsSettings::Changes changes;
    changes.dataGuardGraceMb = wholeNumber(m_marginText).value_or(m_shown->dataGuardGraceMb);
    change(changes);
}

void SettingsCardController::submitInterval() {
    if (!RouterScriptsSettings::validInterval(m_intervalText)) {
        return;
    }
    RouterScriptsSettings::Changes changes;
    changes.dataGuardInterval = m_intervalText.trimmed();
    change(changes);
}

void SettingsCardController::saveFields() {
    if (!m_shown) {
        return;
    }
    const std::optional<int> margin = wholeNumber(m_marginText);
    RouterScriptsSettings::Changes changes;
    changes.dataGuardGraceMb = margin && *margin >= 0 ? *margin : m_shown->dataGuardGraceMb;
    changes.dataGuardInterval = RouterScriptsSettings::validInterval(m_intervalText) ? m_intervalText.trimmed()
                                                                                      : m_shown->dataGuardInterval;
    change(changes);
}

void SettingsCardController::change(const RouterScriptsSettings::Changes &changes) {
    if (!m_shown) {
        return;
    }
    spawn(save(m_shown->copyWith(changes)), u"script settings"_s);
}

QCoro::Task<> SettingsCardController::save(RouterScriptsSettings settings) {
    std::shared_ptr<bool> alive = m_alive;
    QPointer<state::ProviderContainer> container = m_container;
    if (!container || cloud::blockGuest(*container)) {
        Q_EMIT changed();
        co_return;
    }
    try {
        const std::shared_ptr<RouterScriptsStore> store = container->read(routerScriptsStoreProvider);
        co_await store->saveSettings(settings);
    } catch (...) {
        if (*alive) {
            ui_kit::AppSnack::instance().show(userErrorText(std::current_exception()), ui_kit::SnackKind::Error);
            Q_EMIT changed();
        }
        co_return;
    }
    if (container) {
        container->invalidate(routerScriptsSettingsProvider);
    }
    if (*alive) {
        Q_EMIT saved();
    }
}

} // namespace tavix::router_scripts
