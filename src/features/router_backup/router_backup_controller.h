#pragma once

#include "core/state/provider_container.h"
#include "features/router_backup/router_backup_service.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <vector>

namespace tavix::ui_kit {
class RowsModel;
}

namespace tavix::router_backup {

// The router backup screen: backups now (configuration, users, binary on the router), the
// automatic backups' settings, the saved backups of the active router with share, save, delete
// and restore, and the users restore from any file. One action runs at a time (busy); its
// outcome stays in the message until the next one.
class RouterBackupController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool messageIsError READ messageIsError NOTIFY changed)
    Q_PROPERTY(bool guest READ guest NOTIFY changed)
    Q_PROPERTY(bool canSaveLocally READ canSaveLocally NOTIFY changed)
    Q_PROPERTY(bool autoEnabled READ autoEnabled NOTIFY changed)
    Q_PROPERTY(bool includeSensitive READ includeSensitive NOTIFY changed)
    Q_PROPERTY(bool autoConfig READ autoConfig NOTIFY changed)
    Q_PROPERTY(bool autoUsers READ autoUsers NOTIFY changed)
    // The drop-downs: their items, the shown item (-1: none) and the hint when none is shown.
    Q_PROPERTY(QStringList dayChoices READ dayChoices CONSTANT)
    Q_PROPERTY(QStringList keepChoices READ keepChoices CONSTANT)
    Q_PROPERTY(int dayIndex READ dayIndex NOTIFY changed)
    Q_PROPERTY(QString dayHint READ dayHint NOTIFY changed)
    Q_PROPERTY(int keepIndex READ keepIndex NOTIFY changed)
    Q_PROPERTY(QString keepHint READ keepHint NOTIFY changed)
    // "loading", "error", "empty" or "ready"; the error's text.
    Q_PROPERTY(QString listState READ listState NOTIFY changed)
    Q_PROPERTY(QString listError READ listError NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    // Newest first: key, title, subtitle, isUsers.
    Q_PROPERTY(QObject *backups READ backups CONSTANT)
public:
    static inline const QList<int> days{1, 2, 3, 7, 14, 30};
    static inline const QList<int> keeps{3, 5, 7, 10, 20, 30};

    explicit RouterBackupController(QObject *parent = nullptr);
    explicit RouterBackupController(state::ProviderContainer &container, QObject *parent = nullptr);
    ~RouterBackupController() override;

    bool busy() const { return m_busy; }
    QString message() const { return m_message; }
    bool messageIsError() const { return m_messageIsError; }
    bool guest() const;
    bool canSaveLocally() const;
    RouterAutoBackupSettings settings() const;
    bool autoEnabled() const { return settings().enabled; }
    bool includeSensitive() const { return settings().includeSensitive; }
    bool autoConfig() const { return settings().config; }
    bool autoUsers() const { return settings().users; }
    QStringList dayChoices() const;
    QStringList keepChoices() const;
    int dayIndex() const { return int(days.indexOf(settings().everyDays)); }
    QString dayHint() const;
    int keepIndex() const { return int(keeps.indexOf(settings().keep)); }
    QString keepHint() const;
    QString listState() const;
    QString listError() const;
    QString countText() const;
    QObject *backups() const;

    // The texts of the result messages.
    static QString configMessage(const RouterBackupResult &result);
    static QString usersMessage(const RouterBackupResult &result);
    static QString binaryMessage(const QString &name, bool encrypted);
    static QString restoreMessage(const RestoreUsersReport &report);
    static QString restoreQuestion(const QString &name, const QList<ParsedRscUser> &users);

    // The passwords switch: turning it on asks first (sensitiveConfirmRequested).
    Q_INVOKABLE void setIncludeSensitive(bool on);
    Q_INVOKABLE void answerSensitive(bool yes);
    Q_INVOKABLE void backupConfigNow();
    Q_INVOKABLE void backupUsersNow();
    // Opens the binary backup dialog (binaryDialogRequested) unless a guest is stopped.
    Q_INVOKABLE void requestBinary();
    // The dialog's text, exactly as typed; it goes only to the router.
    Q_INVOKABLE void createBinary(const QString &password);
    Q_INVOKABLE void setAutoEnabled(bool on);
    Q_INVOKABLE void chooseDays(int index);
    Q_INVOKABLE void chooseKeep(int index);
    Q_INVOKABLE void setAutoConfig(bool on);
    Q_INVOKABLE void setAutoUsers(bool on);
    Q_INVOKABLE void shareBackup(int row);
    Q_INVOKABLE void saveBackup(int row);
    // Asks first (deleteConfirmRequested).
    Q_INVOKABLE void requestDelete(int row);
    Q_INVOKABLE void answerDelete(bool yes);
    Q_INVOKABLE void restoreBackup(int row);
    // Before the open-file dialog: false while busy or for a guest (who is asked to sign up).
    Q_INVOKABLE bool mayPickFile();
    Q_INVOKABLE void restoreFile(const QUrl &file);
    // The restore question's answer.
    Q_INVOKABLE void answerRestore(bool yes);

    // The coroutines behind the actions, for tests that wait for them.
    QCoro::Task<> runBackupConfig();
    QCoro::Task<> runBackupUsers();
    QCoro::Task<> runBinary(QString password);
    QCoro::Task<> runSaveSettings(RouterAutoBackupSettings settings);
    QCoro::Task<> runShare(LocalRouterBackup backup);
    QCoro::Task<> runSave(LocalRouterBackup backup);
    QCoro::Task<> runDelete(LocalRouterBackup backup);
    QCoro::Task<> runRestoreBackup(LocalRouterBackup backup);
    QCoro::Task<> runRestoreFile(QString path);
    QCoro::Task<> runRestore(QString text);

    bool confirmingRestore() const { return m_pendingRestore.has_value(); }

Q_SIGNALS:
    void changed();
    void sensitiveConfirmRequested();
    void binaryDialogRequested();
    void deleteConfirmRequested(const QString &text);
    void restoreConfirmRequested(const QString &text);

private:
    using Screen = QPointer<RouterBackupController>;
    using Container = QPointer<state::ProviderContainer>;
    using Action = std::function<QCoro::Task<>(Screen self, Container container)>;
    QCoro::Task<> runBusy(Action action);

    void attach(state::ProviderContainer *container);
    void listChanged();
    bool blocked();
    void setBusy(bool busy);
    void setMessage(const QString &message, bool error = false);
    void saveSettings(RouterAutoBackupSettings next);
    const LocalRouterBackup *backupAt(int row) const;
    // The users restore of a script: its question, or the message that it holds no users.
    void askRestore(const QString &text, const QString &name);
    // The question after `reading`, or the message that the file could not be read.
    QCoro::Task<> askRestoreAfter(QCoro::Task<QString> reading, QString name);
    static QCoro::Task<> deliver(Container container, RouterBackupResult result);

    QPointer<state::ProviderContainer> m_container;
    std::vector<state::Subscription> m_subscriptions;
    ui_kit::RowsModel *m_backups = nullptr;
    QList<LocalRouterBackup> m_shown;
    bool m_busy = false;
    QString m_message;
    bool m_messageIsError = false;
    std::optional<LocalRouterBackup> m_pendingDelete;
    std::optional<QString> m_pendingRestore;
};

} // namespace tavix::router_backup
