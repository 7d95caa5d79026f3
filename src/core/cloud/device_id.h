#pragma once

// This installation's device id, the one the account's session is claimed with: made once, kept
// in the global setting "session.device_id" and read again on every later run.

#include "core/settings/settings_store.h"
#include "core/state/provider_container.h"
#include "core/utils/app_clock.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

namespace tavix::cloud {

inline const QString deviceIdKey = QStringLiteral("session.device_id");

// "d", the time in microseconds since the epoch, then a random number below 2^31 − 1, both in
// base 36 with lower-case letters.
QString newDeviceId(const AppClock &clock);

// The stored id, or a new one stored first (which fails for a guest: the settings refuse its
// writes).
QCoro::Task<QString> readOrCreateDeviceId(std::shared_ptr<settings::SettingsStore> store,
                                          std::shared_ptr<AppClock> clock);

QCoro::Task<QString> buildLocalDeviceId(state::Ref &ref);
inline const state::AsyncProvider<QString> localDeviceIdProvider{QStringLiteral("localDeviceId"), buildLocalDeviceId};

} // namespace tavix::cloud
