#pragma once

#include "features/router_backup/router_auto_backup_settings.h"
#include "features/router_backup/router_backup_records.h"
#include "features/router_backup/users_rsc.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tavix {
class AppClock;
class WorkerThread;
} // namespace tavix
namespace tavix::audit {
class AuditLog;
}
namespace tavix::mikrotik {
class MikroTikClient;
struct RouterFileInfo;
} // namespace tavix::mikrotik
namespace tavix::security {
class GuestGuard;
}
namespace tavix::settings {
class SettingsStore;
}

namespace tavix::router_backup {

// The active router as its backups name it.
struct RouterBackupTarget {
    QString routerId;
    QString label; // its name, or "router-" + its id when the name gives no slug of its own
    QString slug;  // the label's slug; "-" + the id is added when another router's label gives the same
    bool operator==(const RouterBackupTarget &) const = default;
};

// The outcome of a users restore.
struct RestoreUsersReport {
    int added = 0;
    int skipped = 0; // the name is on the router or came earlier in the script
    int invalid = 0; // add lines without a usable name
    QStringList profilesCreated;
    bool operator==(const RestoreUsersReport &) const = default;
};

// Lets one router backup operation at a time work on a router: the configuration export's
// temporary script has one fixed name, so a manual and an automatic export must not overlap.
// One for the application; a waiting operation goes on when the one before it ends.
class RouterBackupQueue : public QObject {
    Q_OBJECT
public:
    class Ticket {
    public:
        Ticket() = default;
        Ticket(Ticket &&other) noexcept;
        Ticket &operator=(Ticket &&other) noexcept;
        Ticket(const Ticket &) = delete;
        Ticket &operator=(const Ticket &) = delete;
        ~Ticket();

    private:
        friend class RouterBackupQueue;
        Ticket(std::shared_ptr<RouterBackupQueue> queue, QString key);
        std::shared_ptr<RouterBackupQueue> m_queue;
        QString m_key;
    };

    // Waits until no other operation holds `key`, then holds it until the ticket goes.
    static QCoro::Task<Ticket> acquire(std::shared_ptr<RouterBackupQueue> queue, QString key);
    bool isHeld(const QString &key) const { return m_held.contains(key); }

Q_SIGNALS:
    void released();

private:
    QSet<QString> m_held;
};

// The active router's backups: the configuration export (through a temporary script on the
// router), the hotspot users script and the binary backup on the router; the local copies per
// router and kind in one folder; the automatic backups' settings and run; the users restore.
// Everything is read anew at each call, so each operation works on the router active when it
// starts. The binary backup's password goes only to the router.
class RouterBackupService : public std::enable_shared_from_this<RouterBackupService> {
public:
    using Target = std::function<QCoro::Task<RouterBackupTarget>()>;
    using Folder = std::function<std::optional<QString>()>;

    static inline const QString scriptName = QStringLiteral("tavix-backup-export");
    static inline const QString scriptComment = QStringLiteral("Tavix Pro - temporary export (safe to delete)");
    static inline const QString scriptPolicy = QStringLiteral("ftp,read,write,policy,test");
    static constexpr std::chrono::milliseconds defaultPollInterval{700};
    static constexpr std::chrono::milliseconds defaultWaitLimit{45'000};
    static constexpr int restoreChunk = 100;

    struct Services {
        std::shared_ptr<mikrotik::MikroTikClient> client;
        std::shared_ptr<settings::SettingsStore> store;
        Target target;
        Folder folder;
        std::shared_ptr<audit::AuditLog> audit; // may be null
        std::shared_ptr<security::GuestGuard> guard;
        std::shared_ptr<AppClock> clock;
        std::shared_ptr<WorkerThread> worker;
        std::shared_ptr<RouterBackupQueue> queue;
        std::chrono::milliseconds pollInterval = defaultPollInterval;
        std::chrono::milliseconds waitLimit = defaultWaitLimit;
    };

    explicit RouterBackupService(Services services);

    QCoro::Task<RouterBackupResult> backupConfig(bool sensitive, std::optional<int> keep = std::nullopt);
    QCoro::Task<RouterBackupResult> backupUsers(std::optional<int> keep = std::nullopt);
    // The router file's name ("….backup").
    QCoro::Task<QString> saveBinaryOnRouter(QString password);

    QCoro::Task<QList<LocalRouterBackup>> list();
    QCoro::Task<QList<LocalRouterBackup>> listForActiveRouter();
    QCoro::Task<int> prune(int keep);
    QCoro::Task<> remove(LocalRouterBackup backup);
    QCoro::Task<QString> readText(LocalRouterBackup backup);
    QCoro::Task<QString> routerSlug();
    bool canSaveLocally() const;

    QCoro::Task<RouterAutoBackupSettings> settings();
    QCoro::Task<> saveSettings(RouterAutoBackupSettings settings);
    QCoro::Task<std::optional<QDateTime>> lastBackupAt(LocalBackupKind kind);
    // Never fails: failures go to the console.
    QCoro::Task<QList<RouterBackupResult>> runAutoIfDue();

    static QList<ParsedRscUser> inspectUsers(const QString &text);
    QCoro::Task<RestoreUsersReport> restoreUsers(QString text);

    // The file of the given name in a file list, matched after its last "/"; never a folder or disk.
    static std::optional<mikrotik::RouterFileInfo> findFile(const QList<mikrotik::RouterFileInfo> &files,
                                                            const QString &expected);
    static bool isV6Version(const QString &version);

private:
    QCoro::Task<RouterBackupQueue::Ticket> turnFor(QString routerId);
    QCoro::Task<bool> isV6();
    QCoro::Task<mikrotik::RouterFileInfo> waitForFile(QString expected);
    QCoro::Task<std::optional<LocalRouterBackup>> save(LocalBackupName name, QString text, std::optional<int> keep);
    QCoro::Task<> log(QString action, QString entityId, QJsonObject details = {});
    QCoro::Task<RouterBackupResult> exportConfig(bool sensitive, std::optional<int> keep, RouterBackupTarget target);
    QCoro::Task<RouterBackupResult> exportUsers(std::optional<int> keep, RouterBackupTarget target);
    QCoro::Task<RestoreUsersReport> addUsers(QString text);
    QCoro::Task<> disableAdded(QStringList names);

    Services m_s;
};

} // namespace tavix::router_backup
