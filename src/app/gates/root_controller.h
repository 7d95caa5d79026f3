#pragma once

#include "app/gates/root_state.h"
#include "core/state/provider_container.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace tavix::gates {

// The root and authentication gates: which full screen shows, decided again whenever one of
// the providers they read changes, and the actions of those screens. Profile creation and the
// upgrade of a former guest run from here.
class RootController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString screen READ screen NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString errorRaw READ errorRaw NOTIFY changed)
    Q_PROPERTY(QString problemKind READ problemKind NOTIFY changed)
    Q_PROPERTY(QString problemExplanation READ problemExplanation NOTIFY changed)
    Q_PROPERTY(bool bootstrapFailed READ bootstrapFailed NOTIFY changed)
    Q_PROPERTY(QString updateText READ updateText NOTIFY changed)
    Q_PROPERTY(QString cloudInitError READ cloudInitError CONSTANT)
public:
    // Works in the view container; `container` is for tests.
    explicit RootController(QObject *parent = nullptr);
    explicit RootController(state::ProviderContainer &container, QObject *parent = nullptr);
    ~RootController() override;

    RootScreen rootScreen() const { return m_screen; }
    QString screen() const { return rootScreenName(m_screen); }
    QString errorText() const { return m_errorText; }
    QString errorRaw() const { return m_errorRaw; }
    QString problemKind() const;
    QString problemExplanation() const { return gates::profileProblemExplanation(m_problemKind); }
    bool bootstrapFailed() const { return m_bootstrapError != nullptr; }
    QString updateText() const { return m_updateText; }
    static QString cloudInitError();

    Q_INVOKABLE void retryDatabase();
    Q_INVOKABLE void retryIdentity();
    // Reads the profile again, and runs the profile creation again when that is what failed.
    Q_INVOKABLE void retryProfile();
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void emailVerified();
    Q_INVOKABLE void passwordCreated();
    Q_INVOKABLE void openDownloadPage();

Q_SIGNALS:
    void changed();

private:
    void attach(state::ProviderContainer *container);
    void evaluate();
    void evaluateOnce();
    void describeFailure(std::exception_ptr error, bool friendly);
    void maybeUpgradeGuest();
    QCoro::Task<> bootstrapProfile();

    QPointer<state::ProviderContainer> m_container;
    std::vector<state::Subscription> m_subscriptions;
    RootScreen m_screen = RootScreen::databaseOpening;
    QString m_errorText;
    QString m_errorRaw;
    ProfileProblemKind m_problemKind = ProfileProblemKind::unexpected;
    QString m_updateText;
    std::optional<std::optional<QString>> m_lastUid;
    std::optional<QString> m_upgradedUid;
    std::exception_ptr m_bootstrapError;
    bool m_bootstrapRunning = false;
    bool m_evaluating = false;
    bool m_evaluateAgain = false;
};

} // namespace tavix::gates
