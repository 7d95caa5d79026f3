#include "core/cloud/device_id.h"

#include <QRandomGenerator>

namespace tavix::cloud {

QString newDeviceId(const AppClock &clock) {
    const qint64 micros = clock.now().toMSecsSinceEpoch() * 1000;
    const quint32 draw = QRandomGenerator::global()->bounded(2147483647u);
    return QStringLiteral("d") + QString::number(micros, 36) + QString::number(draw, 36);
}

QCoro::Task<QString> readOrCreateDeviceId(std::shared_ptr<settings::SettingsStore> store,
                                          std::shared_ptr<AppClock> clock) {
    auto reading = store->get(deviceIdKey);
    const std::optional<QString> stored = co_await std::move(reading);
    if (stored && !stored->isEmpty()) {
        co_return *stored;
    }
    const QString id = newDeviceId(*clock);
    auto writing = store->set(deviceIdKey, id);
    co_await std::move(writing);
    co_return id;
}

QCoro::Task<QString> buildLocalDeviceId(state::Ref &ref) {
    // Read, not watched: the id stays for the whole run once made.
    std::shared_ptr<settings::SettingsStore> store = ref.read(settings::settingsStoreProvider);
    std::shared_ptr<AppClock> clock = ref.read(appClockProvider);
    return readOrCreateDeviceId(std::move(store), std::move(clock));
}

} // namespace tavix::cloud
