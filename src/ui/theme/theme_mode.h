#pragma once

#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <memory>

namespace tavix::theme {

// The user's choice of brightness: fixed light or dark, or following the desktop.
enum class ThemeMode { Light, Dark, System };

// The stored form under the setting `device.theme_mode`: "light", "dark" or "system"; any other
// text (other case included) or none reads as system.
ThemeMode themeModeFromStored(const QString &stored);
QString themeModeToStored(ThemeMode mode);

// Where the theme mode is kept: read and written through the application preferences.
class ThemeModeStore {
public:
    virtual ~ThemeModeStore() = default;
    virtual QCoro::Task<ThemeMode> load() = 0;
    virtual QCoro::Task<> save(ThemeMode mode) = 0;
};

// Holds the current theme mode. Without a store (the database is not open yet) it stays system;
// with one it starts as system and takes the stored mode once it has loaded.
class ThemeModeController : public QObject {
    Q_OBJECT
public:
    explicit ThemeModeController(std::shared_ptr<ThemeModeStore> store, QObject *parent = nullptr);
    ~ThemeModeController() override;

    ThemeMode mode() const { return m_mode; }
    // True until the stored mode has been read (or could not be).
    bool loading() const { return m_loading; }

    // Applies the new mode at once, then saves it; a failed save reaches the caller and the new
    // mode stays in effect for the rest of the run.
    QCoro::Task<> set(ThemeMode mode);

Q_SIGNALS:
    void modeChanged(tavix::theme::ThemeMode mode);
    void loaded();

private:
    QCoro::Task<> loadStored();
    void apply(ThemeMode mode);

    std::shared_ptr<ThemeModeStore> m_store;
    ThemeMode m_mode = ThemeMode::System;
    bool m_loading = false;
    bool m_changedByUser = false;
};

// The store over the application preferences (`device.theme_mode`, which a guest may write too);
// none while the database is not open. Rebuilt only when the database is opened again, not with
// the active router, so the theme does not pass through "system" on every router switch.
std::shared_ptr<ThemeModeStore> buildThemeModeStore(state::Ref &ref);
inline const state::Provider<std::shared_ptr<ThemeModeStore>> themeModeStoreProvider{
    QStringLiteral("themeModeStore"), buildThemeModeStore};

// The theme mode of the running application, rebuilt whenever its store changes.
inline const state::Provider<std::shared_ptr<ThemeModeController>> themeModeProvider{
    QStringLiteral("themeMode"),
    [](state::Ref &ref) { return std::make_shared<ThemeModeController>(ref.watch(themeModeStoreProvider)); }};

} // namespace tavix::theme
