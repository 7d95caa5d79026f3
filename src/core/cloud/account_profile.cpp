/*
 * Converts account profiles between their stored document fields and the AccountProfile struct,
 * and holds the rules that read profiles: role names and labels, online status, broadcast audience
 * matching, newest-first order and Google e-mail verification. fromMap reads each field through
 * the field_readers helpers and toMap writes the struct back. The free functions use only the
 * profile's fields and the `now` they are given, with no shared state.
 */
#include "core/cloud/account_profile.h"

#include "core/cloud/field_readers.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tavix::cloud {

QString userRoleName(UserRole role) {
    switch (role) {
    case UserRole::operator_:
        return u"operator"_s;
    case UserRole::moderator:
        return u"moderator"_s;
    case UserRole::admin:
        return u"admin"_s;
    case UserRole::agent:
        return u"agent"_s;
    }
    // Reached only for a value outside the four enumerators, which falls back to the operator
    // name.
    return u"operator"_s;
}

QString userRoleLabel(UserRole role) {
    switch (role) {
    case UserRole::operator_:
        return u"مشغّل"_s;
    case UserRole::moderator:
        return u"مشرف"_s;
    case UserRole::admin:
        return u"أدمن"_s;
    case UserRole::agent:
        return u"وكيل"_s;
    }
    return u"مشغّل"_s;
}

UserRole parseUserRole(const DocumentValue &value) {
    const QString name = fieldString(value);
    // operator_ is left out because it is the fallback: the text "operator", any unknown text and
    // a differently cased name such as "Admin" all give operator_.
    for (UserRole role : {UserRole::admin, UserRole::moderator, UserRole::agent}) {
        if (name == userRoleName(role)) {
            return role;
        }
    }
    return UserRole::operator_;
}

AccountProfile AccountProfile::fromMap(const QString &uid, const DocumentFields &map) {
    // Every plain-text field goes through this one reader, so all of them share fieldString's
    // handling of missing or ill-typed values.
    auto text = [&map](const QString &key) { return fieldString(fieldOf(map, key)); };
    AccountProfile p;
    p.uid = uid;
    p.email = text(u"email"_s);
    p.displayName = text(u"displayName"_s);
    p.phone = text(u"phone"_s);
    p.role = parseUserRole(fieldOf(map, u"role"_s));
    p.disabled = fieldBool(fieldOf(map, u"disabled"_s));
    p.guest = fieldBool(fieldOf(map, u"guest"_s));
    p.createdAt = parseTime(fieldOf(map, u"createdAt"_s));
    p.disabledBy = text(u"disabledBy"_s);
    p.adminNote = text(u"adminNote"_s);
    p.lastSeenAt = parseTime(fieldOf(map, u"lastSeenAt"_s));
    // 0 is the default used when "appBuild" is missing or not a whole number.
    p.appBuild = fieldWhole(fieldOf(map, u"appBuild"_s), 0);
    p.routerIdentity = text(u"routerIdentity"_s);
    p.routerBoard = text(u"routerBoard"_s);
    p.routerVersion = text(u"routerVersion"_s);
    p.deviceInfo = text(u"deviceInfo"_s);
    p.sessionDevice = text(u"sessionDevice"_s);
    return p;
}

// "createdAt" is always written as text because value_or leaves it set, while "lastSeenAt" goes
// through cloudTimeValue together with its optional.
DocumentFields AccountProfile::toMap(const QDateTime &now) const {
    return {
        {u"email"_s, email},
        {u"displayName"_s, displayName},
        {u"phone"_s, phone},
        {u"role"_s, userRoleName(role)},
        {u"disabled"_s, disabled},
        {u"guest"_s, guest},
        {u"createdAt"_s, cloudTimeText(createdAt.value_or(now))},
        {u"adminNote"_s, adminNote},
        {u"lastSeenAt"_s, cloudTimeValue(lastSeenAt)},
        {u"appBuild"_s, appBuild},
        {u"routerIdentity"_s, routerIdentity},
        {u"routerBoard"_s, routerBoard},
        {u"routerVersion"_s, routerVersion},
        {u"deviceInfo"_s, deviceInfo},
        {u"sessionDevice"_s, sessionDevice},
    };
}

bool AccountProfile::isLinkedToRouter() const {
    // Either field is enough; text of only spaces counts as not linked.
    return !routerIdentity.trimmed().isEmpty() || !routerBoard.trimmed().isEmpty();
}

bool isOnline(const AccountProfile &profile, const QDateTime &now) {
    // Integer division drops fractions: 959 s gives 15 (online) and 960 s gives 16 (not online). A
    // future time gives negative seconds, e.g. -120/60 = -2, which is still at most 15.
    return profile.lastSeenAt && profile.lastSeenAt->secsTo(now) / 60 <= 15;
}

bool accountMatchesAudience(const AccountProfile &profile, const QString &audience, const QString &board,
                            const QDateTime &now) {
    // Guests are left out of every audience, before the board filter is checked.
    if (profile.guest) {
        return false;
    }
    const QString boardFilter = board.trimmed().toLower();
    // The match is a case-insensitive substring test with only the filter trimmed: " rb4011 "
    // matches "RB4011iGS+". A profile with an empty board fails any non-empty filter.
    if (!boardFilter.isEmpty() && !profile.routerBoard.toLower().contains(boardFilter)) {
        return false;
    }
    if (audience.isEmpty() || audience == u"all"_s) {
        return true;
    }
    if (audience == u"disabled"_s) {
        return profile.disabled;
    }
    if (audience == u"online"_s) {
        return isOnline(profile, now);
    }
    if (audience == u"linkedRouter"_s) {
        return profile.isLinkedToRouter();
    }
    if (audience == u"noRouter"_s) {
        return !profile.isLinkedToRouter();
    }
    // An unknown audience name reaches every non-guest that passes the board filter.
    return true;
}

QList<AccountProfile> &sortAccountsByNewest(QList<AccountProfile> &profiles) {
    // A stable sort keeps the input order among profiles with equal times and among undated
    // profiles with equal e-mails.
    std::stable_sort(profiles.begin(), profiles.end(), [](const AccountProfile &a, const AccountProfile &b) {
        if (!a.createdAt && !b.createdAt) {
            return a.email < b.email;
        }
        if (!a.createdAt || !b.createdAt) {
            // Exactly one of the two has a time; a comes first only if it is the dated one, so
            // undated profiles go last.
            return bool(a.createdAt);
        }
        // Greater time first gives newest first.
        return *a.createdAt > *b.createdAt;
    });
    return profiles;
}

bool googleVerifiesEmail(const std::optional<QString> &email, const QList<LinkedProvider> &providers) {
    // A missing, empty or all-space e-mail ends here as false, whatever providers are linked.
    const QString wanted = email.value_or(QString()).trimmed().toLower();
    if (wanted.isEmpty()) {
        return false;
    }
    return std::any_of(providers.begin(), providers.end(), [&wanted](const LinkedProvider &provider) {
        // The provider id must be exactly "google.com"; each provider's e-mail is normalized the
        // same way as the wanted one.
        return provider.providerId == u"google.com"_s &&
               provider.email.value_or(QString()).trimmed().toLower() == wanted;
    });
}

} // namespace tavix::cloud
