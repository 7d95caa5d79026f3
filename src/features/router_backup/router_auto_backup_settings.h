#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace tavix::router_backup {

// The automatic router backups, one record for every router, stored under "routerBackup.auto".
struct RouterAutoBackupSettings {
    static inline const QString key = QStringLiteral("routerBackup.auto");
    static constexpr int minEveryDays = 1, maxEveryDays = 90;
    static constexpr int minKeep = 1, maxKeep = 50;

    bool enabled = false;
    int everyDays = 7;
    int keep = 5; // per router and kind, also for manual backups
    bool config = true;
    bool users = true;
    bool includeSensitive = false;

    struct Changes {
        std::optional<bool> enabled;
        std::optional<int> everyDays;
        std::optional<int> keep;
        std::optional<bool> config;
        std::optional<bool> users;
        std::optional<bool> includeSensitive;
    };
    // The given values replace the old ones; the day count and keep are then clamped.
    RouterAutoBackupSettings copyWith(const Changes &changes) const;
    // One value replaced: copyWith of a change of only that member.
    template <typename V> RouterAutoBackupSettings with(std::optional<V> Changes::*member, V value) const {
        Changes changes;
        changes.*member = std::move(value);
        return copyWith(changes);
    }

    // Compact, members in their stored order.
    QString toJson() const;
    // Lenient; throws FormatError when "everyDays" or "keep" is there but not a number.
    static RouterAutoBackupSettings fromJson(const QJsonObject &object);
    // The stored text read as settings; the defaults for anything unreadable.
    static RouterAutoBackupSettings fromStoredText(const std::optional<QString> &text);

    // Whether a backup whose newest copy is from `last` is due at `now`.
    bool isDue(const std::optional<QDateTime> &last, const QDateTime &now) const;

    bool operator==(const RouterAutoBackupSettings &) const = default;
};

} // namespace tavix::router_backup
