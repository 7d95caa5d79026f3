#pragma once

#include "core/state/provider_container.h"
#include "features/router_setup/factory_setup_form.h"
#include "features/router_setup/router_setup_service.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace tavix::router_setup {

// The factory setup screen: the form that makes the setup values, the internet-port warning and the
// typed-name confirmation, then the progress of the procedure, its result and the retry of
// its second half.
class FactorySetupScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString gateway READ gateway WRITE setGateway NOTIFY changed)
    Q_PROPERTY(int prefix READ prefix WRITE setPrefix NOTIFY changed)
    Q_PROPERTY(QString identity READ identity WRITE setIdentity NOTIFY changed)
    Q_PROPERTY(QString dnsName READ dnsName WRITE setDnsName NOTIFY changed)
    Q_PROPERTY(QString ssid READ ssid WRITE setSsid NOTIFY changed)
    Q_PROPERTY(int channel READ channel WRITE setChannel NOTIFY changed)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
    Q_PROPERTY(QString confirmation READ confirmation WRITE setConfirmation NOTIFY changed)
    Q_PROPERTY(bool showPassword READ showPassword WRITE setShowPassword NOTIFY changed)
    Q_PROPERTY(bool antiTethering READ antiTethering WRITE setAntiTethering NOTIFY changed)
    Q_PROPERTY(bool remoteAccess READ remoteAccess WRITE setRemoteAccess NOTIFY changed)
    Q_PROPERTY(QString rangesText READ rangesText NOTIFY changed)
    Q_PROPERTY(bool channelShown READ channelShown NOTIFY changed)
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QStringList progress READ progress NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString backupLine READ backupLine NOTIFY changed)
    Q_PROPERTY(bool canRetry READ canRetry NOTIFY changed)
    Q_PROPERTY(QString doneTitle READ doneTitle NOTIFY changed)
    Q_PROPERTY(QString startCode READ startCode NOTIFY changed)
    Q_PROPERTY(QVariantList postLines READ postLines NOTIFY changed)
    Q_PROPERTY(QString confirmAfter READ confirmAfter NOTIFY changed)
    Q_PROPERTY(QString confirmPrompt READ confirmPrompt NOTIFY changed)
public:
    explicit FactorySetupScreenController(QObject *parent = nullptr);
    explicit FactorySetupScreenController(state::ProviderContainer &container, QObject *parent = nullptr);
    ~FactorySetupScreenController() override;

    QString gateway() const { return m_gateway; }
    void setGateway(const QString &v) { setText(m_gateway, v); }
    int prefix() const { return m_prefix; }
    void setPrefix(int v);
    QString identity() const { return m_identity; }
    void setIdentity(const QString &v) { setText(m_identity, v); }
    QString dnsName() const { return m_dnsName; }
    void setDnsName(const QString &v) { setText(m_dnsName, v); }
    QString ssid() const { return m_ssid; }
    void setSsid(const QString &v) { setText(m_ssid, v); }
    int channel() const { return m_channel; }
    void setChannel(int v);
    QString password() const { return m_password; }
    void setPassword(const QString &v) { setText(m_password, v); }
    QString confirmation() const { return m_confirmation; }
    void setConfirmation(const QString &v) { setText(m_confirmation, v); }
    bool showPassword() const { return m_showPassword; }
    void setShowPassword(bool v);
    bool antiTethering() const { return m_antiTethering; }
    void setAntiTethering(bool v);
    bool remoteAccess() const { return m_remoteAccess; }
    void setRemoteAccess(bool v);

    // "العناوين للمشتركين: …" while the gateway is a dotted address; else empty.
    QString rangesText() const;
    bool channelShown() const { return !m_ssid.trimmed().isEmpty(); }
    // "form", "running", "waiting", "done" or "failed".
    QString phase() const { return m_phase; }
    // While the procedure runs: the screen cannot be left.
    bool busy() const { return m_phase == u"running" || m_phase == u"waiting"; }
    QStringList progress() const { return m_progress; }
    QString errorText() const { return m_error; }
    QString backupLine() const;
    // In the failed phase: the retry of the second half once a backup name is known, else "رجوع".
    bool canRetry() const { return !m_backup.isEmpty(); }
    QString doneTitle() const;
    QString startCode() const { return m_result ? m_result->startCardCode : QString(); }
    // {text, bad} per post-check line.
    QVariantList postLines() const;
    QString confirmAfter() const;
    QString confirmPrompt() const { return QStringLiteral("للتأكيد اكتب اسم الراوتر: ") + m_identity.trimmed(); }

    // The setup values of the fields as they stand.
    FactorySetupSpec spec() const;

    // "امسح وبرمج الراوتر": checks the form and the internet port; then asks.
    Q_INVOKABLE void submit();
    // "أكمل رغم ذلك" of the internet-port warning.
    Q_INVOKABLE void continueAfterWarning() { Q_EMIT confirmationRequested(); }
    // Whether the typed text confirms the wipe.
    Q_INVOKABLE bool nameMatches(const QString &typed) const;
    // "امسح وبرمج" of the typed-name dialog.
    Q_INVOKABLE void confirmWipe();
    // "إعادة المحاولة (الاتصال بالراوتر الجديد)".
    Q_INVOKABLE void retry();
    // "رجوع" of the failed phase without a wipe: the form with its values.
    Q_INVOKABLE void backToForm();
    Q_INVOKABLE void copyCode();

    // The actions, awaitable for tests.
    QCoro::Task<> check();
    QCoro::Task<> run();
    QCoro::Task<> finishPart();

Q_SIGNALS:
    void changed();
    // The internet port looks wrong: the dialog with this text.
    void warningRequested(const QString &text);
    void confirmationRequested();

private:
    void attach(state::ProviderContainer *container);
    void setText(QString &field, const QString &value);
    void setPhase(const QString &phase);
    void addLine(const QString &line);

    QPointer<state::ProviderContainer> m_container;
    QString m_gateway = QStringLiteral("10.10.10.1");
    int m_prefix = 16;
    QString m_identity;
    QString m_dnsName = QStringLiteral("wifi.net");
    QString m_ssid;
    int m_channel = 0;
    QString m_password;
    QString m_confirmation;
    bool m_showPassword = false;
    bool m_antiTethering = true;
    bool m_remoteAccess = false;
    QStringList m_recoveryCodes;

    QString m_phase = QStringLiteral("form");
    QStringList m_progress;
    QString m_error;
    QString m_backup;
    std::optional<RouterSetupResult> m_result;
    QStringList m_postLines;
    std::optional<FactorySetupSpec> m_lastSpec;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tavix::router_setup
