#pragma once

// What staff may do with an account, and the texts of the account's card menu, details sheet
// and action dialogs. Administrators manage other accounts (disable or enable, role, deletion);
// they also open any account's home layout and saved router passwords, their own included;
// moderators only write the account a message and keep the internal note.

#include "core/cloud/account_profile.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace tavix::account::admin {

// The actions, by the keys the view passes back.
namespace actions {
inline const QString note = QStringLiteral("note");
inline const QString message = QStringLiteral("message");
inline const QString toggleDisabled = QStringLiteral("toggleDisabled");
inline const QString role = QStringLiteral("role");
inline const QString remove = QStringLiteral("delete");
inline const QString homeLayout = QStringLiteral("homeLayout");
inline const QString routerSecrets = QStringLiteral("routerSecrets");
} // namespace actions

inline bool mayManage(bool viewerAdmin, bool own) {
    return viewerAdmin && !own;
}
inline bool mayInspect(bool viewerAdmin) {
    return viewerAdmin;
}
// Whether the signed-in staff member may run `action` on the account.
bool mayRun(const QString &action, bool viewerAdmin, bool own, bool layoutEditor);

// The display name, or the e-mail when the name is empty.
QString nameOrEmail(const cloud::AccountProfile &account);

// The card's overflow menu: [{ action, label, iconName, danger, separated }].
QVariantList cardMenu(const cloud::AccountProfile &account, bool viewerAdmin, bool own);

// The details sheet as opened: { uid, title, email, chips: [{ action, label, iconName, danger }],
// accountRows and deviceRows: [{ label, value, ltr }], whatsapp (the contact button shows),
// note, closing }. `layoutEditor`: the home layout editor is installed.
QVariantMap detailsSheet(const cloud::AccountProfile &account, bool viewerAdmin, bool own, bool layoutEditor);

// The roles the role dialog offers, in order: [{ role, label, description, selected }].
QVariantList roleOptions(cloud::UserRole current);

QString disableQuestion(const cloud::AccountProfile &account);
QString enableQuestion(const cloud::AccountProfile &account);
QString promotionQuestion(const cloud::AccountProfile &account);
// The deletion dialog's three paragraphs: for the cloud project, or for the local store of
// this machine, where no sign-in console exists.
QString deletionText(const cloud::AccountProfile &account, bool onThisMachine);

} // namespace tavix::account::admin
