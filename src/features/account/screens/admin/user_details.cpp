/*
 * Turns an account profile and the viewer's rights into plain QVariant data for the admin views:
 * the card menu, the details sheet with its action chips and info rows, the role choices, and the
 * confirmation texts for disabling, enabling, promoting and deleting. mayRun checks an action key
 * coming back from the view. It uses the same mayManage and mayInspect rules that decide which
 * entries the menu and the sheet offer, so what is shown and what may run stay in step. Each
 * function reads only its arguments.
 */
#include "features/account/screens/admin/user_details.h"

#include "features/account/screens/admin/admin_common.h"

using namespace Qt::StringLiterals;

namespace tavix::account::admin {

namespace {

// One menu or chip entry in the map shape the view reads. danger and separated default to false.
QVariantMap entry(const QString &action, const QString &label, const QString &icon, bool danger = false,
                  bool separated = false) {
    return {{u"action"_s, action},
            {u"label"_s, label},
            {u"iconName"_s, icon},
            {u"danger"_s, danger},
            {u"separated"_s, separated}};
}

// One label and value row. ltr is set for values such as the uid, the phone and the router fields,
// which are shown left to right.
QVariantMap row(const QString &label, const QString &value, bool ltr = false) {
    return {{u"label"_s, label}, {u"value"_s, value}, {u"ltr"_s, ltr}};
}

// An empty field shows an em dash rather than a blank.
QString orDash(const QString &text) {
    return text.isEmpty() ? u"—"_s : text;
}

} // namespace

// Note and message are allowed to any caller. Disabling, role and deletion need an administrator
// acting on another account. The home layout also needs an installed editor. Router secrets need
// only an administrator, own account included. Any other key, including an empty one, is refused.
bool mayRun(const QString &action, bool viewerAdmin, bool own, bool layoutEditor) {
    if (action == actions::note || action == actions::message) {
        return true;
    }
    if (action == actions::toggleDisabled || action == actions::role || action == actions::remove) {
        return mayManage(viewerAdmin, own);
    }
    if (action == actions::homeLayout) {
        return mayInspect(viewerAdmin) && layoutEditor;
    }
    if (action == actions::routerSecrets) {
        return mayInspect(viewerAdmin);
    }
    return false;
}

// Only an empty name falls back to the e-mail; a name made of spaces is kept.
QString nameOrEmail(const cloud::AccountProfile &account) {
    return account.displayName.isEmpty() ? account.email : account.displayName;
}

// The note entry always comes first. The management entries follow only when mayManage holds; the
// toggle's label and icon follow the current disabled state, and deletion is marked both danger
// and separated.
QVariantList cardMenu(const cloud::AccountProfile &account, bool viewerAdmin, bool own) {
    QVariantList menu{entry(actions::note, u"ملاحظة داخلية"_s, u"sticky_note_2"_s)};
    if (mayManage(viewerAdmin, own)) {
        menu << (account.disabled ? entry(actions::toggleDisabled, u"إعادة تفعيل الحساب"_s, u"lock_open"_s)
                                  : entry(actions::toggleDisabled, u"إيقاف الحساب"_s, u"block"_s))
             << entry(actions::role, u"الصلاحيات (مشغّل / مشرف / مالك)"_s, u"admin_panel_settings"_s)
             << entry(actions::remove, u"حذف بيانات الحساب"_s, u"delete"_s, true, true);
    }
    return menu;
}

QVariantMap detailsSheet(const cloud::AccountProfile &account, bool viewerAdmin, bool own,
                         bool layoutEditor) {
    // Chips go in this order: note, message, the management chips, home layout, router secrets.
    // Unlike in the card menu, the deletion chip is danger but not separated.
    QVariantList chips{entry(actions::note, u"ملاحظة داخلية"_s, u"sticky_note_2"_s),
                       entry(actions::message, u"رسالة"_s, u"forum"_s)};
    if (mayManage(viewerAdmin, own)) {
        chips << (account.disabled ? entry(actions::toggleDisabled, u"إعادة تفعيل"_s, u"lock_open"_s)
                                   : entry(actions::toggleDisabled, u"إيقاف الحساب"_s, u"block"_s))
              << entry(actions::role, u"الصلاحيات"_s, u"admin_panel_settings"_s)
              << entry(actions::remove, u"حذف البيانات"_s, u"delete"_s, true);
    }
    // Going through mayRun makes the chip appear under exactly the rule that later lets the action
    // run.
    if (mayRun(actions::homeLayout, viewerAdmin, own, layoutEditor)) {
        chips << entry(actions::homeLayout, u"ترتيب واجهته"_s, u"dashboard_customize"_s);
    }
    if (mayInspect(viewerAdmin)) {
        chips << entry(actions::routerSecrets, u"كلمات مرور الراوترات"_s, u"key"_s);
    }
    // A guest's role row reads as guest, whatever role is stored.
    const QVariantList accountRows{
        row(u"المعرّف (uid)"_s, account.uid, true),
        row(u"الهاتف"_s, orDash(account.phone), true),
        row(u"أُنشئ في"_s, fmtDate(account.createdAt)),
        row(u"الدور"_s, account.guest ? u"ضيف"_s : cloud::userRoleLabel(account.role)),
        row(u"الحالة"_s, account.disabled ? u"موقوف"_s : u"فعّال"_s),
    };
    // When lastSeenAt tests false, the row says the app was never opened. A build of 0 shows a
    // dash rather than the number 0.
    const QVariantList deviceRows{
        row(u"آخر ظهور"_s, account.lastSeenAt ? fmtDate(account.lastSeenAt) : u"لم يفتح التطبيق بعد"_s),
        row(u"إصدار التطبيق (build)"_s, account.appBuild == 0 ? u"—"_s : QString::number(account.appBuild)),
        row(u"الجهاز"_s, orDash(account.deviceInfo)),
        row(u"اسم الراوتر"_s,
            account.routerIdentity.isEmpty() ? u"لم يربط راوتراً بعد"_s : account.routerIdentity, true),
        row(u"طراز الراوتر"_s, orDash(account.routerBoard), true),
        row(u"RouterOS"_s, orDash(account.routerVersion), true),
    };
    // whatsapp is true only when the phone has text left after trimming; that decides whether the
    // contact button shows.
    return {
        {u"uid"_s, account.uid},
        {u"title"_s, nameOrEmail(account)},
        {u"email"_s, account.email},
        {u"chips"_s, chips},
        {u"accountRows"_s, accountRows},
        {u"whatsapp"_s, !account.phone.trimmed().isEmpty()},
        {u"deviceRows"_s, deviceRows},
        {u"note"_s, account.adminNote},
        {u"closing"_s, u"ملاحظة: التطبيق يرسل معلومات الحالة فقط؛ التحكم في الراوتر نفسه يبقى عند صاحبه. "
                       u"تحكّمك هنا في الحساب نفسه: إيقافه أو إعادة تفعيله."_s},
    };
}

// Three roles are offered, in a fixed order. selected marks the one equal to current, so a current
// role outside these three leaves none selected.
QVariantList roleOptions(cloud::UserRole current) {
    const struct {
        cloud::UserRole role;
        QString description;
    } offered[] = {
        {cloud::UserRole::operator_, u"مستخدم عادي — لا يرى لوحة الإدارة إطلاقاً"_s},
        {cloud::UserRole::moderator, u"مشرف — يخدم العملاء: يقرأ الحسابات ويرسل لهم الرسائل.\n"
                                     u"لا يرى الإعدادات ولا إرسال الكروت.\n"
                                     u"ولا يستطيع: إيقاف حساب أو حذفه أو تغيير الأدوار."_s},
        {cloud::UserRole::admin, u"مالك التطبيق — كل الصلاحيات بلا استثناء"_s},
    };
    QVariantList options;
    for (const auto &o : offered) {
        options << QVariantMap{{u"role"_s, cloud::userRoleName(o.role)},
                               {u"label"_s, cloud::userRoleLabel(o.role)},
                               {u"description"_s, o.description},
                               {u"selected"_s, o.role == current}};
    }
    return options;
}

// The confirmation texts name the account by its e-mail, not its display name.
QString disableQuestion(const cloud::AccountProfile &account) {
    return u"لن يستطيع "_s + account.email + u" تسجيل الدخول أو توليد الكروت حتى تعيد تفعيله.\n\n"_s +
           u"يبقى ملفه محفوظاً، فلا يستطيع التهرب من الحظر بإعادة الدخول. هذه هي الطريقة الموصى بها للحظر."_s;
}

QString enableQuestion(const cloud::AccountProfile &account) {
    return u"سيتمكن "_s + account.email + u" من استخدام التطبيق مجدداً."_s;
}

QString promotionQuestion(const cloud::AccountProfile &account) {
    return u"سيحصل "_s + account.email +
           u" على كل صلاحياتك، بما فيها إيقاف الحسابات وحذفها، ويستطيع تغيير دورك أنت أيضاً."_s;
}

// onThisMachine picks the local-store wording. Both versions end with the advice to disable the
// account instead; the cloud version also says where the sign-in account itself is removed.
QString deletionText(const cloud::AccountProfile &account, bool onThisMachine) {
    const QString advice =
        u"للحظر: استخدم \"إيقاف الحساب\" (موصى به) — يبقى الملف محفوظاً فلا يمكن التهرب منه."_s;
    if (onThisMachine) {
        return u"ستُحذف مستندات الحساب "_s + account.email +
               u" من المخزن المحلي على هذا الجهاز مع رسائله. لا يمكن التراجع.\n\n"_s +
               u"تنبيه: حساب الدخول المحلي نفسه يبقى على هذا الجهاز، فإن دخل المستخدم مجدداً يُنشأ له ملف جديد "
               u"فارغ ويستطيع الاستخدام من جديد.\n\n"_s +
               advice;
    }
    return u"سيُحذف سجل الحساب "_s + account.email + u" من السحابة مع رسائله. لا يمكن التراجع.\n\n"_s +
           u"تنبيه: حساب الدخول نفسه (Firebase Authentication) لا يُحذف من التطبيق، فإن دخل المستخدم مجدداً "
           u"يُنشأ له ملف جديد فارغ ويستطيع الاستخدام من جديد.\n\n"_s +
           advice + u" ولحذف حساب الدخول نهائياً: Firebase Console ← Authentication ← Users."_s;
}

} // namespace tavix::account::admin
