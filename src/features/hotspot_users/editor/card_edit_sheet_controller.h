#pragma once

#include "core/state/provider_container.h"
#include "features/hotspot_users/card_edit.h"
#include "features/hotspot_users/hotspot_user_view.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace tavix {
class ClockTimer;
}

namespace tavix::hotspot {

// What the editor closes with after an apply, or after closing with an amount it could not
// record: the snack text and what the receipt shows.
struct EditOutcome {
    QString message;
    bool financeRecorded = false;
    std::optional<QString> financeError;
    QString subject;
    QList<QPair<QString, QString>> rows;
};

// The card limits editor: the fields of one edit for one card or many, the live preview of the
// first card's plan, and the apply with its confirmation, its retry of failed cards and the extra
// amount recorded for a sold card once the router edit went through.
class CardEditSheetController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Header
    Q_PROPERTY(bool single READ single NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString leftOutText READ leftOutText NOTIFY changed)
    Q_PROPERTY(bool routerDone READ routerDone NOTIFY changed)
    // Time
    Q_PROPERTY(QString timeText READ timeText WRITE setTimeText NOTIFY changed)
    Q_PROPERTY(int timeMode READ timeMode WRITE setTimeMode NOTIFY changed)  // 0 add, 1 set
    Q_PROPERTY(int timeUnit READ timeUnit WRITE setTimeUnit NOTIFY changed)  // 0 minutes, 1 hours, 2 days
    Q_PROPERTY(bool timeInvalid READ timeInvalid NOTIFY changed)
    Q_PROPERTY(QString currentTimeText READ currentTimeText NOTIFY changed)
    Q_PROPERTY(QString timePlanLine READ timePlanLine NOTIFY changed)
    Q_PROPERTY(QString warning READ warning NOTIFY changed)
    // Data
    Q_PROPERTY(QString dataText READ dataText WRITE setDataText NOTIFY changed)
    Q_PROPERTY(int dataMode READ dataMode WRITE setDataMode NOTIFY changed)  // 0 add, 1 set
    Q_PROPERTY(bool dataInvalid READ dataInvalid NOTIFY changed)
    Q_PROPERTY(QString dataHint READ dataHint NOTIFY changed)
    Q_PROPERTY(QString usageLine READ usageLine NOTIFY changed)
    Q_PROPERTY(QString dataPlanLine READ dataPlanLine NOTIFY changed)
    Q_PROPERTY(QString exampleLine READ exampleLine NOTIFY changed)
    Q_PROPERTY(bool resetCounters READ resetCounters WRITE setResetCounters NOTIFY changed)
    // Profile and access
    Q_PROPERTY(QStringList profileItems READ profileItems NOTIFY changed)
    Q_PROPERTY(int profileIndex READ profileIndex WRITE setProfileIndex NOTIFY changed)
    Q_PROPERTY(bool profilesLoading READ profilesLoading NOTIFY changed)
    Q_PROPERTY(QString profilesError READ profilesError NOTIFY changed)
    Q_PROPERTY(QString passwordText READ passwordText WRITE setPasswordText NOTIFY changed)
    Q_PROPERTY(bool disabledShown READ disabledShown NOTIFY changed)
    Q_PROPERTY(bool anyOnline READ anyOnline NOTIFY changed)
    Q_PROPERTY(bool disconnect READ disconnect WRITE setDisconnect NOTIFY changed)
    // Money
    Q_PROPERTY(bool canCharge READ canCharge NOTIFY changed)
    Q_PROPERTY(QString moneyText READ moneyText WRITE setMoneyText NOTIFY changed)
    Q_PROPERTY(QStringList resellerItems READ resellerItems NOTIFY changed)
    Q_PROPERTY(int resellerIndex READ resellerIndex WRITE setResellerIndex NOTIFY changed)
    Q_PROPERTY(bool resellerChosen READ resellerChosen NOTIFY changed)
    Q_PROPERTY(bool deduct READ deduct WRITE setDeduct NOTIFY changed)
    // State
    Q_PROPERTY(bool planning READ planning NOTIFY changed)
    Q_PROPERTY(QString planError READ planError NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // 0…1 while an edit of many cards goes through them, else -1.
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString financeError READ financeError NOTIFY changed)
    Q_PROPERTY(QString cancelText READ cancelText NOTIFY changed)
    Q_PROPERTY(QString applyText READ applyText NOTIFY changed)
    Q_PROPERTY(QString applyIcon READ applyIcon NOTIFY changed)
    Q_PROPERTY(bool applyEnabled READ applyEnabled NOTIFY changed)

public:
    using Planner = std::function<QCoro::Task<CardEditPlan>(HotspotUserView view, CardEdit edit)>;

    explicit CardEditSheetController(QObject *parent = nullptr);
    explicit CardEditSheetController(state::ProviderContainer &container, QObject *parent = nullptr);
    ~CardEditSheetController() override;

    // `views`: the cards to edit (at least one); `leftOut`: how many were dropped as deleted from
    // the router.
    void open(QList<HotspotUserView> views, int leftOut);
    // Previews go through the service unless a test puts its own here.
    void setPlanner(Planner planner) { m_planner = std::move(planner); }

    bool single() const { return m_given.size() == 1; }
    QString subtitle() const;
    QString leftOutText() const;
    bool routerDone() const { return m_routerDone; }
    QString timeText() const { return m_timeText; }
    void setTimeText(const QString &text);
    int timeMode() const { return m_timeSet ? 1 : 0; }
    void setTimeMode(int mode);
    int timeUnit() const { return m_timeUnit; }
    void setTimeUnit(int unit);
    bool timeInvalid() const { return !m_timeText.trimmed().isEmpty() && !timeSeconds(); }
    QString currentTimeText() const;
    QString timePlanLine() const { return planLine(u"الزمن:"); }
    QString warning() const { return m_plan && m_plan->warning ? *m_plan->warning : QString(); }
    QString dataText() const { return m_dataText; }
    void setDataText(const QString &text);
    int dataMode() const { return m_dataSet ? 1 : 0; }
    void setDataMode(int mode);
    bool dataInvalid() const { return !m_dataText.trimmed().isEmpty() && !dataBytes(); }
    QString dataHint() const;
    QString usageLine() const;
    QString dataPlanLine() const { return planLine(u"السعة:"); }
    QString exampleLine() const;
    bool resetCounters() const { return m_reset; }
    void setResetCounters(bool on);
    QStringList profileItems() const;
    int profileIndex() const;
    void setProfileIndex(int index);
    bool profilesLoading() const;
    QString profilesError() const;
    QString passwordText() const { return m_password; }
    void setPasswordText(const QString &text);
    bool disabledShown() const;
    Q_INVOKABLE void setDisabledChoice(bool disabled);
    bool anyOnline() const;
    bool disconnect() const { return m_disconnect; }
    void setDisconnect(bool on);
    bool canCharge() const;
    QString moneyText() const { return m_money; }
    void setMoneyText(const QString &text);
    QStringList resellerItems() const;
    int resellerIndex() const;
    void setResellerIndex(int index);
    bool resellerChosen() const { return m_reseller.has_value(); }
    bool deduct() const { return m_deduct; }
    void setDeduct(bool on);
    bool planning() const { return m_planning; }
    QString planError() const { return m_planError; }
    bool busy() const { return m_busy; }
    double progress() const { return m_progress; }
    QString error() const { return m_error; }
    QString financeError() const { return m_financeError; }
    QString cancelText() const { return m_routerDone ? QStringLiteral("إغلاق") : QStringLiteral("إلغاء"); }
    QString applyText() const;
    QString applyIcon() const;
    bool applyEnabled() const { return !m_busy && hasAnything(); }

    // What the fields ask for now; invalid fields add nothing.
    std::optional<qint64> timeSeconds() const;
    std::optional<qint64> dataBytes() const;
    CardEdit edit() const;
    std::optional<double> extraAmount() const;
    bool hasAnything() const { return !edit().isEmpty() || extraAmount().has_value(); }
    const std::optional<CardEditPlan> &plan() const { return m_plan; }
    const QList<HotspotUserView> &targets() const { return m_targets; }
    int changedCount() const { return m_changedCount; }

    QString summary(bool financeRecorded, std::optional<double> amount) const;
    QList<QPair<QString, QString>> receiptRows(bool financeRecorded, std::optional<double> amount) const;
    // Set when the sheet closes with an outcome.
    const std::optional<EditOutcome> &outcome() const { return m_outcome; }

    Q_INVOKABLE void apply();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void retryProfiles();
    // The confirmation dialog's answer.
    Q_INVOKABLE void answerConfirm(bool yes) { Q_EMIT confirmAnswered(yes); }
    // The sheet has closed, however: nothing arriving later is shown.
    Q_INVOKABLE void markClosed();
    bool isClosed() const { return m_closed; }
    // The dialog about an amount that was not recorded has closed.
    Q_INVOKABLE void closeNotice() { Q_EMIT noticeClosed(); }

    QCoro::Task<> runApply();
    // The lines the confirmation shows for the plan and the amount.
    QVariantMap confirmation(const std::optional<CardEditPlan> &plan, std::optional<double> amount) const;

Q_SIGNALS:
    void changed();
    // The view shows the confirmation (see confirmation()) and answers with answerConfirm.
    void confirmRequested(const QVariantMap &content);
    void confirmAnswered(bool yes);
    // The view closes the sheet.
    void finished();
    void closed();
    void noticeClosed();

private:
    void touched(bool preview);
    void startPreview();
    QCoro::Task<> runPreview(int generation, HotspotUserView view, CardEdit edit);
    QString planLine(QStringView prefix) const;
    const HotspotUserView &first() const;
    QList<std::pair<QString, QString>> activeResellers() const;
    void finishWith(EditOutcome outcome);

    QPointer<state::ProviderContainer> m_container;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    state::Subscription m_profilesSubscription;
    state::Subscription m_resellersSubscription;
    Planner m_planner;
    std::unique_ptr<ClockTimer> m_previewTimer;

    QList<HotspotUserView> m_given;
    QList<HotspotUserView> m_targets;
    int m_leftOut = 0;
    QString m_timeText;
    bool m_timeSet = false;
    int m_timeUnit = 2;
    QString m_dataText;
    bool m_dataSet = false;
    bool m_reset = false;
    std::optional<QString> m_profile;
    QString m_password;
    std::optional<bool> m_disabled;
    bool m_disconnect = false;
    QString m_money;
    std::optional<QString> m_reseller;
    bool m_deduct = true;
    std::optional<CardEditPlan> m_plan;
    bool m_planning = false;
    int m_generation = 0;
    QString m_planError;
    bool m_busy = false;
    double m_progress = -1;
    QString m_error;
    QString m_financeError;
    bool m_routerDone = false;
    int m_changedCount = 0;
    QStringList m_lastChanges;
    // User name → the router steps a failed apply already did there, kept for the retry.
    QHash<QString, QStringList> m_doneByName;
    std::optional<EditOutcome> m_outcome;
    bool m_closed = false;
};

} // namespace tavix::hotspot
