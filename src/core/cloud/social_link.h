#pragma once

// The social links that the global configuration publishes for the support and social tiles.

#include "core/cloud/document_value.h"

#include <QList>
#include <QString>

namespace tavix::cloud {

enum class SocialPlatform { whatsapp, facebook, telegram, youtube, tiktok, instagram, twitter, website };

QString socialPlatformName(SocialPlatform platform);
QString socialPlatformLabel(SocialPlatform platform);
// The first platform whose name equals the text exactly; otherwise website.
SocialPlatform parseSocialPlatform(const DocumentValue &value);

struct SocialLink {
    SocialPlatform platform = SocialPlatform::website;
    QString value; // a full address, a handle or, for WhatsApp, a number
    QString label; // may be empty

    // The address to open; empty when the value gives none.
    QString url() const;
    // "platform", "value" and, when the trimmed label is not empty, "label" (trimmed).
    DocumentFields toMap() const;
    // The links of a stored list whose address is not empty; anything but a list gives none.
    static QList<SocialLink> listFrom(const DocumentValue &raw);
};

} // namespace tavix::cloud
