#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace tavix::router_scripts {

// Where the validity of a VuvaZuv card (from its first login until it is ended) comes from.
enum class VuvazuvValiditySource { autoSource, comment, profile };

// The stored name ("" for auto, never written), the label, and the reading of a stored text.
QString storedName(VuvazuvValiditySource source);
QString label(VuvazuvValiditySource source);
VuvazuvValiditySource parseValiditySource(const std::optional<QString> &text);

// The settings of the managed router scripts of one router ("cards.routerScripts").
struct RouterScriptsSettings {
    VuvazuvValiditySource vuvazuvValiditySource = VuvazuvValiditySource::autoSource;
    bool vuvazuvExpiry = false; // carried through unchanged; nothing in the system changes it
    bool expiredNote = false;
    bool dataGuardEnabled = false;
    int dataGuardGraceMb = 5;
    bool dataGuardReplaceComment = false;
    QString dataGuardInterval = QStringLiteral("1m");
    bool dataGuardIncludeAppCards = true;

    // Never fails: no text, or any fault in it, gives the defaults as a whole.
    static RouterScriptsSettings parse(const std::optional<QString> &text);
    // Compact JSON, members in a fixed order; the source only when it is not auto.
    QString toJsonString() const;
    // A RouterOS interval: number-unit pairs ("1m", "1h30m") or "hh:mm:ss".
    static bool validInterval(const QString &text);

    struct Changes {
        std::optional<VuvazuvValiditySource> vuvazuvValiditySource;
        std::optional<bool> expiredNote;
        std::optional<bool> dataGuardEnabled;
        std::optional<int> dataGuardGraceMb;
        std::optional<bool> dataGuardReplaceComment;
        std::optional<QString> dataGuardInterval;
        std::optional<bool> dataGuardIncludeAppCards;
    };
    // A copy with the given fields replaced (validates nothing).
    RouterScriptsSettings copyWith(const Changes &changes) const;
    bool operator==(const RouterScriptsSettings &) const = default;
};

// The kind of on-login script the application keeps for a hotspot profile.
enum class ProfileLoginScript { none, vuvazuv, tavix, custom };

QString storedName(ProfileLoginScript script);
QString label(ProfileLoginScript script);
// The kind whose stored name is exactly the text; none for anything else.
ProfileLoginScript parseLoginScript(const std::optional<QString> &text);
// The kind of a profile's on-login text as found on the router (never tavix).
ProfileLoginScript detectLoginScript(const QString &onLogin);

// The application's own settings of one hotspot profile.
struct ProfileAppConfig {
    std::optional<qint64> validity; // seconds from the first login
    std::optional<double> dataGb;
    ProfileLoginScript script = ProfileLoginScript::none;
    double price = 0;

    bool isEmpty() const;
    bool operator==(const ProfileAppConfig &) const = default;
};

// Profile name (exact) → its config, in insertion order ("cards.profileConfig").
class ProfileConfigs {
public:
    using Entry = std::pair<QString, ProfileAppConfig>;

    ProfileConfigs() = default;
    explicit ProfileConfigs(QList<Entry> entries)
        : m_entries(std::move(entries)) {}

    // Never fails: no text, or any fault in it, gives the empty value as a whole.
    static ProfileConfigs parse(const std::optional<QString> &text);
    QString toJsonString() const;

    // The entry of that profile, or the empty config.
    ProfileAppConfig of(const QString &profile) const;
    // A copy with the profile's entry set (kept in place, or appended) or, for no config or an
    // empty one, removed; `renamedFrom` drops the old name's entry first.
    ProfileConfigs withConfig(const QString &profile, const std::optional<ProfileAppConfig> &config,
                              const std::optional<QString> &renamedFrom = std::nullopt) const;
    const QList<Entry> &entries() const { return m_entries; }
    bool operator==(const ProfileConfigs &) const = default;

private:
    QList<Entry> m_entries;
};

} // namespace tavix::router_scripts
