/*
 * Converts the theme mode to and from its stored text and the preferences enum, and keeps the
 * running mode in a controller. The controller starts as System and, when given a store, starts an
 * asynchronous read of the stored mode in its constructor. A choice made through set() marks the
 * mode as the user's, applies it at once and then saves it. The preferences-backed store is built
 * only while the database provider holds a non-null database. It looks up the preferences from the
 * container on each call.
 */
#include "ui/theme/theme_mode.h"

#include "core/db/app_database.h"
#include "core/settings/app_preferences.h"
#include "core/utils/app_exception.h"
#include "core/utils/tasks.h"

#include <QPointer>
#include <cstdio>
#include <exception>

namespace tavix::theme {

// Matching is exact and case-sensitive, so "Dark", an empty string or any other text falls through
// to System.
ThemeMode themeModeFromStored(const QString &stored) {
    if (stored == QLatin1String("light")) {
        return ThemeMode::Light;
    }
    if (stored == QLatin1String("dark")) {
        return ThemeMode::Dark;
    }
    return ThemeMode::System;
}

// System leaves the switch and shares the final return with any value outside the three
// enumerators, so both yield "system".
QString themeModeToStored(ThemeMode mode) {
    switch (mode) {
    case ThemeMode::Light:
        return QStringLiteral("light");
    case ThemeMode::Dark:
        return QStringLiteral("dark");
    case ThemeMode::System:
        break;
    }
    return QStringLiteral("system");
}

ThemeModeController::ThemeModeController(std::shared_ptr<ThemeModeStore> store, QObject *parent)
    : QObject(parent)
    , m_store(std::move(store)) {
    // Loading is marked and the read started only when a store exists; without one m_loading stays
    // false and loaded() is never emitted.
    if (m_store) {
        m_loading = true;
        spawn(loadStored(), QStringLiteral("theme mode"));
    }
}

ThemeModeController::~ThemeModeController() = default;

QCoro::Task<> ThemeModeController::loadStored() {
    // Both copies are taken before the first suspension: the QPointer tells whether the controller
    // was destroyed while load() was pending, and the shared_ptr copy keeps the store alive
    // through the await.
    QPointer<ThemeModeController> self(this);
    std::shared_ptr<ThemeModeStore> store = m_store;
    std::optional<ThemeMode> stored;
    try {
        stored = co_await store->load();
    } catch (...) {
        const QString reason = describeException(std::current_exception());
        std::fprintf(stderr, "theme mode: %s\n", reason.toUtf8().constData());
    }
    // Past this point members are touched, which is only valid if the controller outlived the
    // await.
    if (!self) {
        co_return;
    }
    m_loading = false;
    // A choice the user made while the stored mode loaded wins over the stored one.
    if (stored && !m_changedByUser) {
        apply(*stored);
    }
    Q_EMIT loaded();
}

QCoro::Task<> ThemeModeController::set(ThemeMode mode) {
    // The flag is set and the mode applied before the store is checked, so the new mode takes
    // effect even with no store and a pending loadStored() cannot overwrite it. The exception then
    // reaches whoever awaits the task.
    m_changedByUser = true;
    apply(mode);
    if (!m_store) {
        throw AppException(QStringLiteral("قاعدة البيانات لم تُفتح بعد"));
    }
    std::shared_ptr<ThemeModeStore> store = m_store;
    co_await store->save(mode);
}

namespace {

// Reads and writes the mode through the preferences of the container's current settings store.
class PreferencesThemeModeStore : public ThemeModeStore {
public:
    // Held as a QPointer so that current() can detect that the container has been destroyed.
    explicit PreferencesThemeModeStore(state::ProviderContainer &container)
        : m_container(&container) {}

    QCoro::Task<ThemeMode> load() override {
        const std::shared_ptr<settings::AppPreferences> preferences = current();
        const settings::ThemeModePreference stored = co_await preferences->themeMode();
        co_return fromPreference(stored);
    }
    QCoro::Task<> save(ThemeMode mode) override {
        const std::shared_ptr<settings::AppPreferences> preferences = current();
        co_await preferences->setThemeMode(toPreference(mode));
    }

private:
    // The provider is read on every call, so load and save use whatever preferences the container
    // holds at that moment.
    std::shared_ptr<settings::AppPreferences> current() const {
        if (!m_container) {
            throw StateError(QStringLiteral("انتهى عمل التطبيق"));
        }
        return m_container->read(settings::appPreferencesProvider);
    }
    static ThemeMode fromPreference(settings::ThemeModePreference preference) {
        switch (preference) {
        case settings::ThemeModePreference::light:
            return ThemeMode::Light;
        case settings::ThemeModePreference::dark:
            return ThemeMode::Dark;
        case settings::ThemeModePreference::system:
            break;
        }
        return ThemeMode::System;
    }
    static settings::ThemeModePreference toPreference(ThemeMode mode) {
        switch (mode) {
        case ThemeMode::Light:
            return settings::ThemeModePreference::light;
        case ThemeMode::Dark:
            return settings::ThemeModePreference::dark;
        case ThemeMode::System:
            break;
        }
        return settings::ThemeModePreference::system;
    }

    QPointer<state::ProviderContainer> m_container;
};

} // namespace

// watch() ties this provider to the database provider. It yields nullptr while the database is
// loading, has failed, or holds a null pointer.
std::shared_ptr<ThemeModeStore> buildThemeModeStore(state::Ref &ref) {
    const state::AsyncValue<std::shared_ptr<db::AppDatabase>> &database = ref.watch(db::appDatabaseProvider);
    if (!database.hasData() || !*database.value()) {
        return nullptr;
    }
    return std::make_shared<PreferencesThemeModeStore>(ref.container());
}

void ThemeModeController::apply(ThemeMode mode) {
    // The early return means modeChanged fires only on a real change; a stored System loaded while
    // the mode is already System emits nothing.
    if (mode == m_mode) {
        return;
    }
    m_mode = mode;
    Q_EMIT modeChanged(mode);
}

} // namespace tavix::theme
