#pragma once

// Public face: the home layout editor installs its opener here; the administration panel opens
// through it an account's own home layout (details sheet, "ترتيب واجهته") and the layout that
// applies to everyone (settings tab, "ترتيب الشاشة الرئيسية (للجميع)").

#include "core/state/provider_container.h"

#include <QString>
#include <functional>
#include <optional>

namespace tavix::account::admin {

// Opens the editor as a full page: with a user id that account's layout, under `title`; without
// one the global layout. While none is installed the panel offers neither entry.
using HomeLayoutOpener = std::function<void(std::optional<QString> uid, QString title)>;
inline const state::StateProvider<HomeLayoutOpener> homeLayoutEditorProvider{
    QStringLiteral("homeLayoutEditor"), [](state::Ref &) { return HomeLayoutOpener(); }};

} // namespace tavix::account::admin
