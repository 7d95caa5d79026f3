#include "features/hotspot_page/login_mode_detection.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tavix::hotspot_page {

namespace {

// Without UseUnicodePropertiesOption, \s and the letter ranges stay ASCII whatever the page holds.
QRegularExpression pattern(const QString &text, bool ignoreCase = true) {
    return QRegularExpression(text, ignoreCase ? QRegularExpression::CaseInsensitiveOption
                                               : QRegularExpression::NoPatternOption);
}

} // namespace

QString loginModeMarker(HotspotLoginMode mode) {
    return u"<!-- tavix-login-mode: "_s + hotspot_login_mode::wireValue(mode) + u" -->"_s;
}

std::optional<HotspotLoginMode> detectLoginMode(const QString &page) {
    if (page.trimmed().isEmpty()) {
        return std::nullopt;
    }
    static const QRegularExpression marker = pattern(u"tavix-login-mode:\\s*([a-z_]+)"_s, false);
    if (const QRegularExpressionMatch found = marker.match(page); found.hasMatch()) {
        if (const std::optional<HotspotLoginMode> mode =
                hotspot_login_mode::fromWireValue(found.captured(1))) {
            return mode;
        }
    }
    const QString lower = page.toLower();
    if (!lower.contains(u"name=\"username\""_s) && !lower.contains(u"name='username'"_s) &&
        !lower.contains(u"name=username"_s)) {
        return std::nullopt;
    }
    static const QRegularExpression copiesName = pattern(u"password\\.value\\s*=\\s*[^;]*username"_s);
    if (copiesName.match(page).hasMatch()) {
        return HotspotLoginMode::sameCode;
    }
    static const QRegularExpression inputTag = pattern(u"<input\\b[^>]*>"_s);
    static const QRegularExpression passwordName = pattern(u"name\\s*=\\s*[\"']?password[\"'\\s>]"_s);
    static const QRegularExpression hidden = pattern(u"type\\s*=\\s*[\"']?hidden"_s);
    static const QRegularExpression emptiesPassword = pattern(u"password\\.value\\s*=\\s*(\"\"|'')\\s*;"_s);
    bool visiblePassword = false;
    for (QRegularExpressionMatchIterator tags = inputTag.globalMatch(page); tags.hasNext();) {
        const QString tag = tags.next().captured(0);
        if (passwordName.match(tag).hasMatch() && !hidden.match(tag).hasMatch()) {
            visiblePassword = true;
            break;
        }
    }
    if (visiblePassword && !emptiesPassword.match(page).hasMatch()) {
        return HotspotLoginMode::separate;
    }
    return HotspotLoginMode::usernameOnly;
}

} // namespace tavix::hotspot_page
