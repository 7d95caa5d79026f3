#pragma once

// What the administration panel's tabs share: the panel's date text, and the base of their
// controllers, which asks the view for the panel's dialogs, shows the panel's snack bar and runs
// one cloud write behind a busy flag. A tab's controller lives as long as its view; after every
// wait an action checks that the tab is still shown (`alive`) before it touches anything.

#include "core/cloud/document_value.h"
#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

namespace tavix::cloud {
class AccountRepository;
}

namespace tavix::account::admin {

// "2025/03/07 09:05" (no time zone conversion: cloud times are read as local times); "—" for
// none.
QString fmtDate(const std::optional<QDateTime> &at);

// Carries a dialog's answer to the action waiting for it; it outlives the controller, whose end
// answers nothing.
class AdminAnswers : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void answered(const QVariant &value);
};

class AdminTabController : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    ~AdminTabController() override;

    // The open dialog's answer; an invalid value when it was closed without one.
    Q_INVOKABLE void answer(const QVariant &value);

Q_SIGNALS:
    void changed();
    // The view opens the dialog `kind` and answers through answer():
    //   "confirm" { title, text, actionLabel, danger } → true, false or nothing;
    //   "prompt" { title, label, actionLabel, text } → the field's text or nothing;
    // the tabs add their own kinds.
    void dialogRequested(const QString &kind, const QVariantMap &args);

protected:
    explicit AdminTabController(state::ProviderContainer *container, QObject *parent);

    // Resumes with the answer; with nothing when the controller goes meanwhile.
    QCoro::Task<QVariant> ask(QString kind, QVariantMap args);
    // The confirmation dialog: true only for its action.
    QCoro::Task<bool> confirmDialog(QString title, QString text, QString actionLabel, bool danger);
    // The one-field prompt: the text with the white space around it removed (possibly empty), or
    // nothing when closed without an answer.
    QCoro::Task<std::optional<QString>> promptText(QString title, QString label, QString actionLabel,
                                                   QString initialText = {});

    // The panel's snack bar; nothing once the tab has gone.
    void adminSnack(const QString &message, bool error = false) const;
    // Awaits `write`: on success shows `success`, on failure the failure's text, both only while
    // the tab is shown; true on success.
    static QCoro::Task<bool> run(std::shared_ptr<bool> alive, QCoro::Task<> write, QString success);
    // The same behind the busy flag `busy` (a member of the controller): set while it runs,
    // cleared after it while the tab is shown.
    QCoro::Task<bool> runBusy(bool *busy, QCoro::Task<> write, QString success);
    // Merges `fields` into the global configuration behind `busy`; nothing while it is set.
    QCoro::Task<bool> updateConfig(bool *busy, cloud::DocumentFields fields, QString success);

    // The account repository of the container; null, after an error snack, when the cloud is not
    // ready.
    std::shared_ptr<cloud::AccountRepository> repository() const;
    QDateTime now() const;

    QPointer<state::ProviderContainer> m_container;
    // False once the controller has gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

private:
    bool m_asking = false;
    std::shared_ptr<AdminAnswers> m_answers = std::make_shared<AdminAnswers>();
};

} // namespace tavix::account::admin
