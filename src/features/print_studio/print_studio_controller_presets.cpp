// The saved designs of the studio: one JSON list in the global settings.

#include "features/print_studio/print_studio_controller.h"

#include "core/utils/app_exception.h"

using namespace Qt::StringLiterals;

namespace tavix::studio {

namespace {

const QString presetsKey = u"studio.card_presets"_s;

} // namespace

void PrintStudioController::applyPreset(const templates::CardPreset &preset) {
    std::optional<settings::NetworkIdentity> identity;
    if (m_container) {
        const auto &read = m_container->read(settings::networkIdentityProvider);
        if (read.hasData()) {
            identity = *read.value();
        }
    }
    const bool hasBackground = m_state.backgroundImage.has_value();
    const bool hasLogo = m_state.logoImage.has_value();
    const templates::CardSheetSettings design = preset.settings;
    updateSettings([design, identity, hasBackground, hasLogo](templates::CardSheetSettings current) {
        templates::CardSheetSettings next = design;
        next.networkName = identity && !identity->networkName.isEmpty() ? identity->networkName : current.networkName;
        next.supportPhone = identity && !identity->phone.isEmpty() ? identity->phone : current.supportPhone;
        next.currency = identity ? identity->currency : current.currency;
        next.hasBackgroundImage = hasBackground;
        next.hasLogoImage = hasLogo;
        next.backgroundImagePath = current.backgroundImagePath;
        next.logoImagePath = current.logoImagePath;
        return next;
    });
}

QCoro::Task<std::vector<templates::CardPreset>> PrintStudioController::loadPresets() {
    if (!m_container) {
        co_return std::vector<templates::CardPreset>();
    }
    std::shared_ptr<settings::SettingsStore> store = m_container->read(settings::settingsStoreProvider);
    std::optional<QString> text;
    try {
        text = co_await store->get(presetsKey);
    } catch (...) {
        co_return std::vector<templates::CardPreset>();
    }
    co_return templates::CardPreset::decode(text);
}

QCoro::Task<std::vector<templates::CardPreset>> PrintStudioController::savePreset(QString name) {
    if (!m_container) {
        throw StateError(u"الاستوديو غير جاهز"_s);
    }
    const templates::CardSheetSettings design = m_state.settings;
    std::vector<templates::CardPreset> presets = co_await loadPresets();
    QStringList names;
    for (const templates::CardPreset &preset : presets) {
        names.append(preset.name);
    }
    if (const std::optional<QString> refusal = templates::CardPreset::validateName(name, names)) {
        throw ArgumentError(*refusal);
    }
    if (presets.size() >= templates::CardPreset::kMaxPresets) {
        throw StateError(u"بلغت الحد الأقصى (30 قالباً) — احذف قالباً أولاً"_s);
    }
    presets.push_back({name.trimmed(), design});
    std::shared_ptr<settings::SettingsStore> store = m_container->read(settings::settingsStoreProvider);
    co_await store->set(presetsKey, templates::CardPreset::encode(presets));
    co_return presets;
}

QCoro::Task<std::vector<templates::CardPreset>> PrintStudioController::deletePreset(QString name) {
    if (!m_container) {
        throw StateError(u"الاستوديو غير جاهز"_s);
    }
    std::vector<templates::CardPreset> presets = co_await loadPresets();
    std::erase_if(presets, [&name](const templates::CardPreset &preset) { return preset.name == name; });
    std::shared_ptr<settings::SettingsStore> store = m_container->read(settings::settingsStoreProvider);
    co_await store->set(presetsKey, templates::CardPreset::encode(presets));
    co_return presets;
}

} // namespace tavix::studio
