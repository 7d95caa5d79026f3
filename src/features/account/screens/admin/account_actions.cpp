// The account actions of the users tab, reached from the cards and the details sheet.

#include "core/cloud/account.h"
#include "core/cloud/cloud_bootstrap.h"
#include "features/account/account_links.h"
#include "features/account/screens/admin/admin_users_controller.h"
#include "features/account/screens/admin/home_layout_entry.h"
#include "features/account/screens/admin/user_details.h"

using namespace Qt::StringLiterals;

namespace tavix::account::admin {

namespace {

bool onThisMachine() {
    const std::shared_ptr<const cloud::CloudApp> app = cloud::CloudBootstrap::app();
    return app && app->onThisMachine();
}

} // namespace

QCoro::Task<> AdminUsersController::runAction(QString action, QString uid) {
    const std::optional<cloud::AccountProfile> target = account(uid);
    if (!target || !mayRun(action, administrator(), uid == signedInUid(), layoutEditorInstalled())) {
        co_return;
    }
    if (action == actions::message) {
        co_await message(*target);
    } else if (action == actions::note) {
        co_await editNote(*target);
    } else if (action == actions::toggleDisabled) {
        co_await toggleDisabled(*target);
    } else if (action == actions::role) {
        co_await toggleRole(*target);
    } else if (action == actions::remove) {
        co_await deleteData(*target);
    } else if (action == actions::routerSecrets) {
        Q_EMIT routerSecretsRequested(u"كلمات مرور راوترات "_s + nameOrEmail(*target), target->uid);
    } else if (action == actions::homeLayout && m_container) {
        const HomeLayoutOpener open = m_container->read(homeLayoutEditorProvider);
        open(target->uid, u"واجهة "_s + nameOrEmail(*target));
    }
}

QCoro::Task<> AdminUsersController::message(cloud::AccountProfile account) {
    const std::shared_ptr<bool> alive = m_alive;
    QVariantMap args{{u"title"_s, u"رسالة إلى "_s + nameOrEmail(account)}};
    const QVariant answer = co_await ask(u"message"_s, std::move(args));
    if (!*alive || !answer.isValid() || answer.isNull()) {
        co_return;
    }
    const QVariantMap fields = answer.toMap();
    const QString title = fields.value(u"title"_s).toString().trimmed();
    const QString body = fields.value(u"body"_s).toString().trimmed();
    if (title.isEmpty() && body.isEmpty()) {
        adminSnack(u"الرسالة فارغة"_s, true);
        co_return;
    }
    const std::shared_ptr<cloud::AccountRepository> repo = repository();
    if (!repo) {
        co_return;
    }
    co_await run(alive,
                 repo->adminSendMessage(account.uid, body, title.isEmpty() ? u"رسالة من الإدارة"_s : title),
                 u"أُرسلت الرسالة — ستظهر له عند فتح التطبيق"_s);
}

QCoro::Task<> AdminUsersController::editNote(cloud::AccountProfile account) {
    const std::shared_ptr<bool> alive = m_alive;
    const std::optional<QString> note = co_await promptText(
        u"ملاحظة داخلية"_s, u"ملاحظة داخلية (لا يراها المستخدم)"_s, u"حفظ"_s, account.adminNote);
    if (!*alive || !note) {
        co_return;
    }
    const std::shared_ptr<cloud::AccountRepository> repo = repository();
    if (!repo) {
        co_return;
    }
    co_await run(alive, repo->adminSetUserMeta(account.uid, *note), u"تم الحفظ"_s);
}

QCoro::Task<> AdminUsersController::toggleDisabled(cloud::AccountProfile account) {
    const std::shared_ptr<bool> alive = m_alive;
    const bool disable = !account.disabled;
    bool confirmed = false;
    if (disable) {
        confirmed =
            co_await confirmDialog(u"إيقاف (حظر) الحساب"_s, disableQuestion(account), u"إيقاف"_s, true);
    } else {
        confirmed =
            co_await confirmDialog(u"إعادة تفعيل الحساب"_s, enableQuestion(account), u"تفعيل"_s, false);
    }
    if (!*alive || !confirmed) {
        co_return;
    }
    const std::shared_ptr<cloud::AccountRepository> repo = repository();
    if (!repo) {
        co_return;
    }
    co_await run(alive, repo->setUserDisabled(account.uid, disable),
                 disable ? u"تم إيقاف الحساب"_s : u"تم تفعيل الحساب"_s);
}

QCoro::Task<> AdminUsersController::toggleRole(cloud::AccountProfile account) {
    const std::shared_ptr<bool> alive = m_alive;
    QVariantMap args{{u"title"_s, u"صلاحيات "_s + nameOrEmail(account)},
                     {u"options"_s, roleOptions(account.role)}};
    const QVariant answer = co_await ask(u"role"_s, std::move(args));
    if (!*alive || !answer.isValid() || answer.isNull()) {
        co_return;
    }
    const cloud::UserRole role = cloud::parseUserRole(cloud::DocumentValue(answer.toString()));
    if (role == account.role || role == cloud::UserRole::agent) {
        co_return;
    }
    if (role == cloud::UserRole::admin) {
        const bool confirmed =
            co_await confirmDialog(u"ترقية إلى مالك"_s, promotionQuestion(account), u"ترقية"_s, true);
        if (!*alive || !confirmed) {
            co_return;
        }
    }
    const std::shared_ptr<cloud::AccountRepository> repo = repository();
    if (!repo) {
        co_return;
    }
    co_await run(alive, repo->setUserRole(account.uid, role), u"الدور الآن: "_s + cloud::userRoleLabel(role));
}

QCoro::Task<> AdminUsersController::deleteData(cloud::AccountProfile account) {
    const std::shared_ptr<bool> alive = m_alive;
    QVariantMap args{{u"text"_s, deletionText(account, onThisMachine())},
                     {u"disableInstead"_s, !account.disabled}};
    const QVariant answer = co_await ask(u"delete"_s, std::move(args));
    if (!*alive) {
        co_return;
    }
    const QString choice = answer.toString();
    if (choice != u"delete"_s && !(choice == u"disable"_s && !account.disabled)) {
        co_return;
    }
    const std::shared_ptr<cloud::AccountRepository> repo = repository();
    if (!repo) {
        co_return;
    }
    if (choice == u"disable"_s) {
        co_await run(alive, repo->setUserDisabled(account.uid, true), u"تم إيقاف الحساب"_s);
    } else {
        co_await run(alive, repo->adminDeleteUser(account.uid), u"تم حذف بيانات الحساب"_s);
    }
}

void AdminUsersController::contactWhatsapp(const QString &uid) {
    const std::optional<cloud::AccountProfile> target = account(uid);
    if (!target || !m_container) {
        return;
    }
    const QString url = whatsappChatUrl(target->phone);
    if (url.isEmpty()) {
        return;
    }
    try {
        m_container->read(urlOpenerProvider)(QUrl(url));
    } catch (...) {
        // The result of opening is not reported.
    }
}

} // namespace tavix::account::admin
