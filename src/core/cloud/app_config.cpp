/*
 * Converts the cloud configuration document between its field map and AppConfig. fromMap reads
 * each key through the field readers, with a default for anything absent, so an empty map gives
 * the defaults. toMap writes the same keys back. Neither touches `loaded` or `loadError`.
 */
#include "core/cloud/app_config.h"

#include "core/cloud/field_readers.h"

using namespace Qt::StringLiterals;

namespace tavix::cloud {

AppConfig AppConfig::fromMap(const DocumentFields &map) {
    auto text = [&map](const QString &key) { return fieldString(fieldOf(map, key)); };
    AppConfig c;
    c.supportPhone = text(u"supportPhone"_s);
    // The 1 matches the struct's default. Likewise, the booleans passed for the sign-in switches
    // match the struct's defaults.
    c.minAppVersion = fieldWhole(fieldOf(map, u"minAppVersion"_s), 1);
    c.announcement = text(u"announcement"_s);
    c.googleLoginEnabled = fieldBool(fieldOf(map, u"googleLoginEnabled"_s), true);
    c.facebookLoginEnabled = fieldBool(fieldOf(map, u"facebookLoginEnabled"_s), false);
    c.guestLoginEnabled = fieldBool(fieldOf(map, u"guestLoginEnabled"_s), true);
    c.supportWhatsapp = text(u"supportWhatsapp"_s);
    c.adminPublicKey = text(u"adminPublicKey"_s);
    c.adminKeyId = text(u"adminKeyId"_s);
    c.socialLinks = SocialLink::listFrom(fieldOf(map, u"socialLinks"_s));
    c.whatsappGroupLink = text(u"whatsappGroupLink"_s);
    c.ownerName = text(u"ownerName"_s);
    const DocumentValue &features = fieldOf(map, u"features"_s);
    // Only a map is read here; "features" of any other type leaves the switches empty. An entry is
    // true only for a boolean true, so a string "true" or the number 1 is stored as false.
    if (features.isMap()) {
        const DocumentFields &switches = features.map();
        for (auto it = switches.cbegin(); it != switches.cend(); ++it) {
            c.features.insert(it.key(), it.value().isBoolean() && it.value().boolean());
        }
    }
    return c;
}

DocumentFields AppConfig::toMap() const {
    DocumentArray links;
    for (const SocialLink &link : socialLinks) {
        links << DocumentValue(link.toMap());
    }
    DocumentFields switches;
    for (auto it = features.cbegin(); it != features.cend(); ++it) {
        // The same rule applies on the way out: every switch name is kept, but any value that is
        // not a boolean true is written as false.
        switches.insert(it.key(), it.value().typeId() == QMetaType::Bool && it.value().toBool());
    }
    return {
        {u"supportPhone"_s, supportPhone},
        {u"minAppVersion"_s, minAppVersion},
        {u"announcement"_s, announcement},
        {u"googleLoginEnabled"_s, googleLoginEnabled},
        {u"facebookLoginEnabled"_s, facebookLoginEnabled},
        {u"guestLoginEnabled"_s, guestLoginEnabled},
        {u"supportWhatsapp"_s, supportWhatsapp},
        {u"adminPublicKey"_s, adminPublicKey},
        {u"adminKeyId"_s, adminKeyId},
        {u"socialLinks"_s, links},
        {u"whatsappGroupLink"_s, whatsappGroupLink},
        {u"ownerName"_s, ownerName},
        {u"features"_s, switches},
    };
}

} // namespace tavix::cloud
