#include "features/account/router_secrets_controller.h"

#include "core/audit/audit_log.h"
#include "core/cloud/account.h"
#include "core/cloud/account_state.h"
#include "core/state/view_container.h"
#include "core/utils/error_text.h"
#include "core/utils/formatters.h"
#include "core/utils/tasks.h"
#include "ui/kit/snack.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonObject>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace tavix::account {

RouterSecretsController::RouterSecretsController(QObject *parent)
    : QObject(parent)
    , m_container(state::viewContainer()) {}

RouterSecretsController::RouterSecretsController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_container(&container) {}

RouterSecretsController::~RouterSecretsController() { *m_alive = false; }

void RouterSecretsController::setUid(const QString &uid) {
    if (m_started) {
        return;
    }
    m_uid = uid;
    m_started = true;
    Q_EMIT changed();
    if (m_container) {
        // The role comes with the profile, which may still be on its way: a sheet waiting for
        // it, or refused before it came, reads again once it is known.
        m_profileSubscription = m_container->listen(cloud::myProfileStreamProvider, [this] {
            if (m_waitingForRole || m_refused) {
                m_refused = false;
                spawn(load(), u"router secrets"_s);
            }
        });
    }
    spawn(load(), u"router secrets"_s);
}

QCoro::Task<> RouterSecretsController::load() {
    const std::shared_ptr<bool> alive = m_alive;
    QPointer<state::ProviderContainer> container = m_container;
    QList<cloud::RouterSecret> secrets;
    QString error;
    m_waitingForRole = false;
    try {
        if (!container) {
            throw cloud::AccountException(cloud::cloudNotReadyText());
        }
        const std::optional<QString> signedIn =
            container->read(cloud::authUidProvider).value().value_or(std::nullopt);
        // Only the administration opens another account's logins.
        if (signedIn && m_uid != *signedIn && !container->read(cloud::isStaffProvider)) {
            const cloud::ProfileStream &profile = container->read(cloud::myProfileStreamProvider);
            if (profile.isLoading() && !profile.value()) {
                m_waitingForRole = true;
                co_return;
            }
        }
        if (!signedIn || (m_uid != *signedIn && !container->read(cloud::isStaffProvider))) {
            m_refused = true;
            throw cloud::AccountException(u"لا يمكنك عرض كلمات مرور حساب آخر"_s, u"permission-denied"_s);
        }
        std::shared_ptr<cloud::AccountRepository> repository = container->read(cloud::accountRepositoryProvider);
        secrets = co_await repository->routerSecrets(m_uid);
    } catch (...) {
        error = userErrorText(std::current_exception());
    }
    if (!*alive) {
        co_return;
    }
    if (error.isEmpty()) {
        m_secrets = secrets;
        m_loaded = true;
        m_errorText.clear();
    } else {
        m_errorText = error;
    }
    Q_EMIT changed();
}

QVariantList RouterSecretsController::secrets() const {
    QVariantList rows;
    for (const cloud::RouterSecret &secret : m_secrets) {
        const bool shown = m_shown.contains(secret.id);
        QString password = u"كلمة المرور: ••••••••"_s;
        if (shown) {
            password = secret.password.isEmpty() ? u"تعذّر فك كلمة المرور"_s : u"كلمة المرور: "_s + secret.password;
        }
        QString saved;
        if (secret.savedAt) {
            // The date keeps its own order inside the Arabic line.
            saved = u"حُفظت "_s + isolated(fmtDate(*secret.savedAt) + u' ' + secret.savedAt->toString(u"HH:mm"_s));
        }
        rows.append(QVariantMap{{u"id"_s, secret.id},
                                {u"title"_s, secret.name.isEmpty() ? secret.host : secret.name},
                                {u"hostLine"_s, secret.host + u" · "_s + secret.username},
                                {u"passwordLine"_s, password},
                                {u"savedLine"_s, saved},
                                {u"shown"_s, shown}});
    }
    return rows;
}

void RouterSecretsController::reveal(int row) { spawn(runReveal(row), u"reveal router password"_s); }

QCoro::Task<> RouterSecretsController::runReveal(int row) {
    if (row < 0 || row >= m_secrets.size() || !m_container) {
        co_return;
    }
    const cloud::RouterSecret secret = m_secrets.at(row);
    m_shown.insert(secret.id);
    Q_EMIT changed();
    QPointer<state::ProviderContainer> container = m_container;
    const QString by = container->read(cloud::authUidProvider).value().value_or(std::nullopt).value_or(QString());
    const QJsonObject details{{u"action"_s, u"reveal-router-password"_s},
                              {u"account"_s, m_uid},
                              {u"router"_s, secret.name},
                              {u"by"_s, by}};
    try {
        std::shared_ptr<audit::AuditLog> log = container->read(audit::auditLogProvider);
        co_await log->record(audit::AuditAction::routerAction, u"router"_s, secret.host, details);
    } catch (...) {
        // The reveal stands without its record.
    }
}

void RouterSecretsController::copy(int row) {
    if (row < 0 || row >= m_secrets.size()) {
        return;
    }
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(m_secrets.at(row).password);
    }
    ui_kit::AppSnack::instance().show(u"نُسخت كلمة المرور"_s, ui_kit::SnackKind::Info, 4000);
}

} // namespace tavix::account
