/*
 * Keeps the settings tab's editable fields in step with the stored app configuration and the
 * running build number, both read from the provider container. `attach` subscribes once, and each
 * change runs `followConfig`. `followConfig` refills each of the three cards (general, contact,
 * social) only when the stored values that card shows differ from what it was last filled from, so
 * edits survive unrelated updates. Setters record edits and emit `changed`. The save buttons spawn
 * coroutines that write fields through the tab base's helpers and guard against double submission
 * with a busy flag.
 */
#include "features/account/screens/admin/admin_settings_controller.h"

#include "core/cloud/account.h"
#include "core/cloud/social_link.h"
#include "core/state/view_container.h"
#include "core/utils/tasks.h"
#include "features/account/screens/admin/home_layout_entry.h"

#include <QVariantMap>
#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace tavix::account::admin {

namespace {

// Fixes the social card's row order: row i of `m_social`, `socialRows` and `socialLinksOf` always
// means `platforms[i]`, so reordering this array reorders rows and changes which platform a typed
// value is saved under.
constexpr std::array platforms = {cloud::SocialPlatform::whatsapp, cloud::SocialPlatform::facebook,
                                  cloud::SocialPlatform::telegram, cloud::SocialPlatform::youtube,
                                  cloud::SocialPlatform::tiktok,   cloud::SocialPlatform::instagram,
                                  cloud::SocialPlatform::twitter,  cloud::SocialPlatform::website};

// WhatsApp and website rows get their own hint; every other platform shares the third one.
QString platformHint(cloud::SocialPlatform platform) {
    switch (platform) {
    case cloud::SocialPlatform::whatsapp:
        return u"مثال: 249912345678 أو رابط wa.me"_s;
    case cloud::SocialPlatform::website:
        return u"مثال: https://tavixpro.com"_s;
    default:
        return u"اسم الحساب أو الرابط الكامل"_s;
    }
}

// The links as the social card compares them: platform and value of each, in order.
QStringList linkKeys(const QList<cloud::SocialLink> &links) {
    // Platform name and value are joined by a newline into one key per link, so two lists compare
    // equal only with the same pairs in the same order; reordering stored links alone refills the
    // card.
    QStringList keys;
    for (const cloud::SocialLink &link : links) {
        keys << cloud::socialPlatformName(link.platform) + u'\n' + link.value;
    }
    return keys;
}

} // namespace

// Uses `toInt`'s success flag, so " 42 " gives 42, while "0", "-3", "4.2", "" or a number too
// large for int give nullopt.
std::optional<int> parseMinVersion(const QString &text) {
    bool whole = false;
    const int value = text.trimmed().toInt(&whole);
    if (!whole || value < 1) {
        return std::nullopt;
    }
    return value;
}

// Keeps only ASCII '0'–'9': "+249 91-234" becomes "24991234"; digits of other scripts are dropped
// too.
QString digitsOnly(const QString &text) {
    QString digits;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            digits += c;
        }
    }
    return digits;
}

// Stops at the shorter of the two lists, so missing rows are treated as empty and extra values are
// ignored; a row of spaces counts as empty.
cloud::DocumentArray socialLinksOf(const QStringList &rowValues) {
    cloud::DocumentArray links;
    for (size_t i = 0; i < platforms.size() && qsizetype(i) < rowValues.size(); ++i) {
        const QString value = rowValues.at(qsizetype(i)).trimmed();
        if (!value.isEmpty()) {
            links << cloud::DocumentValue(cloud::SocialLink{platforms[i], value, {}}.toMap());
        }
    }
    return links;
}

// `m_container` here is the base's copy of the view container and may be null; `attach` handles
// that.
AdminSettingsController::AdminSettingsController(QObject *parent)
    : AdminTabController(state::viewContainer(), parent) {
    attach(m_container);
}

AdminSettingsController::AdminSettingsController(state::ProviderContainer &container, QObject *parent)
    : AdminTabController(&container, parent) {
    attach(&container);
}

// The rows are sized before the null check, so `socialValues` and `setSocialValue` work with one
// empty string per platform even without a container.
void AdminSettingsController::attach(state::ProviderContainer *container) {
    m_social = QStringList(qsizetype(platforms.size()));
    if (!container) {
        return;
    }
    m_subscriptions.push_back(container->listen(cloud::appConfigProvider, [this] { followConfig(); }));
    m_subscriptions.push_back(container->listen(cloud::appBuildNumberProvider, [this] { followConfig(); }));
    // The layout editor is read live by `layoutEditor`, so its change only needs a notification,
    // not a refill.
    m_subscriptions.push_back(container->listen(homeLayoutEditorProvider, [this] { Q_EMIT changed(); }));
    followConfig();
}

void AdminSettingsController::followConfig() {
    // The async value's own optional is flattened: while loading, on error or with no build,
    // `m_build` is empty and the force-update button is hidden.
    const state::AsyncValue<std::optional<int>> &build = m_container->read(cloud::appBuildNumberProvider);
    m_build = build.value().value_or(std::nullopt);
    const cloud::AppConfig &config = m_container->read(cloud::appConfigProvider);
    // Until the configuration loads, every field keeps its current text; `changed` is still
    // emitted below so `status` and `errorText` refresh.
    if (config.loaded) {
        const cloud::DocumentFields stored = config.toMap();
        // `m_configShown` starts empty, so the first loaded configuration always fills the card;
        // afterwards any difference in `toMap()` refills all four general fields and drops unsaved
        // edits there.
        if (m_configShown != stored) {
            m_configShown = stored;
            m_minVersion = QString::number(config.minAppVersion);
            m_googleLogin = config.googleLoginEnabled;
            m_facebookLogin = config.facebookLoginEnabled;
            m_guestLogin = config.guestLoginEnabled;
        }
        // Only the three contact values are compared, so changes elsewhere in the configuration
        // leave this card's typing alone.
        const QStringList contact{config.ownerName, config.supportPhone, config.supportWhatsapp};
        if (m_contactShown != contact) {
            m_contactShown = contact;
            m_ownerName = config.ownerName;
            m_supportPhone = config.supportPhone;
            m_supportWhatsapp = config.supportWhatsapp;
        }
        const QStringList links = linkKeys(config.socialLinks);
        if (m_socialShown != links) {
            m_socialShown = links;
            // Each platform shows the first stored link of that platform; a later duplicate is not
            // shown, and a platform with no link gets an empty row.
            for (size_t i = 0; i < platforms.size(); ++i) {
                const auto first = std::find_if(
                    config.socialLinks.cbegin(), config.socialLinks.cend(),
                    [&](const cloud::SocialLink &link) { return link.platform == platforms[i]; });
                m_social[qsizetype(i)] = first != config.socialLinks.cend() ? first->value : QString();
            }
        }
    }
    Q_EMIT changed();
}

// No container counts as loading; once loaded it is "ready", otherwise a non-empty load error
// turns it into "failed".
QString AdminSettingsController::status() const {
    if (!m_container) {
        return u"loading"_s;
    }
    const cloud::AppConfig &config = m_container->read(cloud::appConfigProvider);
    if (config.loaded) {
        return u"ready"_s;
    }
    return config.loadError.isEmpty() ? u"loading"_s : u"failed"_s;
}

QString AdminSettingsController::errorText() const {
    return m_container ? m_container->read(cloud::appConfigProvider).loadError : QString();
}

bool AdminSettingsController::layoutEditor() const {
    return m_container && bool(m_container->read(homeLayoutEditorProvider));
}

// Emits only on a real change, so QML writing back the value it just read triggers no extra round
// of bindings.
template <typename T> void AdminSettingsController::set(T &field, const T &value) {
    if (field != value) {
        field = value;
        Q_EMIT changed();
    }
}

void AdminSettingsController::setMinVersion(const QString &text) {
    set(m_minVersion, text);
}
void AdminSettingsController::setGoogleLogin(bool on) {
    set(m_googleLogin, on);
}
void AdminSettingsController::setFacebookLogin(bool on) {
    set(m_facebookLogin, on);
}
void AdminSettingsController::setGuestLogin(bool on) {
    set(m_guestLogin, on);
}
void AdminSettingsController::setOwnerName(const QString &text) {
    set(m_ownerName, text);
}
void AdminSettingsController::setSupportPhone(const QString &text) {
    set(m_supportPhone, text);
}
void AdminSettingsController::setSupportWhatsapp(const QString &text) {
    set(m_supportWhatsapp, text);
}

// Out-of-range rows are ignored rather than growing the list.
void AdminSettingsController::setSocialValue(int row, const QString &text) {
    if (row >= 0 && row < m_social.size() && m_social.at(row) != text) {
        m_social[row] = text;
        Q_EMIT changed();
    }
}

// Compares the typed text, not the stored value: with build 57, typing " 57" disables the button
// and "56" enables it; it is also off while a general save runs.
bool AdminSettingsController::forceUpdateEnabled() const {
    return m_build && !m_configBusy && m_minVersion.trimmed() != QString::number(*m_build);
}

QString AdminSettingsController::forceUpdateLabel() const {
    return m_build ? u"إلزام الجميع بالتحديث إلى إصدارك الحالي ("_s + QString::number(*m_build) + u")"_s
                   : QString();
}

QVariantList AdminSettingsController::socialRows() const {
    QVariantList rows;
    for (cloud::SocialPlatform platform : platforms) {
        rows << QVariantMap{{u"label"_s, cloud::socialPlatformLabel(platform)},
                            {u"hint"_s, platformHint(platform)}};
    }
    return rows;
}

void AdminSettingsController::saveConfig() {
    spawn(runSaveConfig(), u"general settings"_s);
}
void AdminSettingsController::forceUpdate() {
    spawn(runForceUpdate(), u"force update"_s);
}

// Contact values are trimmed, and the WhatsApp number is reduced to digits before saving; this
// save and the social one share `m_busy` through `runSaveFields`.
void AdminSettingsController::saveContact() {
    spawn(runSaveFields({{u"ownerName"_s, m_ownerName.trimmed()},
                         {u"supportPhone"_s, m_supportPhone.trimmed()},
                         {u"supportWhatsapp"_s, digitsOnly(m_supportWhatsapp.trimmed())}}),
          u"contact settings"_s);
}

// Empty rows are left out, so clearing every row saves an empty array.
void AdminSettingsController::saveSocialLinks() {
    spawn(runSaveFields({{u"socialLinks"_s, socialLinksOf(m_social)}}), u"social links"_s);
}

// Does nothing when no layout editor is installed; otherwise calls it with no target and an empty
// string.
void AdminSettingsController::openGlobalLayout() {
    if (m_container) {
        if (const HomeLayoutOpener open = m_container->read(homeLayoutEditorProvider)) {
            open(std::nullopt, QString());
        }
    }
}

// A second press during a save is ignored; an invalid minimum build shows an error snack and sends
// nothing.
QCoro::Task<> AdminSettingsController::runSaveConfig() {
    if (m_configBusy) {
        co_return;
    }
    const std::optional<int> version = parseMinVersion(m_minVersion);
    if (!version) {
        adminSnack(u"تحقق من أدنى إصدار مسموح: رقم صحيح من 1 فأكثر"_s, true);
        co_return;
    }
    cloud::DocumentFields fields{{u"minAppVersion"_s, *version},
                                 {u"googleLoginEnabled"_s, m_googleLogin},
                                 {u"facebookLoginEnabled"_s, m_facebookLogin},
                                 {u"guestLoginEnabled"_s, m_guestLogin}};
    co_await updateConfig(&m_configBusy, std::move(fields), u"تم حفظ الإعدادات"_s);
}

// `alive` is copied before the dialog so that after each await the code can check the controller
// still exists before touching members; `build` is captured so the dialog text and the write use
// the same number.
QCoro::Task<> AdminSettingsController::runForceUpdate() {
    if (!m_build || m_configBusy) {
        co_return;
    }
    const std::shared_ptr<bool> alive = m_alive;
    const int build = *m_build;
    const bool confirmed = co_await confirmDialog(
        u"إلزام الجميع بالتحديث"_s,
        u"كل من يستخدم إصداراً أقدم من "_s + QString::number(build) +
            u" لن يستطيع استخدام التطبيق حتى يحدّثه (حسابك أنت مستثنى). تأكد أنك وزّعت النسخة الجديدة أولاً."_s,
        u"تطبيق"_s, true);
    if (!*alive || !confirmed) {
        co_return;
    }
    const std::shared_ptr<cloud::AccountRepository> repo = repository();
    if (!repo) {
        co_return;
    }
    // The busy flag is raised only after confirmation and a repository are both in hand, and
    // lowered after success or failure alike.
    m_configBusy = true;
    Q_EMIT changed();
    try {
        cloud::DocumentFields fields{{u"minAppVersion"_s, build}};
        co_await repo->updateConfigFields(std::move(fields));
        if (*alive) {
            // Setting the typed version to the forced build makes `forceUpdateEnabled` false until
            // it is edited again.
            m_minVersion = QString::number(build);
            adminSnack(u"أدنى إصدار مسموح الآن: "_s + QString::number(build));
        }
    } catch (...) {
        if (*alive) {
            adminSnack(cloud::friendlyError(std::current_exception()), true);
        }
    }
    if (*alive) {
        m_configBusy = false;
        Q_EMIT changed();
    }
}

QCoro::Task<> AdminSettingsController::runSaveFields(cloud::DocumentFields fields) {
    co_await updateConfig(&m_busy, std::move(fields), u"تم الحفظ"_s);
}

} // namespace tavix::account::admin
