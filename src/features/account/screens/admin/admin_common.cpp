#include "features/account/screens/admin/admin_common.h"

#include "core/cloud/account.h"
#include "core/utils/app_clock.h"
#include "features/account/messages_controller.h"
#include "ui/kit/snack.h"

#include <QCoroSignal>

using namespace Qt::StringLiterals;

namespace tavix::account::admin {

QString fmtDate(const std::optional<QDateTime> &at) {
    return at ? messageTimeText(*at) : u"—"_s;
}

AdminTabController::AdminTabController(state::ProviderContainer *container, QObject *parent)
    : QObject(parent)
    , m_container(container) {}

AdminTabController::~AdminTabController() {
    *m_alive = false;
    // A dialog still open goes with the tab: the action waiting for it ends.
    if (m_asking) {
        m_asking = false;
        Q_EMIT m_answers->answered(QVariant());
    }
}

void AdminTabController::answer(const QVariant &value) {
    if (!m_asking) {
        return;
    }
    m_asking = false;
    Q_EMIT m_answers->answered(value);
}

QCoro::Task<QVariant> AdminTabController::ask(QString kind, QVariantMap args) {
    std::shared_ptr<AdminAnswers> answers = m_answers;
    if (m_asking) {
        // One dialog at a time: a second question while one is open is not asked.
        co_return QVariant();
    }
    m_asking = true;
    // Listening before the request: a view may answer while it is being shown.
    auto waiting = qCoro(answers.get(), &AdminAnswers::answered);
    Q_EMIT dialogRequested(kind, args);
    const QVariant value = co_await waiting;
    co_return value;
}

QCoro::Task<bool> AdminTabController::confirmDialog(QString title, QString text, QString actionLabel,
                                                    bool danger) {
    // GCC 12 cannot take a braced list inside a co_await expression: the arguments are made first.
    QVariantMap args{
        {u"title"_s, title}, {u"text"_s, text}, {u"actionLabel"_s, actionLabel}, {u"danger"_s, danger}};
    const QVariant answer = co_await ask(u"confirm"_s, std::move(args));
    co_return answer.typeId() == QMetaType::Bool &&answer.toBool();
}

QCoro::Task<std::optional<QString>> AdminTabController::promptText(QString title, QString label,
                                                                   QString actionLabel, QString initialText) {
    QVariantMap args{
        {u"title"_s, title}, {u"label"_s, label}, {u"actionLabel"_s, actionLabel}, {u"text"_s, initialText}};
    const QVariant answer = co_await ask(u"prompt"_s, std::move(args));
    if (!answer.isValid() || answer.isNull()) {
        co_return std::nullopt;
    }
    co_return answer.toString().trimmed();
}

void AdminTabController::adminSnack(const QString &message, bool error) const {
    if (*m_alive) {
        ui_kit::AppSnack::instance().show(message,
                                          error ? ui_kit::SnackKind::Error : ui_kit::SnackKind::Info);
    }
}

QCoro::Task<bool> AdminTabController::run(std::shared_ptr<bool> alive, QCoro::Task<> write, QString success) {
    std::exception_ptr failure;
    try {
        co_await std::move(write);
    } catch (...) {
        failure = std::current_exception();
    }
    if (*alive) {
        ui_kit::AppSnack::instance().show(failure ? cloud::friendlyError(failure) : success,
                                          failure ? ui_kit::SnackKind::Error : ui_kit::SnackKind::Info);
    }
    co_return !failure;
}

QCoro::Task<bool> AdminTabController::runBusy(bool *busy, QCoro::Task<> write, QString success) {
    const std::shared_ptr<bool> alive = m_alive;
    *busy = true;
    Q_EMIT changed();
    const bool done = co_await run(alive, std::move(write), std::move(success));
    if (*alive) {
        *busy = false;
        Q_EMIT changed();
    }
    co_return done;
}

QCoro::Task<bool> AdminTabController::updateConfig(bool *busy, cloud::DocumentFields fields,
                                                   QString success) {
    if (*busy) {
        co_return false;
    }
    const std::shared_ptr<cloud::AccountRepository> repo = repository();
    if (!repo) {
        co_return false;
    }
    co_return co_await runBusy(busy, repo->updateConfigFields(std::move(fields)), std::move(success));
}

std::shared_ptr<cloud::AccountRepository> AdminTabController::repository() const {
    try {
        if (m_container) {
            return m_container->read(cloud::accountRepositoryProvider);
        }
        throw cloud::AccountException(cloud::cloudNotReadyText());
    } catch (...) {
        adminSnack(cloud::friendlyError(std::current_exception()), true);
        return nullptr;
    }
}

QDateTime AdminTabController::now() const {
    return m_container ? m_container->read(appClockProvider)->now() : QDateTime::currentDateTime();
}

} // namespace tavix::account::admin
