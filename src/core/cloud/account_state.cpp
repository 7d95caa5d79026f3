/*
 * Builds the state providers for the signed-in account: the auth user id, the profile stream and
 * the role flags derived from it, the configuration, messages, staff and admin lists, dashboard
 * layouts, router grants and card requests. Each stream builder watches the repository provider
 * plus the user id or role flag it depends on, so a change to either rebuilds it. It then either
 * settles on a fixed value without a read or follows one of the repository's polled streams. feed
 * turns a subscription into a provider's state, and the Latest memory providers keep the last
 * value for each key across rebuilds, so loading and failure states still carry it.
 */
#include "core/cloud/account_state.h"

#include "core/cloud/account_repository.h"
#include "core/cloud/app_config.h"

#include <QPointer>

#include <algorithm>

namespace tavix::cloud {

namespace {

// A state provider fed by a subscription: `subscribe` gets the function that delivers each new
// value and answers the handle that keeps the subscription alive. A value delivered while the
// provider is being built is its first value; later ones replace the provider's value. The
// subscription ends when the value is disposed.
template <typename V>
V feed(state::Ref &ref, const state::StateProvider<V> &provider, V initial,
       const std::function<std::shared_ptr<void>(std::function<void(V)>)> &subscribe) {
    // building tells a delivery made inside `subscribe` apart from later ones.
    struct Feed {
        bool building = true;
        // Holds the value delivered while building; a second delivery during the build replaces
        // it.
        std::optional<V> first;
    };
    // Shared because the callback outlives this call.
    auto feeding = std::make_shared<Feed>();
    // QPointer becomes null when the container is destroyed, so a late delivery is then dropped.
    QPointer<state::ProviderContainer> container(&ref.container());
    // Raw pointer: the provider must outlive the subscription.
    const state::StateProvider<V> *target = &provider;
    std::shared_ptr<void> handle = subscribe([feeding, container, target](V value) {
        // A delivery during the build becomes the build's return value instead of a setState on
        // the provider that is still being built.
        if (feeding->building) {
            feeding->first = std::move(value);
        } else if (container) {
            container->setState(*target, std::move(value));
        }
    });
    // Flipped only after `subscribe` returns, so every later delivery, such as the next poll, goes
    // through setState.
    feeding->building = false;
    // The handle copy kept here keeps the subscription alive as long as the provider; resetting it
    // on dispose ends the subscription. mutable is needed to reset the captured copy.
    ref.onDispose([handle]() mutable { handle.reset(); });
    return feeding->first ? std::move(*feeding->first) : std::move(initial);
}

// What a polled stream delivered last for one key (a user id, or empty for a global document),
// kept across the stream provider's rebuilds so that a reload or a failure still shows it.
template <typename T> struct Latest {
    // Whose value is held: a user id, "staff", "admin", or empty.
    std::optional<QString> key;
    std::optional<T> value;
};

// The memory lives in its own provider, so its Latest object survives while the stream provider
// that uses it is rebuilt.
template <typename T> using LatestProvider = state::Provider<std::shared_ptr<Latest<T>>>;

template <typename T> std::shared_ptr<Latest<T>> latestFor(state::Ref &ref, const LatestProvider<T> &memory,
                                                           const QString &key) {
    std::shared_ptr<Latest<T>> latest = ref.read(memory);
    // A new key drops the held value. For example, after user "a" signs out and "b" signs in, b's
    // loading state starts with no value instead of a's data.
    if (latest->key != key) {
        latest->key = key;
        latest->value.reset();
    }
    return latest;
}

// A stream provider over a polled read: loading (with the value held for the same key) until the
// first read, then each new value, or the failure with the value held before it.
template <typename T>
state::AsyncValue<T> follow(state::Ref &ref, const state::StateProvider<state::AsyncValue<T>> &provider,
                            const LatestProvider<T> &memory, const QString &key, LiveStream<T> stream) {
    std::shared_ptr<Latest<T>> latest = latestFor(ref, memory, key);
    // The first state is loading with the held value for the same key, unless the stream delivers
    // during subscription.
    return feed<state::AsyncValue<T>>(
        ref, provider, state::AsyncValue<T>::loading(latest->value),
        [latest, stream = std::move(stream)](std::function<void(state::AsyncValue<T>)> deliver) {
            return stream.listen(
                [latest, deliver](const T &value) {
                    // Stored before delivering, so a later rebuild or failure for this key shows
                    // it.
                    latest->value = value;
                    deliver(state::AsyncValue<T>::data(value));
                },
                [latest, deliver](std::exception_ptr error) {
                    // A failure keeps the last good value next to the error instead of clearing
                    // it.
                    deliver(state::AsyncValue<T>::failure(error, latest->value));
                });
        });
}

// A stream provider's single value (signed out, not staff, a guest): no read.
template <typename T>
state::AsyncValue<T> settle(state::Ref &ref, const LatestProvider<T> &memory, const QString &key, T value) {
    std::shared_ptr<Latest<T>> latest = latestFor(ref, memory, key);
    // Stored so that a later loading state for the same key shows this value as well.
    latest->value = value;
    return state::AsyncValue<T>::data(std::move(value));
}

template <typename T> LatestProvider<T> latestProvider(const char *name) {
    // Each memory provider starts from one empty Latest.
    return LatestProvider<T>(QString::fromLatin1(name),
                             [](state::Ref &) { return std::make_shared<Latest<T>>(); });
}

// Each stream provider has its own memory, so keys and values of different streams never mix.
const LatestProvider<std::optional<AccountProfile>> latestProfile =
    latestProvider<std::optional<AccountProfile>>("latestProfile");
const LatestProvider<QList<UserMessage>> latestMessages = latestProvider<QList<UserMessage>>("latestMessages");
const LatestProvider<QList<AccountProfile>> latestRecentUsers =
    latestProvider<QList<AccountProfile>>("latestRecentUsers");
const LatestProvider<QMap<QString, QString>> latestAdminNotes =
    latestProvider<QMap<QString, QString>>("latestAdminNotes");
const LatestProvider<std::optional<HomeLayout>> latestGlobalLayout =
    latestProvider<std::optional<HomeLayout>>("latestGlobalLayout");
const LatestProvider<AppConfig> latestConfig = latestProvider<AppConfig>("latestConfig");
const LatestProvider<std::optional<RouterAccessGrant>> latestMyGrant =
    latestProvider<std::optional<RouterAccessGrant>>("latestMyGrant");
const LatestProvider<QList<RouterAccessGrant>> latestGrants = latestProvider<QList<RouterAccessGrant>>("latestGrants");
const LatestProvider<QList<CardRequest>> latestMyRequests = latestProvider<QList<CardRequest>>("latestMyRequests");
const LatestProvider<QList<CardRequest>> latestPendingRequests =
    latestProvider<QList<CardRequest>>("latestPendingRequests");
const LatestProvider<std::optional<HomeLayout>> latestMyLayout =
    latestProvider<std::optional<HomeLayout>>("latestMyLayout");

// The latest known signed-in user id.
std::optional<QString> knownUid(state::Ref &ref) {
    const UidStream &uid = ref.watch(authUidProvider);
    // Loading, a failed auth stream and signed out all read as no user id.
    return uid.value() ? *uid.value() : std::nullopt;
}

// The repository, or the failure of building it (the cloud is not ready).
std::shared_ptr<AccountRepository> repositoryOrError(state::Ref &ref, std::exception_ptr &error) {
    try {
        // A throw while building the repository is caught so each caller can choose what to
        // return.
        return ref.watch(accountRepositoryProvider);
    } catch (...) {
        error = std::current_exception();
        return nullptr;
    }
}

} // namespace

UidStream buildAuthUid(state::Ref &ref) {
    std::shared_ptr<AuthService> auth;
    try {
        auth = ref.watch(authServiceProvider);
    } catch (...) {
        // Without an auth service the stream fails and no listener is registered.
        return UidStream::failure(std::current_exception());
    }
    // The service calls the listener at once when it knows the state already.
    return feed<UidStream>(ref, authUidProvider, UidStream::loading(),
                           [auth](std::function<void(UidStream)> deliver) {
                               return auth->listenAuthState(
                                   [deliver](std::optional<QString> uid) { deliver(UidStream::data(uid)); });
                           });
}

ProfileStream buildMyProfileStream(state::Ref &ref) {
    std::exception_ptr error;
    const std::shared_ptr<AccountRepository> repository = repositoryOrError(ref, error);
    // Watched before the repository check, so the dependency on the user id exists on every path.
    const std::optional<QString> uid = knownUid(ref);
    if (!repository) {
        return ProfileStream::failure(error);
    }
    if (!uid) {
        // Signed out settles with the empty key, which drops the previous user's held profile.
        return settle<std::optional<AccountProfile>>(ref, latestProfile, {}, std::nullopt);
    }
    return follow(ref, myProfileStreamProvider, latestProfile, *uid, repository->watchProfile(*uid));
}

std::optional<AccountProfile> buildMyProfile(state::Ref &ref) {
    const ProfileStream &stream = ref.watch(myProfileStreamProvider);
    // Any state without a value reads as no profile, so the role flags below never fail.
    return stream.value() ? *stream.value() : std::nullopt;
}

bool buildIsGuest(state::Ref &ref) {
    const std::optional<AccountProfile> &profile = ref.watch(myProfileProvider);
    if (profile) {
        return profile->guest;
    }
    // Until its profile has been read a guest is known by its anonymous sign-in.
    if (!knownUid(ref)) {
        // Signed out is never a guest; an auth service that fails to build also gives false below.
        return false;
    }
    try {
        return ref.watch(authServiceProvider)->isAnonymous();
    } catch (...) {
        return false;
    }
}

bool buildIsStaff(state::Ref &ref) {
    const std::optional<AccountProfile> &profile = ref.watch(myProfileProvider);
    // Covers both admin and moderator through isStaff; no profile gives false.
    return profile && profile->isStaff();
}

bool buildIsAdmin(state::Ref &ref) {
    const std::optional<AccountProfile> &profile = ref.watch(myProfileProvider);
    return profile && profile->role == UserRole::admin;
}

UserRole buildMyRole(state::Ref &ref) {
    const std::optional<AccountProfile> &profile = ref.watch(myProfileProvider);
    return profile ? profile->role : UserRole::operator_;
}

AppConfig buildAppConfig(state::Ref &ref) {
    std::exception_ptr error;
    const std::shared_ptr<AccountRepository> repository = repositoryOrError(ref, error);
    if (!repository) {
        // Without a repository the default configuration is returned, not a failure, so
        // configuration readers never see an error.
        return AppConfig();
    }
    // The configuration is global, so its memory uses the empty key.
    std::shared_ptr<Latest<AppConfig>> latest = latestFor(ref, latestConfig, {});
    LiveStream<AppConfig> stream = repository->watchConfig();
    // There is no loading state: the held configuration, or the default, is shown until the first
    // read.
    return feed<AppConfig>(ref, appConfigProvider, latest->value.value_or(AppConfig()),
                           [latest, stream](std::function<void(AppConfig)> deliver) {
                               return stream.listen(
                                   [latest, deliver](const AppConfig &config) {
                                       latest->value = config;
                                       deliver(config);
                                   },
                                   [latest, deliver](std::exception_ptr error) {
                                       // A failure keeps the last good configuration but marks it
                                       // as not loaded and attaches a readable error.
                                       AppConfig held = latest->value.value_or(AppConfig());
                                       held.loaded = false;
                                       held.loadError = friendlyError(error);
                                       deliver(std::move(held));
                                   });
                           });
}

MessagesStream buildMyMessages(state::Ref &ref) {
    std::exception_ptr error;
    const std::shared_ptr<AccountRepository> repository = repositoryOrError(ref, error);
    const std::optional<QString> uid = knownUid(ref);
    if (!repository) {
        return MessagesStream::failure(error);
    }
    if (!uid) {
        return settle<QList<UserMessage>>(ref, latestMessages, {}, {});
    }
    return follow(ref, myMessagesProvider, latestMessages, *uid, repository->watchMessages(*uid));
}

int buildUnreadMessages(state::Ref &ref) {
    const MessagesStream &messages = ref.watch(myMessagesProvider);
    // No value, for example while loading for a new user, counts as zero unread.
    if (!messages.value()) {
        return 0;
    }
    return static_cast<int>(std::count_if(messages.value()->cbegin(), messages.value()->cend(),
                                          [](const UserMessage &message) { return !message.read; }));
}

UsersStream buildRecentUsers(state::Ref &ref) {
    std::exception_ptr error;
    const std::shared_ptr<AccountRepository> repository = repositoryOrError(ref, error);
    // Watched before the repository check, so losing or gaining staff rebuilds this provider on
    // every path.
    const bool staff = ref.watch(isStaffProvider);
    if (!repository) {
        return UsersStream::failure(error);
    }
    if (!staff) {
        // Non-staff settle under the empty key and staff follow under "staff", so a role change
        // drops the other side's held list.
        return settle<QList<AccountProfile>>(ref, latestRecentUsers, {}, {});
    }
    // 30 matches the limit stated in the header.
    return follow(ref, recentUsersProvider, latestRecentUsers, QStringLiteral("staff"),
                  repository->watchRecentUsers(30));
}

NotesStream buildAdminNotes(state::Ref &ref) {
    std::exception_ptr error;
    const std::shared_ptr<AccountRepository> repository = repositoryOrError(ref, error);
    const bool staff = ref.watch(isStaffProvider);
    if (!repository) {
        return NotesStream::failure(error);
    }
    if (!staff) {
        return settle<QMap<QString, QString>>(ref, latestAdminNotes, {}, {});
    }
    return follow(ref, adminNotesProvider, latestAdminNotes, QStringLiteral("staff"),
                  repository->watchAdminNotes());
}

LayoutStream buildGlobalHomeLayout(state::Ref &ref) {
    std::exception_ptr error;
    const std::shared_ptr<AccountRepository> repository = repositoryOrError(ref, error);
    if (!repository) {
        return LayoutStream::failure(error);
    }
    // The global layout does not depend on the user, so guests and signed-out users read it as
    // well.
    return follow(ref, globalHomeLayoutProvider, latestGlobalLayout, {}, repository->watchHomeLayout(std::nullopt));
}

LayoutStream buildMyHomeLayout(state::Ref &ref) {
    std::exception_ptr error;
    const std::shared_ptr<AccountRepository> repository = repositoryOrError(ref, error);
    const std::optional<QString> uid = knownUid(ref);
    const bool guest = ref.watch(isGuestProvider);
    if (!repository) {
        return LayoutStream::failure(error);
    }
    // Guests and signed-out users get no personal layout and no read.
    if (!uid || guest) {
        return settle<std::optional<HomeLayout>>(ref, latestMyLayout, {}, std::nullopt);
    }
    return follow(ref, myHomeLayoutProvider, latestMyLayout, *uid, repository->watchHomeLayout(*uid));
}

HomeLayout buildHomeLayout(state::Ref &ref) {
    const LayoutStream &mine = ref.watch(myHomeLayoutProvider);
    const LayoutStream &global = ref.watch(globalHomeLayoutProvider);
    // Both levels must be present: the stream has a value and the document exists. A held value
    // during a reload still counts.
    if (mine.value() && *mine.value()) {
        return **mine.value();
    }
    if (global.value() && *global.value()) {
        return **global.value();
    }
    return HomeLayout();
}

GrantStream buildMyRouterAccess(state::Ref &ref) {
    std::exception_ptr error;
    const std::shared_ptr<AccountRepository> repository = repositoryOrError(ref, error);
    const std::optional<QString> uid = knownUid(ref);
    if (!repository) {
        return GrantStream::failure(error);
    }
    if (!uid) {
        return settle<std::optional<RouterAccessGrant>>(ref, latestMyGrant, {}, std::nullopt);
    }
    return follow(ref, myRouterAccessProvider, latestMyGrant, *uid, repository->watchRouterAccess(*uid));
}

GrantsStream buildRouterAccessGrants(state::Ref &ref) {
    std::exception_ptr error;
    const std::shared_ptr<AccountRepository> repository = repositoryOrError(ref, error);
    // Administrators only; moderators get the empty list.
    const bool admin = ref.watch(isAdminProvider);
    if (!repository) {
        return GrantsStream::failure(error);
    }
    if (!admin) {
        return settle<QList<RouterAccessGrant>>(ref, latestGrants, {}, {});
    }
    // The fixed "admin" key separates the polled list from the empty list settled for others.
    return follow(ref, routerAccessGrantsProvider, latestGrants, QStringLiteral("admin"),
                  repository->watchRouterAccessGrants());
}

RequestsStream buildMyCardRequests(state::Ref &ref) {
    std::exception_ptr error;
    const std::shared_ptr<AccountRepository> repository = repositoryOrError(ref, error);
    const std::optional<QString> uid = knownUid(ref);
    const bool guest = ref.watch(isGuestProvider);
    if (!repository) {
        return RequestsStream::failure(error);
    }
    // Signed out and guests settle on an empty list without a read.
    if (!uid || guest) {
        return settle<QList<CardRequest>>(ref, latestMyRequests, {}, {});
    }
    return follow(ref, myCardRequestsProvider, latestMyRequests, *uid, repository->watchMyCardRequests(*uid));
}

RequestsStream buildPendingCardRequests(state::Ref &ref) {
    std::exception_ptr error;
    const std::shared_ptr<AccountRepository> repository = repositoryOrError(ref, error);
    const bool admin = ref.watch(isAdminProvider);
    if (!repository) {
        return RequestsStream::failure(error);
    }
    if (!admin) {
        // Non-administrators settle under the empty key, so gaining the admin role starts loading
        // with nothing held.
        return settle<QList<CardRequest>>(ref, latestPendingRequests, {}, {});
    }
    return follow(ref, pendingCardRequestsProvider, latestPendingRequests, QStringLiteral("admin"),
                  repository->watchPendingCardRequests());
}

} // namespace tavix::cloud
