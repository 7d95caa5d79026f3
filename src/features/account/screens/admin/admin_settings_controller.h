#pragma once

#include "core/cloud/app_config.h"
#include "features/account/screens/admin/admin_common.h"

#include <QStringList>
#include <QVariantList>
#include <optional>
#include <vector>

namespace tavix::account::admin {

// The minimum build as typed: a whole number of 1 or more, white space around it allowed.
std::optional<int> parseMinVersion(const QString &text);
// A WhatsApp number as stored: its digits only.
QString digitsOnly(const QString &text);
// The social links of the rows (one per platform, in the platforms' order), empty rows left
// out, in their stored form.
cloud::DocumentArray socialLinksOf(const QStringList &rowValues);

// The settings tab over the loaded configuration: the general settings (minimum build, forcing
// everyone onto the running build, the sign-in switches), the contact details and the social
// links. Each card starts again from the stored values, dropping what was typed, when the stored
// values it shows change; the general card has its own busy flag, the two others share the tab's.
class AdminSettingsController : public AdminTabController {
    Q_OBJECT
    QML_ELEMENT
    // "loading", "failed" or "ready".
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool layoutEditor READ layoutEditor NOTIFY changed)
    Q_PROPERTY(QString minVersion READ minVersion WRITE setMinVersion NOTIFY changed)
    Q_PROPERTY(bool googleLogin READ googleLogin WRITE setGoogleLogin NOTIFY changed)
    Q_PROPERTY(bool facebookLogin READ facebookLogin WRITE setFacebookLogin NOTIFY changed)
    Q_PROPERTY(bool guestLogin READ guestLogin WRITE setGuestLogin NOTIFY changed)
    Q_PROPERTY(bool configBusy READ configBusy NOTIFY changed)
    // The force-update button: shown only when the running build is known.
    Q_PROPERTY(bool forceUpdateShown READ forceUpdateShown NOTIFY changed)
    Q_PROPERTY(bool forceUpdateEnabled READ forceUpdateEnabled NOTIFY changed)
    Q_PROPERTY(QString forceUpdateLabel READ forceUpdateLabel NOTIFY changed)
    Q_PROPERTY(QString ownerName READ ownerName WRITE setOwnerName NOTIFY changed)
    Q_PROPERTY(QString supportPhone READ supportPhone WRITE setSupportPhone NOTIFY changed)
    Q_PROPERTY(QString supportWhatsapp READ supportWhatsapp WRITE setSupportWhatsapp NOTIFY changed)
    // [{ label, hint }] per platform, and the rows' texts in the same order.
    Q_PROPERTY(QVariantList socialRows READ socialRows CONSTANT)
    Q_PROPERTY(QStringList socialValues READ socialValues NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
public:
    explicit AdminSettingsController(QObject *parent = nullptr);
    explicit AdminSettingsController(state::ProviderContainer &container, QObject *parent = nullptr);

    QString status() const;
    QString errorText() const;
    bool layoutEditor() const;
    QString minVersion() const { return m_minVersion; }
    void setMinVersion(const QString &text);
    bool googleLogin() const { return m_googleLogin; }
    void setGoogleLogin(bool on);
    bool facebookLogin() const { return m_facebookLogin; }
    void setFacebookLogin(bool on);
    bool guestLogin() const { return m_guestLogin; }
    void setGuestLogin(bool on);
    bool configBusy() const { return m_configBusy; }
    bool forceUpdateShown() const { return m_build.has_value(); }
    bool forceUpdateEnabled() const;
    QString forceUpdateLabel() const;
    QString ownerName() const { return m_ownerName; }
    void setOwnerName(const QString &text);
    QString supportPhone() const { return m_supportPhone; }
    void setSupportPhone(const QString &text);
    QString supportWhatsapp() const { return m_supportWhatsapp; }
    void setSupportWhatsapp(const QString &text);
    QVariantList socialRows() const;
    QStringList socialValues() const { return m_social; }
    Q_INVOKABLE void setSocialValue(int row, const QString &text);
    bool busy() const { return m_busy; }

    Q_INVOKABLE void saveConfig();
    Q_INVOKABLE void forceUpdate();
    Q_INVOKABLE void saveContact();
    Q_INVOKABLE void saveSocialLinks();
    Q_INVOKABLE void openGlobalLayout();

    // Awaitable for tests.
    QCoro::Task<> runSaveConfig();
    QCoro::Task<> runForceUpdate();
    QCoro::Task<> runSaveFields(cloud::DocumentFields fields);

private:
    void attach(state::ProviderContainer *container);
    void followConfig();
    template <typename T> void set(T &field, const T &value);

    std::vector<state::Subscription> m_subscriptions;
    std::optional<int> m_build;
    // What each card was last filled from.
    std::optional<cloud::DocumentFields> m_configShown;
    std::optional<QStringList> m_contactShown;
    std::optional<QStringList> m_socialShown;
    QString m_minVersion;
    bool m_googleLogin = true;
    bool m_facebookLogin = false;
    bool m_guestLogin = true;
    bool m_configBusy = false;
    QString m_ownerName;
    QString m_supportPhone;
    QString m_supportWhatsapp;
    QStringList m_social;
    bool m_busy = false;
};

} // namespace tavix::account::admin
