/*
 * Pure functions behind the admin users tab. They map each UserFilter to a stable key and an
 * Arabic label, test a loaded account against the search text and a filter, and fold a page of
 * loaded accounts into a UsersView with counts per filter and the shown list sorted newest first.
 * Other helpers merge admin notes into the accounts, collect the distinct phones and e-mail
 * addresses of non-guest accounts for copying, and build the tab's header, footer and clipboard
 * texts. Each call reads only its arguments.
 */
#include "features/account/screens/admin/admin_users_rules.h"

#include "features/account/account_links.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace tavix::account::admin {

// parseUserFilter depends on each enumerator getting a distinct key. A value outside the
// enumeration falls through the switch and gets the key of all.
QString userFilterKey(UserFilter filter) {
    switch (filter) {
    case UserFilter::all:
        return u"all"_s;
    case UserFilter::disabled:
        return u"disabled"_s;
    case UserFilter::guests:
        return u"guests"_s;
    case UserFilter::online:
        return u"online"_s;
    case UserFilter::linkedRouter:
        return u"linkedRouter"_s;
    case UserFilter::noRouter:
        return u"noRouter"_s;
    }
    return u"all"_s;
}

QString userFilterLabel(UserFilter filter) {
    switch (filter) {
    case UserFilter::all:
        return u"الكل"_s;
    case UserFilter::disabled:
        return u"موقوف"_s;
    case UserFilter::guests:
        return u"ضيوف"_s;
    case UserFilter::online:
        return u"نشط الآن"_s;
    case UserFilter::linkedRouter:
        return u"مرتبط براوتر"_s;
    case UserFilter::noRouter:
        return u"بلا راوتر"_s;
    }
    return {};
}

// A linear search comparing keys exactly, so "online" gives UserFilter::online while "Online", an
// empty key or an unknown key gives nullopt.
std::optional<UserFilter> parseUserFilter(const QString &key) {
    for (UserFilter filter : userFilters) {
        if (userFilterKey(filter) == key) {
            return filter;
        }
    }
    return std::nullopt;
}

// An empty query matches every account. E-mail, name and router identity match ignoring case; the
// phone is a plain substring test, so the query "123" matches the phone "0771234".
bool matchesSearch(const cloud::AccountProfile &account, const QString &query) {
    if (query.isEmpty()) {
        return true;
    }
    return account.email.contains(query, Qt::CaseInsensitive) ||
           account.displayName.contains(query, Qt::CaseInsensitive) || account.phone.contains(query) ||
           account.routerIdentity.contains(query, Qt::CaseInsensitive);
}

bool inFilter(const cloud::AccountProfile &account, UserFilter filter, const QDateTime &now) {
    switch (filter) {
    case UserFilter::all:
        return true;
    case UserFilter::disabled:
        return account.disabled;
    case UserFilter::guests:
        return account.guest;
    case UserFilter::online:
        return cloud::isOnline(account, now);
    case UserFilter::linkedRouter:
        return account.isLinkedToRouter();
    case UserFilter::noRouter:
        // Guests are excluded here, so a guest without a router counts under guests but not under
        // noRouter. The filters overlap, so one account can count under several of them.
        return !account.isLinkedToRouter() && !account.guest;
    }
    return false;
}

// The list is taken by value and the changed copy is returned; an empty notes map hands it back
// untouched. Lookup is by uid, so an account whose uid is absent keeps its own adminNote.
QList<cloud::AccountProfile> withNotes(QList<cloud::AccountProfile> accounts,
                                       const QMap<QString, QString> &notes) {
    if (notes.isEmpty()) {
        return accounts;
    }
    for (cloud::AccountProfile &account : accounts) {
        const auto note = notes.constFind(account.uid);
        if (note != notes.cend()) {
            account.adminNote = *note;
        }
    }
    return accounts;
}

UsersView buildUsersView(const QList<cloud::AccountProfile> &loaded, const QString &query, UserFilter filter,
                         const QDateTime &now, int pageSize) {
    UsersView view;
    view.loaded = int(loaded.size());
    // With pageSize 1000, loading 1000 accounts means another page may exist, while 999 means the
    // end was reached.
    view.moreToLoad = view.loaded >= pageSize;
    for (const cloud::AccountProfile &account : loaded) {
        // accounts counts every loaded non-guest, whatever the search and the filter.
        if (!account.guest) {
            ++view.accounts;
        }
        // Counts and the displayed list only see accounts that pass the search, so the filter
        // counts follow the current query.
        if (!matchesSearch(account, query)) {
            continue;
        }
        // counts is indexed like userFilters, so counts[0] (all) equals the number of accounts
        // that match the search.
        for (size_t i = 0; i < userFilters.size(); ++i) {
            if (inFilter(account, userFilters[i], now)) {
                ++view.counts[i];
            }
        }
        if (inFilter(account, filter, now)) {
            view.displayed << account;
        }
    }
    // Sorting after the loop makes the shown order independent of the load order.
    cloud::sortAccountsByNewest(view.displayed);
    return view;
}

// Duplicates are detected after trimming, so " 0770" and "0770" appear once, at the first
// account's position. Numbers that differ inside, such as by spaces or a prefix, stay separate.
QStringList adminWhatsappNumbers(const QList<cloud::AccountProfile> &accounts) {
    QStringList numbers;
    QSet<QString> taken;
    for (const cloud::AccountProfile &account : accounts) {
        const QString phone = account.phone.trimmed();
        if (account.guest || phone.isEmpty() || taken.contains(phone)) {
            continue;
        }
        taken.insert(phone);
        numbers << phone;
    }
    return numbers;
}

// Numbers that waNumber turns into an empty string are dropped, so the result can be shorter than
// the input and its positions need not line up with it.
QStringList internationalNumbers(const QStringList &numbers) {
    QStringList international;
    for (const QString &number : numbers) {
        const QString digits = waNumber(number);
        if (!digits.isEmpty()) {
            international << digits;
        }
    }
    return international;
}

// The suffix comparison is case-sensitive; accountEmails lower-cases each address before calling
// it.
bool isGoogleMail(const QString &address) {
    return address.endsWith(u"@gmail.com"_s) || address.endsWith(u"@googlemail.com"_s);
}

EmailLists accountEmails(const QList<cloud::AccountProfile> &accounts) {
    EmailLists lists;
    QSet<QString> taken;
    for (const cloud::AccountProfile &account : accounts) {
        const QString address = account.email.trimmed().toLower();
        if (account.guest || address.isEmpty() || taken.contains(address)) {
            continue;
        }
        taken.insert(address);
        (isGoogleMail(address) ? lists.google : lists.others) << address;
    }
    return lists;
}

QString partialCountsNotice(int loaded) {
    return u"الأعداد والبحث والترتيب تشمل الحسابات المحمّلة فقط ("_s + QString::number(loaded) +
           u") — حمّل المزيد من أسفل القائمة."_s;
}

QString usersFooterLine(int displayed, int loaded, bool moreToLoad) {
    return u"معروض "_s + QString::number(displayed) + u" من "_s + QString::number(loaded) + u" حساب"_s +
           (moreToLoad ? u" — هناك حسابات أخرى لم تُحمّل بعد"_s : u" (كل حسابات النظام)"_s);
}

QString loadMoreLabel(int pageSize) {
    // The label shows the next total: with pageSize 1000 and usersPageSize 1000 it names 2000.
    return u"تحميل المزيد (حتى "_s + QString::number(pageSize + usersPageSize) + u" حساب)"_s;
}

QString clipboardText(const QStringList &entries) {
    // No separator trails the last entry, and an empty list gives an empty string.
    return entries.join(u",\n"_s);
}

QString copiedText(const QString &name, int count) {
    return u"نُسخ "_s + name + u" ("_s + QString::number(count) + u")"_s;
}

} // namespace tavix::account::admin
