#pragma once

// The global configuration that the cloud hands every installation, as far as it is read here:
// its feature switches. The account layer puts the configuration here once it has arrived.

#include "core/state/provider_container.h"

#include <QString>
#include <QVariantMap>

namespace tavix::cloud {

struct AppConfig {
    // The configuration's "features" map: switch name to its value.
    QVariantMap features;
    // The oldest build allowed to run (administrators are exempt) and the support phone.
    int minAppVersion = 1;
    QString supportPhone;
    // Set by the account layer once the configuration document has been read; until then (and
    // after a failed read) the configuration counts as not loaded.
    bool loaded = false;

    // Whether the switch is on: a boolean true under `key`. Absent, of another type, or while
    // the configuration has not arrived, it is off.
    bool feature(const QString &key) const {
        const QVariant value = features.value(key);
        return value.typeId() == QMetaType::Bool && value.toBool();
    }
};

// Empty (every switch off) until the configuration has arrived.
inline const state::StateProvider<AppConfig> appConfigProvider{QStringLiteral("appConfig"),
                                                               [](state::Ref &) { return AppConfig(); }};

} // namespace tavix::cloud
