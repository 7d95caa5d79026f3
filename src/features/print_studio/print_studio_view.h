#pragma once

#include "core/state/provider_container.h"
#include "features/print_studio/print_studio_controller.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace tavix::studio {

// The studio screen's access to the controller of printStudioProvider: the state's values as
// the screen shows them, already worded, and the operations behind its fields and buttons.
class PrintStudioView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool initialized READ initialized NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(double progressFraction READ progressFraction NOTIFY changed)
    Q_PROPERTY(QString progressStep READ progressStep NOTIFY changed)
    Q_PROPERTY(QString progressTitle READ progressTitle NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY changed)
    Q_PROPERTY(QString resultTitle READ resultTitle NOTIFY changed)
    Q_PROPERTY(QString resultDetails READ resultDetails NOTIFY changed)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString profile READ profile NOTIFY changed)
    Q_PROPERTY(QString timeAmountText READ timeAmountText NOTIFY changed)
    Q_PROPERTY(int timeUnitIndex READ timeUnitIndex NOTIFY changed)
    Q_PROPERTY(QString timeLabel READ timeLabel NOTIFY changed)
    Q_PROPERTY(int timeModeIndex READ timeModeIndex NOTIFY changed)
    Q_PROPERTY(int codeModeIndex READ codeModeIndex NOTIFY changed)
    Q_PROPERTY(bool pushToRouter READ pushToRouter NOTIFY changed)
    Q_PROPERTY(QString networkName READ networkName NOTIFY changed)
    Q_PROPERTY(QString templateId READ templateId NOTIFY changed)
    Q_PROPERTY(QString enforcementText READ enforcementText NOTIFY changed)
    Q_PROPERTY(QString firstUsername READ firstUsername NOTIFY changed)
    Q_PROPERTY(QString firstPassword READ firstPassword NOTIFY changed)
    Q_PROPERTY(int defaultsRevision READ defaultsRevision NOTIFY changed)
    Q_PROPERTY(QStringList timeModeLabels READ timeModeLabels CONSTANT)
    Q_PROPERTY(QStringList codeModeLabels READ codeModeLabels CONSTANT)
    Q_PROPERTY(QStringList timeUnitLabels READ timeUnitLabels CONSTANT)
public:
    explicit PrintStudioView(QObject *parent = nullptr);
    explicit PrintStudioView(state::ProviderContainer &container, QObject *parent = nullptr);
    ~PrintStudioView() override;

    bool initialized() const { return m_studio && state().initialized; }
    bool busy() const { return m_studio && state().busy(); }
    double progressFraction() const;
    QString progressStep() const;
    QString progressTitle() const;
    QString error() const;
    bool hasResult() const { return m_studio && state().result.has_value(); }
    QString resultTitle() const;
    QString resultDetails() const;
    int pageCount() const { return m_studio ? state().pageCount() : 0; }
    int count() const { return m_studio ? state().params.count : 0; }
    QString profile() const { return m_studio ? state().params.profile : QString(); }
    // Empty for no time.
    QString timeAmountText() const;
    int timeUnitIndex() const { return m_studio ? int(state().params.timeUnit) : 0; }
    QString timeLabel() const { return m_studio ? state().params.timeLabel() : QString(); }
    int timeModeIndex() const;
    int codeModeIndex() const { return m_studio ? int(state().params.codeMode) : 0; }
    bool pushToRouter() const { return m_studio && state().params.pushToRouter; }
    QString networkName() const { return m_studio ? state().settings.networkName : QString(); }
    QString templateId() const { return m_studio ? state().settings.templateId : QString(); }
    QString enforcementText() const { return m_enforcement; }
    QString firstUsername() const;
    QString firstPassword() const;
    int defaultsRevision() const { return m_studio ? state().defaultsRevision : 0; }
    static QStringList timeModeLabels();
    static QStringList codeModeLabels();
    static QStringList timeUnitLabels();

    // The count field: digits only; anything else leaves the params alone.
    Q_INVOKABLE void setCountText(const QString &text);
    // The time field in the unit at `unitIndex`; returns the field's message, empty when read.
    Q_INVOKABLE QString setTimeText(const QString &text, int unitIndex);
    Q_INVOKABLE void setProfile(const QString &name, bool manual);
    Q_INVOKABLE void setTimeModeIndex(int index);
    Q_INVOKABLE void setCodeModeIndex(int index);
    Q_INVOKABLE void setPushToRouter(bool on);
    Q_INVOKABLE void setNetworkName(const QString &name);
    // The generate button: generates, then saves the sheet into the downloads folder.
    Q_INVOKABLE void generate();
    Q_INVOKABLE void clearResult();

    PrintStudioController *controller() const { return m_studio.get(); }

Q_SIGNALS:
    void changed();
    // A new error text for the snack bar; the same text twice in a row is told once.
    void errorRaised(const QString &text);

private:
    void attach(state::ProviderContainer *container);
    const StudioState &state() const { return m_studio->state(); }
    void onState();
    void refreshEnforcement();
    // The router's profile list read again: the params follow it unless typed by hand.
    void followProfiles();
    // A login page that takes one code: the card type follows it.
    void followLoginMode();

    QPointer<state::ProviderContainer> m_container;
    std::shared_ptr<PrintStudioController> m_studio;
    std::vector<state::Subscription> m_subscriptions;
    QMetaObject::Connection m_connection;
    std::optional<QString> m_lastError;
    QString m_enforcement;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tavix::studio
