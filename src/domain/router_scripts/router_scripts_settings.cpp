/*
 * Reads and writes the stored JSON of one router's script settings and of its per-profile app
 * configs. Both parse functions pass the text through objectOf and read members with number and
 * text. number throws WrongType for a present non-number, and parse catches it, so one such member
 * turns the whole value into its defaults. Writing goes through OrderedJsonObject: the settings in
 * a fixed member order, the profile configs in their list order, which parse takes from the stored
 * text. ProfileConfigs never changes in place; withConfig returns a new value.
 */
#include "domain/router_scripts/router_scripts_settings.h"

#include "core/utils/ordered_json.h"
#include "infrastructure/mikrotik/scripts/router_os_snippets.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tavix::router_scripts {

namespace {

// A stored value of the wrong type: the whole stored text reads as its defaults.
struct WrongType {};

// ok is false for absent, blank, malformed or non-object text, and callers then return defaults
// without reading members; "{}" gives true with an empty object.
QJsonObject objectOf(const std::optional<QString> &text, bool *ok) {
    *ok = false;
    if (!text || text->trimmed().isEmpty()) {
        return {};
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return {};
    }
    *ok = true;
    return doc.object();
}

// A present value that must be a number; absent gives none.
std::optional<double> number(const QJsonObject &object, const QString &key) {
    if (!object.contains(key)) {
        return std::nullopt;
    }
    const QJsonValue value = object.value(key);
    // A JSON null counts as the wrong type too and discards the whole stored value.
    if (!value.isDouble()) {
        throw WrongType{};
    }
    return value.toDouble();
}

// Any present value as text (absent: none).
std::optional<QString> text(const QJsonObject &object, const QString &key) {
    if (!object.contains(key)) {
        return std::nullopt;
    }
    const QJsonValue value = object.value(key);
    if (value.isString()) {
        return value.toString();
    }
    // A number is formatted back to text, for example 5 gives "5"; an array or object gives an
    // empty string.
    if (value.isDouble()) {
        return QString::number(value.toDouble());
    }
    if (value.isBool()) {
        return value.toBool() ? u"true"_s : u"false"_s;
    }
    return value.isNull() ? u"null"_s : QString();
}

ProfileAppConfig configFromJson(const QJsonObject &object) {
    ProfileAppConfig config;
    // Non-finite values are ignored and the rest are truncated toward zero; below 1 leaves
    // validity absent, for example 90.7 gives 90 and 0.5 gives none.
    if (const auto validity = number(object, u"validity"_s); validity && std::isfinite(*validity)) {
        const auto seconds = static_cast<qint64>(std::trunc(*validity));
        if (seconds >= 1) {
            config.validity = seconds;
        }
    }
    // dataGb and price are kept only when finite and positive; price otherwise stays 0.
    if (const auto gb = number(object, u"dataGb"_s); gb && std::isfinite(*gb) && *gb > 0) {
        config.dataGb = *gb;
    }
    if (const auto price = number(object, u"price"_s); price && std::isfinite(*price) && *price > 0) {
        config.price = *price;
    }
    // An absent or unknown script name reads as none.
    config.script = parseLoginScript(text(object, u"script"_s));
    return config;
}

// Non-positive fields and the none script are left out, in the same tests as isEmpty, so an empty
// config writes "{}".
OrderedJsonObject configToJson(const ProfileAppConfig &config) {
    OrderedJsonObject out;
    if (config.validity && *config.validity > 0) {
        out.add(u"validity"_s, QJsonValue(*config.validity));
    }
    if (config.dataGb && *config.dataGb > 0) {
        out.add(u"dataGb"_s, QJsonValue(*config.dataGb));
    }
    if (config.script != ProfileLoginScript::none) {
        out.add(u"script"_s, storedName(config.script));
    }
    if (config.price > 0) {
        out.add(u"price"_s, QJsonValue(config.price));
    }
    return out;
}

} // namespace

// Auto has no stored name, only an empty string.
QString storedName(VuvazuvValiditySource source) {
    switch (source) {
    case VuvazuvValiditySource::comment:
        return u"comment"_s;
    case VuvazuvValiditySource::profile:
        return u"profile"_s;
    case VuvazuvValiditySource::autoSource:
        break;
    }
    return {};
}

QString label(VuvazuvValiditySource source) {
    switch (source) {
    case VuvazuvValiditySource::comment:
        return u"من التعليق (دقائق)"_s;
    case VuvazuvValiditySource::profile:
        return u"من إعداد البروفايل في التطبيق"_s;
    case VuvazuvValiditySource::autoSource:
        break;
    }
    return u"تلقائي"_s;
}

VuvazuvValiditySource parseValiditySource(const std::optional<QString> &text) {
    // An absent text equals neither name, so absent and unknown texts both read as auto.
    if (text == u"comment"_s) {
        return VuvazuvValiditySource::comment;
    }
    if (text == u"profile"_s) {
        return VuvazuvValiditySource::profile;
    }
    return VuvazuvValiditySource::autoSource;
}

RouterScriptsSettings RouterScriptsSettings::parse(const std::optional<QString> &stored) {
    bool ok = false;
    const QJsonObject object = objectOf(stored, &ok);
    if (!ok) {
        return {};
    }
    try {
        RouterScriptsSettings settings;
        // An absent value keeps the default 5; a non-finite, negative or over-1e9 value also gives
        // 5. For example 12.9 gives 12 and -3 gives 5.
        if (const auto grace = number(object, u"graceMb"_s)) {
            const double truncated = std::isfinite(*grace) ? std::trunc(*grace) : -1;
            settings.dataGuardGraceMb = truncated < 0 || truncated > 1e9 ? 5 : static_cast<int>(truncated);
        }
        // Any present value is turned into text, then checked after trimming; an invalid or absent
        // one gives "1m". For example " 30s " is kept as "30s", and a stored number 5 becomes "5",
        // which fails the check.
        const QString interval = text(object, u"interval"_s).value_or(QString());
        settings.dataGuardInterval = validInterval(interval) ? interval.trimmed() : u"1m"_s;
        settings.vuvazuvValiditySource = parseValiditySource(text(object, u"validitySource"_s));
        // Only JSON true counts, so 1 or "true" read as false; includeApp is the reverse, reading
        // true unless it is exactly false, absent included.
        auto isTrue = [&](const QString &key) { return object.value(key) == QJsonValue(true); };
        settings.vuvazuvExpiry = isTrue(u"vuvazuvExpiry"_s);
        settings.expiredNote = isTrue(u"expiredNote"_s);
        settings.dataGuardEnabled = isTrue(u"dataGuard"_s);
        settings.dataGuardReplaceComment = isTrue(u"replaceComment"_s);
        settings.dataGuardIncludeAppCards = object.value(u"includeApp"_s) != QJsonValue(false);
        return settings;
    } catch (const WrongType &) {
        return {};
    }
}

QString RouterScriptsSettings::toJsonString() const {
    OrderedJsonObject out;
    if (vuvazuvValiditySource != VuvazuvValiditySource::autoSource) {
        out.add(u"validitySource"_s, storedName(vuvazuvValiditySource));
    }
    // The "dataGuard" member is written every time; dataGuardUndecided in the store looks for it.
    out.add(u"vuvazuvExpiry"_s, vuvazuvExpiry)
        .add(u"expiredNote"_s, expiredNote)
        .add(u"dataGuard"_s, dataGuardEnabled)
        .add(u"graceMb"_s, dataGuardGraceMb)
        .add(u"replaceComment"_s, dataGuardReplaceComment)
        .add(u"interval"_s, dataGuardInterval)
        .add(u"includeApp"_s, dataGuardIncludeAppCards);
    return out.toJson();
}

bool RouterScriptsSettings::validInterval(const QString &text) {
    // Either one or more number-unit pairs such as "1h30m", or exactly two digits in each part of
    // hh:mm:ss, so "1:00:00" fails.
    static const QRegularExpression pattern(u"^(\\d+[smhd])+$|^\\d{2}:\\d{2}:\\d{2}$"_s);
    return pattern.match(text.trimmed()).hasMatch();
}

RouterScriptsSettings RouterScriptsSettings::copyWith(const Changes &changes) const {
    // vuvazuvExpiry has no field in Changes and is copied unchanged.
    RouterScriptsSettings copy = *this;
    copy.vuvazuvValiditySource = changes.vuvazuvValiditySource.value_or(vuvazuvValiditySource);
    copy.expiredNote = changes.expiredNote.value_or(expiredNote);
    copy.dataGuardEnabled = changes.dataGuardEnabled.value_or(dataGuardEnabled);
    copy.dataGuardGraceMb = changes.dataGuardGraceMb.value_or(dataGuardGraceMb);
    copy.dataGuardReplaceComment = changes.dataGuardReplaceComment.value_or(dataGuardReplaceComment);
    copy.dataGuardInterval = changes.dataGuardInterval.value_or(dataGuardInterval);
    copy.dataGuardIncludeAppCards = changes.dataGuardIncludeAppCards.value_or(dataGuardIncludeAppCards);
    return copy;
}

QString storedName(ProfileLoginScript script) {
    switch (script) {
    case ProfileLoginScript::vuvazuv:
        return u"vuvazuv"_s;
    case ProfileLoginScript::tavix:
        return u"tavix"_s;
    case ProfileLoginScript::custom:
        return u"custom"_s;
    case ProfileLoginScript::none:
        break;
    }
    return u"none"_s;
}

QString label(ProfileLoginScript script) {
    switch (script) {
    case ProfileLoginScript::vuvazuv:
        return u"توافق VuvaZuv — تسجيل أول دخول في email"_s;
    case ProfileLoginScript::tavix:
        return u"Tavix — صلاحية متواصلة"_s;
    case ProfileLoginScript::custom:
        return u"مخصص"_s;
    case ProfileLoginScript::none:
        break;
    }
    return u"بدون"_s;
}

ProfileLoginScript parseLoginScript(const std::optional<QString> &text) {
    // Each kind's stored name is tried in turn; an absent text matches none of them.
    for (const auto script : {ProfileLoginScript::none, ProfileLoginScript::vuvazuv,
                              ProfileLoginScript::tavix, ProfileLoginScript::custom}) {
        if (text == storedName(script)) {
            return script;
        }
    }
    return ProfileLoginScript::none;
}

// Blank text is none, a text the snippets parser accepts as a VuvaZuv login header is vuvazuv, and
// any other text is custom.
ProfileLoginScript detectLoginScript(const QString &onLogin) {
    if (onLogin.trimmed().isEmpty()) {
        return ProfileLoginScript::none;
    }
    if (mikrotik::RouterOsSnippets::parseHeader(onLogin, mikrotik::RouterOsSnippets::vuvazuvLoginName)) {
        return ProfileLoginScript::vuvazuv;
    }
    return ProfileLoginScript::custom;
}

bool ProfileAppConfig::isEmpty() const {
    return !(validity && *validity > 0) && !(dataGb && *dataGb > 0) && script == ProfileLoginScript::none &&
           !(price > 0);
}

ProfileConfigs ProfileConfigs::parse(const std::optional<QString> &stored) {
    bool ok = false;
    const QJsonObject object = objectOf(stored, &ok);
    if (!ok) {
        return {};
    }
    try {
        QList<Entry> entries;
        // Keys are taken in the order they appear in the stored text, because QJsonObject keeps
        // its keys sorted; members that are not objects are skipped.
        for (const QString &key : OrderedJsonObject::memberOrder(stored->toUtf8())) {
            const QJsonValue value = object.value(key);
            if (value.isObject()) {
                entries.append({key, configFromJson(value.toObject())});
            }
        }
        return ProfileConfigs(std::move(entries));
    } catch (const WrongType &) {
        return {};
    }
}

QString ProfileConfigs::toJsonString() const {
    OrderedJsonObject out;
    for (const auto &[profile, config] : m_entries) {
        out.add(profile, configToJson(config));
    }
    return out.toJson();
}

// Exact, case-sensitive match on the profile name; an unknown profile gives the default config.
ProfileAppConfig ProfileConfigs::of(const QString &profile) const {
    for (const auto &[name, config] : m_entries) {
        if (name == profile) {
            return config;
        }
    }
    return {};
}

ProfileConfigs ProfileConfigs::withConfig(const QString &profile,
                                          const std::optional<ProfileAppConfig> &config,
                                          const std::optional<QString> &renamedFrom) const {
    QList<Entry> entries = m_entries;
    auto remove = [&](const QString &name) {
        entries.removeIf([&](const Entry &e) { return e.first == name; });
    };
    // The old name goes first, so renaming to an empty config removes both entries.
    if (renamedFrom) {
        remove(*renamedFrom);
    }
    if (!config || config->isEmpty()) {
        remove(profile);
        return ProfileConfigs(std::move(entries));
    }
    // An existing entry is replaced where it stands; otherwise the profile is appended, so
    // renaming "A" to "B" moves the config to the end of the list.
    for (Entry &entry : entries) {
        if (entry.first == profile) {
            entry.second = *config;
            return ProfileConfigs(std::move(entries));
        }
    }
    entries.append({profile, *config});
    return ProfileConfigs(std::move(entries));
}

} // namespace tavix::router_scripts
