#pragma once

// The signed-in account as the rest of the application reads it, beyond the profile and the
// configuration (account.h, app_config.h): the role flags, the user's messages, the lists only
// staff read and the dashboard layout. Streams poll through the account repository; each
// derived value reads the latest known value of its streams, so it never waits and never fails.

#include "core/cloud/access_records.h"
#include "core/cloud/account.h"
#include "core/cloud/cloud_records.h"

#include <QList>
#include <QMap>
#include <QString>

namespace tavix::cloud {

bool buildIsStaff(state::Ref &ref);
bool buildIsAdmin(state::Ref &ref);
UserRole buildMyRole(state::Ref &ref);
// Administrators and moderators; false without a profile.
inline const state::Provider<bool> isStaffProvider{QStringLiteral("isStaff"), buildIsStaff};
inline const state::Provider<bool> isAdminProvider{QStringLiteral("isAdmin"), buildIsAdmin};
// The profile's role; an operator without a profile.
inline const state::Provider<UserRole> myRoleProvider{QStringLiteral("myRole"), buildMyRole};

// The signed-in user's newest 100 messages, newest first; an empty list while signed out.
using MessagesStream = state::AsyncValue<QList<UserMessage>>;
MessagesStream buildMyMessages(state::Ref &ref);
inline const state::StateProvider<MessagesStream> myMessagesProvider{QStringLiteral("myMessages"),
                                                                     buildMyMessages};
int buildUnreadMessages(state::Ref &ref);
inline const state::Provider<int> unreadMessagesProvider{QStringLiteral("unreadMessages"), buildUnreadMessages};

// Staff only, empty for everyone else without a read: the 30 newest accounts and the notes of
// the administration by user id.
using UsersStream = state::AsyncValue<QList<AccountProfile>>;
UsersStream buildRecentUsers(state::Ref &ref);
inline const state::StateProvider<UsersStream> recentUsersProvider{QStringLiteral("recentUsers"),
                                                                   buildRecentUsers};
using NotesStream = state::AsyncValue<QMap<QString, QString>>;
NotesStream buildAdminNotes(state::Ref &ref);
inline const state::StateProvider<NotesStream> adminNotesProvider{QStringLiteral("adminNotes"), buildAdminNotes};

// The global dashboard layout and the signed-in user's own (none for guests and while signed
// out); absent when the document does not exist.
using LayoutStream = state::AsyncValue<std::optional<HomeLayout>>;
LayoutStream buildGlobalHomeLayout(state::Ref &ref);
inline const state::StateProvider<LayoutStream> globalHomeLayoutProvider{QStringLiteral("globalHomeLayout"),
                                                                         buildGlobalHomeLayout};
LayoutStream buildMyHomeLayout(state::Ref &ref);
inline const state::StateProvider<LayoutStream> myHomeLayoutProvider{QStringLiteral("myHomeLayout"),
                                                                     buildMyHomeLayout};
// The user's own layout when it exists, else the global one, else the empty layout.
HomeLayout buildHomeLayout(state::Ref &ref);
inline const state::Provider<HomeLayout> homeLayoutProvider{QStringLiteral("homeLayout"), buildHomeLayout};

// The signed-in user's own router access grant; none while signed out or without a grant. It
// follows the signed-in user.
using GrantStream = state::AsyncValue<std::optional<RouterAccessGrant>>;
GrantStream buildMyRouterAccess(state::Ref &ref);
inline const state::StateProvider<GrantStream> myRouterAccessProvider{QStringLiteral("myRouterAccess"),
                                                                      buildMyRouterAccess};
// Every user's grant, newest first (the administration's side): polled for administrators,
// one empty list for everyone else.
using GrantsStream = state::AsyncValue<QList<RouterAccessGrant>>;
GrantsStream buildRouterAccessGrants(state::Ref &ref);
inline const state::StateProvider<GrantsStream> routerAccessGrantsProvider{QStringLiteral("routerAccessGrants"),
                                                                           buildRouterAccessGrants};

// The signed-in user's card requests, newest first; one empty list while signed out and for a
// guest.
using RequestsStream = state::AsyncValue<QList<CardRequest>>;
RequestsStream buildMyCardRequests(state::Ref &ref);
inline const state::StateProvider<RequestsStream> myCardRequestsProvider{QStringLiteral("myCardRequests"),
                                                                         buildMyCardRequests};
// Every pending request, newest first: polled for administrators, one empty list otherwise.
RequestsStream buildPendingCardRequests(state::Ref &ref);
inline const state::StateProvider<RequestsStream> pendingCardRequestsProvider{
    QStringLiteral("pendingCardRequests"), buildPendingCardRequests};

} // namespace tavix::cloud
