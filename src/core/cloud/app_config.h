#pragma once

// The global configuration that the cloud hands every installation (document config/app): the
// support contacts, the oldest build allowed, the announcement, the sign-in switches, the
// administration's published key, the social links and the feature switches.

#include "core/cloud/document_value.h"
#include "core/cloud/social_link.h"
#include "core/state/provider_container.h"

#include <QList>
#include <QString>
#include <QVariantMap>

namespace tavix::cloud {

struct AppConfig {
    // The feature switches: name to boolean (read from "features"; only a boolean true is on).
    QVariantMap features;
    // The oldest build allowed to run (administrators are exempt) and the support phone.
    int minAppVersion = 1;
    QString supportPhone;
    // Set by the account layer once the configuration document has been read; until then (and
    // after a failed read) the configuration counts as not loaded.
    bool loaded = false;
    QString announcement;
    bool googleLoginEnabled = true;
    bool facebookLoginEnabled = false;
    bool guestLoginEnabled = true;
    QString supportWhatsapp;
    QString adminPublicKey;
    QString adminKeyId;
    QList<SocialLink> socialLinks;
    QString whatsappGroupLink;
    // The owner's or company's name on the support card.
    QString ownerName;
    // Why the last read failed, worded for the user; empty while loading and once loaded.
    QString loadError;

    // Whether the switch is on: a boolean true under `key`. Absent, of another type, or while
    // the configuration has not arrived, it is off.
    bool feature(const QString &key) const {
        const QVariant value = features.value(key);
        return value.typeId() == QMetaType::Bool && value.toBool();
    }

    // A missing document is an empty map: every default. Throws FormatError only when
    // "minAppVersion" holds a number that is not finite. `loaded` stays false: the caller
    // decides when a read counts.
    static AppConfig fromMap(const DocumentFields &map);
    DocumentFields toMap() const;
};

// The polled configuration document; empty (every switch off, not loaded) until it has arrived
// and while the cloud is not ready. After a failed read the values stay, counted as not loaded,
// with the failure's text in `loadError` until a read succeeds.
AppConfig buildAppConfig(state::Ref &ref);
inline const state::StateProvider<AppConfig> appConfigProvider{QStringLiteral("appConfig"), buildAppConfig};

} // namespace tavix::cloud
