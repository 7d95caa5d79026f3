#pragma once

#include "core/state/provider_container.h"
#include "features/settings/settings_form.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace tavix::mikrotik {
class MikroTikClient;
}
namespace tavix::cloud {
struct CloudRouterProfile;
}

namespace tavix::settings_screen {

// The state of the settings page: the active router's connection with its test and discovery,
// its network identity and card defaults, the global preferences and which entries show. The
// page binds to it; it loads once when made, saves on request and reloads itself when another
// router becomes active.
class SettingsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString host READ host WRITE setHost NOTIFY changed)
    Q_PROPERTY(QString user READ user WRITE setUser NOTIFY changed)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
    Q_PROPERTY(QString networkName READ networkName WRITE setNetworkName NOTIFY changed)
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY changed)
    Q_PROPERTY(QString currency READ currency WRITE setCurrency NOTIFY changed)
    Q_PROPERTY(QString cardPrefix READ cardPrefix WRITE setCardPrefix NOTIFY changed)
    Q_PROPERTY(QString operatorName READ operatorName WRITE setOperatorName NOTIFY changed)
    Q_PROPERTY(QString lowStock READ lowStock WRITE setLowStock NOTIFY changed)
    Q_PROPERTY(QString apiPort READ apiPort WRITE setApiPort NOTIFY changed)
    Q_PROPERTY(QString deleteDays READ deleteDays WRITE setDeleteDays NOTIFY changed)
    Q_PROPERTY(bool passwordVisible READ passwordVisible WRITE setPasswordVisible NOTIFY changed)
    Q_PROPERTY(int timeModeIndex READ timeModeIndex WRITE setTimeModeIndex NOTIFY changed)
    Q_PROPERTY(int themeIndex READ themeIndex NOTIFY changed)

    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QString loadError READ loadError NOTIFY changed)
    // Said once on the screen when the passwords are kept in a file instead of a keyring.
    Q_PROPERTY(QString keyringNotice READ keyringNotice NOTIFY changed)
    Q_PROPERTY(bool guest READ guest NOTIFY changed)
    Q_PROPERTY(bool dirty READ dirty NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool tls READ tls NOTIFY changed)
    Q_PROPERTY(QString connectionMode READ connectionMode NOTIFY changed)
    Q_PROPERTY(bool restMode READ restMode NOTIFY changed)
    Q_PROPERTY(QString hostError READ hostError NOTIFY changed)
    Q_PROPERTY(QString apiPortHint READ apiPortHint NOTIFY changed)
    Q_PROPERTY(QString apiPortNote READ apiPortNote NOTIFY changed)
    Q_PROPERTY(QString apiPortError READ apiPortError NOTIFY changed)
    Q_PROPERTY(bool showDiscoveryButton READ showDiscoveryButton NOTIFY changed)
    Q_PROPERTY(QString timeModeHint READ timeModeHint NOTIFY changed)
    Q_PROPERTY(bool showAppLockEntry READ showAppLockEntry NOTIFY changed)
    Q_PROPERTY(bool showPosEntry READ showPosEntry NOTIFY changed)
    Q_PROPERTY(bool showAccountImport READ showAccountImport NOTIFY changed)
    // The router health card: a router address is saved, the account is no guest's and the cloud
    // switch "router_health_check" is on.
    Q_PROPERTY(bool showHealthCard READ showHealthCard NOTIFY changed)
    // "تعديل إعدادات: " and the active router's name; empty for a guest or while it is not known.
    Q_PROPERTY(QString routerTileText READ routerTileText NOTIFY changed)

    Q_PROPERTY(bool connecting READ connecting NOTIFY changed)
    Q_PROPERTY(bool canConnect READ canConnect NOTIFY changed)
    Q_PROPERTY(QString connectText READ connectText NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool statusSuccess READ statusSuccess NOTIFY changed)
    Q_PROPERTY(bool showAutoSaved READ showAutoSaved NOTIFY changed)
public:
    explicit SettingsController(QObject *parent = nullptr);
    explicit SettingsController(state::ProviderContainer &container, QObject *parent = nullptr);
    ~SettingsController() override;

    QString host() const { return m_form.host; }
    QString user() const { return m_form.user; }
    QString password() const { return m_form.password; }
    QString networkName() const { return m_form.networkName; }
    QString phone() const { return m_form.phone; }
    QString currency() const { return m_form.currency; }
    QString cardPrefix() const { return m_form.cardPrefix; }
    QString operatorName() const { return m_form.operatorName; }
    QString lowStock() const { return m_form.lowStock; }
    QString apiPort() const { return m_form.apiPort; }
    QString deleteDays() const { return m_form.deleteDays; }
    void setHost(const QString &value);
    void setUser(const QString &value) { setField(m_form.user, value); }
    void setPassword(const QString &value) { setField(m_form.password, value); }
    void setNetworkName(const QString &value) { setField(m_form.networkName, value); }
    void setPhone(const QString &value) { setField(m_form.phone, value); }
    void setCurrency(const QString &value) { setField(m_form.currency, value); }
    void setCardPrefix(const QString &value) { setField(m_form.cardPrefix, value); }
    void setOperatorName(const QString &value) { setField(m_form.operatorName, value); }
    void setLowStock(const QString &value) { setField(m_form.lowStock, value); }
    void setApiPort(const QString &value) { setField(m_form.apiPort, value); }
    void setDeleteDays(const QString &value) { setField(m_form.deleteDays, value); }
    bool passwordVisible() const { return m_passwordVisible; }
    void setPasswordVisible(bool visible);
    // 0 usage, 1 continuous, 2 profile; -1 while the usage-window mode (no segment) is chosen.
    int timeModeIndex() const;
    void setTimeModeIndex(int index);
    // 0 light, 1 dark, 2 system.
    int themeIndex() const;
    Q_INVOKABLE void setThemeIndex(int index);

    bool loaded() const { return m_loaded; }
    QString loadError() const { return m_loadError; }
    QString keyringNotice() const { return m_keyringNotice; }
    bool guest() const;
    bool dirty() const;
    bool saving() const { return m_saving; }
    bool tls() const { return m_form.tls; }
    QString connectionMode() const;
    bool restMode() const { return m_form.connectionMode == RouterConnectionMode::rest; }
    QString hostError() const { return m_hostError; }
    QString apiPortHint() const { return m_form.tls ? QStringLiteral("8729") : QStringLiteral("8728"); }
    QString apiPortNote() const;
    QString apiPortError() const;
    // Offered while no router address is saved: it follows what was loaded or saved, not the
    // field, so the form does not move under the pointer while an address is typed.
    bool showDiscoveryButton() const { return !guest() && m_form.savedHost.trimmed().isEmpty(); }
    QString timeModeHint() const;
    bool showAppLockEntry() const;
    bool showPosEntry() const;
    bool showAccountImport() const { return !guest(); }
    bool showHealthCard() const;
    QString routerTileText() const;

    bool connecting() const { return m_connecting; }
    bool canConnect() const { return !guest() && !m_connecting; }
    QString connectText() const;
    QString statusText() const { return m_statusText.value_or(QString()); }
    bool statusSuccess() const { return m_statusSuccess; }
    bool showAutoSaved() const { return m_autoSaved && !dirty(); }

    const SettingsForm &form() const { return m_form; }

    // A router picked in the discovery sheet.
    Q_INVOKABLE void useDiscoveredAddress(const QString &address);
    // The save button and the dirty bar: stores everything and asks the page to close.
    Q_INVOKABLE void save();
    // The header's back button and the window's back action: closes at once when nothing is
    // unsaved, else asks the page for the leave dialog.
    Q_INVOKABLE void requestClose();
    // The leave dialog's answer: 0 stay (or dismissed), 1 discard, 2 save and leave.
    Q_INVOKABLE void answerLeave(int answer);
    // The connect button.
    Q_INVOKABLE void connectRouter();
    // The consent dialog's answer: 0 dismissed (nothing stored, asked again next time), 1 no,
    // 2 yes. The save that asked goes on in every case.
    Q_INVOKABLE void answerConsent(int answer);
    // A copy picked in the account's routers sheet (its map form) fills the connection fields.
    Q_INVOKABLE void importCloudRouter(const QVariantMap &copy);
    void importFromAccount(const cloud::CloudRouterProfile &copy);

    // The actions behind the buttons, awaitable for tests.
    QCoro::Task<> load();
    QCoro::Task<bool> persist();
    QCoro::Task<> saveAndClose();
    QCoro::Task<> runConnectionTest();
    // The candidate addresses, in the order they are tried; `scanOnly` marks those found by the
    // network sweep alone, which are tried over the RouterOS API only.
    struct Candidate {
        QString host;
        bool scanOnly = false;
    };
    QCoro::Task<QList<Candidate>> discoverHosts(std::optional<QString> excluded);

Q_SIGNALS:
    void changed();
    // The page should close (after a save, a discard, or a back action with nothing unsaved).
    void closeRequested();
    // The page should show the unsaved-changes dialog.
    void leaveRequested();
    // The page should ask whether connections may be kept in the account (answerConsent).
    void consentRequested();
    void consentAnswered(int answer);

public:
    // The alerts settings screen closed: a low-stock threshold changed there is taken over, and a
    // page that was clean stays clean.
    QCoro::Task<> takeOverThreshold();

private:
    void attach(state::ProviderContainer *container);
    void setField(QString &field, const QString &value);
    void setStatus(std::optional<QString> text, bool success);
    void onActiveRouter();
    QCoro::Task<bool> attemptConnect(QString host, bool scanOnly);
    QCoro::Task<bool> attemptWithMode(QString host, RouterConnectionMode mode, bool apiOnly);
    QCoro::Task<> afterConnect(QString host);
    bool alive() const;
    QCoro::Task<int> askConsent();

    QPointer<state::ProviderContainer> m_container;
    std::vector<state::Subscription> m_subscriptions;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    SettingsForm m_form;
    std::optional<QString> m_routerIdAtLoad;
    quint64 m_loadGeneration = 0;
    bool m_loaded = false;
    QString m_loadError;
    QString m_keyringNotice;
    bool m_saving = false;
    QString m_hostError;
    bool m_passwordVisible = false;
    bool m_connecting = false;
    bool m_searching = false;
    std::optional<QString> m_statusText;
    bool m_statusSuccess = false;
    bool m_autoSaved = false;
    // The last certificate-changed refusal of an attempt, kept for the test's final text.
    std::optional<QString> m_certificateChanged;
    // The open consent question and its answer once given.
    bool m_askingConsent = false;
    std::optional<int> m_consentAnswer;
};

} // namespace tavix::settings_screen
