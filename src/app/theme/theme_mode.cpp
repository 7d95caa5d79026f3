/*
 * Holds the theme mode and saves it through a store. The constructor starts an asynchronous load
 * when a store is given. set applies the user's choice at once and then saves it. apply emits
 * modeChanged only on a real change. m_changedByUser ties the two paths together, so a load that
 * finishes after a user choice does not override it.
 */
#include "app/theme/theme_mode.h"

#include "core/utils/app_exception.h"
#include "core/utils/tasks.h"

#include <QPointer>
#include <cstdio>
#include <exception>

namespace tavix::theme {

ThemeMode themeModeFromStored(const QString &stored) {
    // Any other stored text, an empty one included, maps to System.
    if (stored == QLatin1String("light")) {
        return ThemeMode::Light;
    }
    if (stored == QLatin1String("dark")) {
        return ThemeMode::Dark;
    }
    return ThemeMode::System;
}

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
    if (m_store) {
        m_loading = true;
        // m_loading stays true until loadStored finishes, whether it succeeds or fails.
        spawn(loadStored(), QStringLiteral("theme mode"));
    }
}

ThemeModeController::~ThemeModeController() = default;

QCoro::Task<> ThemeModeController::loadStored() {
    // The guard lets the coroutine see that the controller was destroyed while it waited; the
    // store is copied to a local so it outlives the controller during the await.
    QPointer<ThemeModeController> self(this);
    std::shared_ptr<ThemeModeStore> store = m_store;
    std::optional<ThemeMode> stored;
    try {
        stored = co_await store->load();
    } catch (...) {
        // A failed load is only logged: stored stays empty, the current mode is kept, and loaded
        // is still emitted.
        const QString reason = describeException(std::current_exception());
        std::fprintf(stderr, "theme mode: %s\n", reason.toUtf8().constData());
    }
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
    m_changedByUser = true;
    // The mode is applied before the store check, so without a store the UI still changes and the
    // throw only reports that nothing was saved.
    apply(mode);
    if (!m_store) {
        throw AppException(QStringLiteral("قاعدة البيانات لم تُفتح بعد"));
    }
    std::shared_ptr<ThemeModeStore> store = m_store;
    co_await store->save(mode);
}

void ThemeModeController::apply(ThemeMode mode) {
    if (mode == m_mode) {
        return;
    }
    m_mode = mode;
    Q_EMIT modeChanged(mode);
}

} // namespace tavix::theme
