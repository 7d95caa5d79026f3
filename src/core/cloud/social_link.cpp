#include "core/cloud/social_link.h"

#include "core/cloud/field_readers.h"

using namespace Qt::StringLiterals;

namespace tavix::cloud {

namespace {

constexpr SocialPlatform allPlatforms[] = {SocialPlatform::whatsapp, SocialPlatform::facebook,
                                           SocialPlatform::telegram, SocialPlatform::youtube,
                                           SocialPlatform::tiktok,   SocialPlatform::instagram,
                                           SocialPlatform::twitter,  SocialPlatform::website};

// The addresses are build settings (see this folder's CMakeLists.txt).
QString baseLink(SocialPlatform platform) {
    switch (platform) {
    case SocialPlatform::whatsapp:
        return QString::fromUtf8(TAVIX_LINK_WHATSAPP);
    case SocialPlatform::facebook:
        return QString::fromUtf8(TAVIX_LINK_FACEBOOK);
    case SocialPlatform::telegram:
        return QString::fromUtf8(TAVIX_LINK_TELEGRAM);
    case SocialPlatform::youtube:
        return QString::fromUtf8(TAVIX_LINK_YOUTUBE);
    case SocialPlatform::tiktok:
        return QString::fromUtf8(TAVIX_LINK_TIKTOK);
    case SocialPlatform::instagram:
        return QString::fromUtf8(TAVIX_LINK_INSTAGRAM);
    case SocialPlatform::twitter:
        return QString::fromUtf8(TAVIX_LINK_TWITTER);
    case SocialPlatform::website:
        return QString::fromUtf8(TAVIX_LINK_WEBSITE);
    }
    return {};
}

} // namespace

QString socialPlatformName(SocialPlatform platform) {
    switch (platform) {
    case SocialPlatform::whatsapp:
        return u"whatsapp"_s;
    case SocialPlatform::facebook:
        return u"facebook"_s;
    case SocialPlatform::telegram:
        return u"telegram"_s;
    case SocialPlatform::youtube:
        return u"youtube"_s;
    case SocialPlatform::tiktok:
        return u"tiktok"_s;
    case SocialPlatform::instagram:
        return u"instagram"_s;
    case SocialPlatform::twitter:
        return u"twitter"_s;
    case SocialPlatform::website:
        return u"website"_s;
    }
    return u"website"_s;
}

QString socialPlatformLabel(SocialPlatform platform) {
    switch (platform) {
    case SocialPlatform::whatsapp:
        return u"واتساب"_s;
    case SocialPlatform::facebook:
        return u"فيسبوك"_s;
    case SocialPlatform::telegram:
        return u"تيليجرام"_s;
    case SocialPlatform::youtube:
        return u"يوتيوب"_s;
    case SocialPlatform::tiktok:
        return u"تيك توك"_s;
    case SocialPlatform::instagram:
        return u"إنستغرام"_s;
    case SocialPlatform::twitter:
        return u"إكس (تويتر)"_s;
    case SocialPlatform::website:
        return u"موقع إلكتروني"_s;
    }
    return {};
}

SocialPlatform parseSocialPlatform(const DocumentValue &value) {
    const QString name = fieldString(value);
    for (SocialPlatform platform : allPlatforms) {
        if (socialPlatformName(platform) == name) {
            return platform;
        }
    }
    return SocialPlatform::website;
}

QString SocialLink::url() const {
    QString text = value.trimmed();
    if (text.isEmpty()) {
        return {};
    }
    if (text.startsWith(u"http://"_s) || text.startsWith(u"https://"_s)) {
        return text;
    }
    if (text.startsWith(u'@')) {
        text.remove(0, 1);
    }
    if (platform != SocialPlatform::whatsapp) {
        return baseLink(platform) + text;
    }
    QString digits;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            digits += c;
        }
    }
    return digits.isEmpty() ? QString() : baseLink(platform) + digits;
}

DocumentFields SocialLink::toMap() const {
    DocumentFields map{{u"platform"_s, socialPlatformName(platform)}, {u"value"_s, value}};
    if (!label.trimmed().isEmpty()) {
        map.insert(u"label"_s, label.trimmed());
    }
    return map;
}

QList<SocialLink> SocialLink::listFrom(const DocumentValue &raw) {
    QList<SocialLink> links;
    if (!raw.isArray()) {
        return links;
    }
    for (const DocumentValue &element : raw.array()) {
        if (!element.isMap()) {
            continue;
        }
        const DocumentFields &map = element.map();
        SocialLink link{parseSocialPlatform(fieldOf(map, u"platform"_s)), fieldString(fieldOf(map, u"value"_s)),
                        fieldString(fieldOf(map, u"label"_s))};
        if (!link.url().isEmpty()) {
            links << link;
        }
    }
    return links;
}

} // namespace tavix::cloud
