#pragma once

// The user's cloud profile (document users/{uid}) with its role, and the rules over profiles:
// who receives a broadcast, the newest-first order of the user lists and when a Google sign-in
// vouches for the e-mail.

#include "core/cloud/document_value.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace tavix::cloud {

// Stored by name; any other stored text reads as operator_.
enum class UserRole { operator_, moderator, admin, agent };

QString userRoleName(UserRole role);
// The role as shown: "مشغّل", "مشرف", "أدمن", "وكيل".
QString userRoleLabel(UserRole role);
// Exact comparison with "admin", "moderator", "agent"; anything else is operator_.
UserRole parseUserRole(const DocumentValue &value);

struct AccountProfile {
    QString uid; // the document id, never stored in the document
    QString email;
    QString displayName;
    QString phone;
    UserRole role = UserRole::operator_;
    bool disabled = false; // suspended
    bool guest = false;
    std::optional<QDateTime> createdAt;
    QString disabledBy; // "admin" or empty
    QString adminNote;  // legacy place of the administration's note
    std::optional<QDateTime> lastSeenAt;
    int appBuild = 0;
    QString routerIdentity;
    QString routerBoard;
    QString routerVersion;
    QString deviceInfo;
    QString sessionDevice; // the one device that holds the account's session

    // Missing or ill-typed values read as their defaults; throws FormatError only when
    // "appBuild" holds a number that is not finite.
    static AccountProfile fromMap(const QString &uid, const DocumentFields &map);
    // The stored form, without the id and "disabledBy"; "createdAt" is `now` when none,
    // "lastSeenAt" an explicit null when none.
    DocumentFields toMap(const QDateTime &now) const;

    bool isStaff() const { return role == UserRole::admin || role == UserRole::moderator; }
    bool isLinkedToRouter() const;
};

// Seen no more than 15 whole minutes (fractions dropped) before `now`; a time in the future
// counts as now. Never seen: not online.
bool isOnline(const AccountProfile &profile, const QDateTime &now);

// Whether a broadcast to `audience` ("", "all", "disabled", "online", "linkedRouter",
// "noRouter"; others match everyone) with the router-model filter `board` reaches `profile`.
bool accountMatchesAudience(const AccountProfile &profile, const QString &audience, const QString &board,
                            const QDateTime &now);

// Newest first by creation time; those without one last, ordered by e-mail. Sorts in place.
QList<AccountProfile> &sortAccountsByNewest(QList<AccountProfile> &profiles);

// One linked sign-in of the signed-in user: the provider id ("google.com") and its e-mail.
struct LinkedProvider {
    QString providerId;
    std::optional<QString> email;
};

// True when a Google sign-in with the same e-mail (trimmed, any case) is linked.
bool googleVerifiesEmail(const std::optional<QString> &email, const QList<LinkedProvider> &providers);

} // namespace tavix::cloud
