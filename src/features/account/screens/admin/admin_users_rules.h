#pragma once

// The rules of the users tab over the loaded accounts: search, the status filters with their
// counts, the list as shown, and the e-mail and WhatsApp lists of the shown accounts.

#include "core/cloud/account_profile.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace tavix::account::admin {

enum class UserFilter { all, disabled, guests, online, linkedRouter, noRouter };
inline constexpr std::array<UserFilter, 6> userFilters = {UserFilter::all,          UserFilter::disabled,
                                                          UserFilter::guests,       UserFilter::online,
                                                          UserFilter::linkedRouter, UserFilter::noRouter};
QString userFilterKey(UserFilter filter);
QString userFilterLabel(UserFilter filter);
std::optional<UserFilter> parseUserFilter(const QString &key);

// How many accounts the tab asks for at first, and how many more per "load more".
inline constexpr int usersPageSize = 1000;

// `query` is already trimmed and lower-cased; the phone is compared as stored.
bool matchesSearch(const cloud::AccountProfile &account, const QString &query);
bool inFilter(const cloud::AccountProfile &account, UserFilter filter, const QDateTime &now);

// Each account whose id is in `notes` carries that note (also an empty one); the others keep
// the note of their document.
QList<cloud::AccountProfile> withNotes(QList<cloud::AccountProfile> accounts,
                                       const QMap<QString, QString> &notes);

// What the tab shows of the loaded accounts (notes merged), for one search and filter.
struct UsersView {
    QList<cloud::AccountProfile> displayed;       // newest first
    std::array<int, userFilters.size()> counts{}; // the searched accounts per filter
    int accounts = 0;                             // loaded accounts that are not guests
    int loaded = 0;
    bool moreToLoad = false; // as many loaded as asked for: there may be more
};
UsersView buildUsersView(const QList<cloud::AccountProfile> &loaded, const QString &query, UserFilter filter,
                         const QDateTime &now, int pageSize);

// The distinct phones of the accounts that are not guests, trimmed, in order of first
// appearance.
QStringList adminWhatsappNumbers(const QList<cloud::AccountProfile> &accounts);
// Those numbers in WhatsApp's international form, the empty ones left out.
QStringList internationalNumbers(const QStringList &numbers);

// The e-mail addresses of the accounts that are not guests, trimmed and lower-cased, without
// empty ones and repeats: Google's consumer mail apart from the others.
struct EmailLists {
    QStringList google;
    QStringList others;
};
EmailLists accountEmails(const QList<cloud::AccountProfile> &accounts);
bool isGoogleMail(const QString &address);

// The texts of the tab's header and footer.
QString partialCountsNotice(int loaded);
QString usersFooterLine(int displayed, int loaded, bool moreToLoad);
QString loadMoreLabel(int pageSize);
// What copying a list puts on the clipboard, and the snack that says so.
QString clipboardText(const QStringList &entries);
QString copiedText(const QString &name, int count);

} // namespace tavix::account::admin
