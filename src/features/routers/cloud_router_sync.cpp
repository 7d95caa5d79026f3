/*
 * Keeps copies of router connections in the signed-in user's cloud account: consent is read and
 * stored through AppPreferences, an upload builds a CloudRouterProfile from the active router id
 * and the settings store's "router.*" keys, and a refusal deletes every copy in the first list the
 * repository streams. Each coroutine holds the container through a QPointer and checks it again
 * after each await, ending quietly once it is gone. buildMyCloudRouters turns the repository's
 * live stream into a provider value and keeps the last good list so that a later error can still
 * carry it.
 */
#include "features/routers/cloud_router_sync.h"

#include "core/routers/active_router.h"
#include "core/settings/app_preferences.h"
#include "core/settings/settings_store.h"
#include "core/utils/app_clock.h"
#include "core/utils/tasks.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>

using namespace Qt::StringLiterals;

namespace tavix::routers {

namespace {

using Copies = QList<cloud::CloudRouterProfile>;

// A missing key reads as an empty string, so the checks below treat an absent setting and a blank
// one alike.
QString valueOr(const std::map<QString, QString> &all, const QString &key) {
    const auto it = all.find(key);
    return it == all.end() ? QString() : it->second;
}

// The first list of the stream, or none when it does not come within `wait` of the clock or its
// read fails.
QCoro::Task<std::optional<Copies>> firstWithin(cloud::LiveStream<Copies> stream, std::shared_ptr<AppClock> clock,
                                               std::chrono::milliseconds wait) {
    // A promise joins the timer and the stream callbacks into one awaitable future; the shared
    // settled flag lets only the first of them (timeout, list or read error) finish it, and later
    // calls return at once.
    auto promise = std::make_shared<QPromise<std::optional<Copies>>>();
    promise->start();
    QFuture<std::optional<Copies>> answer = promise->future();
    auto settle = [promise, settled = std::make_shared<bool>(false)](std::optional<Copies> copies) {
        if (*settled) {
            return;
        }
        *settled = true;
        promise->addResult(std::move(copies));
        promise->finish();
    };
    // The timer and the listen handle are locals held across the await, so both stay alive until
    // an answer has come.
    std::unique_ptr<ClockTimer> timer = clock->createTimer();
    timer->setSingleShot(true);
    // The timer itself is the connection's context, so the slot cannot run once the timer is
    // destroyed.
    QObject::connect(timer.get(), &ClockTimer::timeout, timer.get(), [settle] { settle(std::nullopt); });
    timer->start(wait);
    // Both callbacks share one settle: a list arriving after 3 s settles with that list, and the
    // timeout firing at 10 s then finds settled set and does nothing.
    cloud::LiveHandle handle = stream.listen([settle](const Copies &copies) { settle(copies); },
                                             [settle](std::exception_ptr) { settle(std::nullopt); });
    std::optional<Copies> copies = co_await answer;
    co_return copies;
}

} // namespace

namespace {
std::optional<QString> uidOf(const cloud::UidStream &uid, bool guest) {
    // A guest, a sign-in state that is not known yet, an empty optional (signed out) and an empty
    // id all give none.
    if (guest || !uid.hasData() || !uid.value()->has_value() || (*uid.value())->isEmpty()) {
        return std::nullopt;
    }
    return **uid.value();
}
} // namespace

std::optional<QString> cloudRouterUid(state::ProviderContainer &container) {
    return uidOf(container.read(cloud::authUidProvider), container.read(cloud::isGuestProvider));
}

QCoro::Task<bool> CloudRouterSync::needsConsent() const {
    QPointer<state::ProviderContainer> container = m_container;
    // With no container or no eligible user there is nobody to ask, so the answer is false.
    if (!container || !cloudRouterUid(*container)) {
        co_return false;
    }
    std::shared_ptr<settings::AppPreferences> preferences = container->read(settings::appPreferencesProvider);
    const std::optional<bool> consent = co_await preferences->cloudRouterSync();
    // Only an answer never stored needs asking; a stored true or false does not.
    co_return !consent.has_value();
}

QCoro::Task<> CloudRouterSync::setConsent(bool consent) {
    QPointer<state::ProviderContainer> container = m_container;
    if (!container) {
        co_return;
    }
    std::shared_ptr<settings::AppPreferences> preferences = container->read(settings::appPreferencesProvider);
    co_await preferences->setCloudRouterSync(consent);
    // The container may have gone while the preference was being written.
    if (!container) {
        co_return;
    }
    // Invalidating makes the consent provider read the stored answer again, so its listeners see
    // the new value.
    container->invalidate(settings::cloudRouterSyncConsentProvider);
    if (!consent) {
        co_await removeAll();
    }
}

void CloudRouterSync::pushActive(QString routerName) {
    // The lambda takes a copy of this CloudRouterSync (the same QPointer), so the task does not
    // refer to this object after pushActive returns.
    spawn([](CloudRouterSync sync, QString name) -> QCoro::Task<> {
        try {
            co_await sync.uploadActive(name);
        } catch (...) {
            // The cloud copy stays as it was; the save that started this went through.
        }
    }(*this, std::move(routerName)),
          u"cloud router copy"_s);
}

QCoro::Task<> CloudRouterSync::uploadActive(QString routerName) {
    QPointer<state::ProviderContainer> container = m_container;
    const std::optional<QString> uid = container ? cloudRouterUid(*container) : std::nullopt;
    if (!uid) {
        co_return;
    }
    std::shared_ptr<settings::AppPreferences> preferences = container->read(settings::appPreferencesProvider);
    const std::optional<bool> consent = co_await preferences->cloudRouterSync();
    // Only an explicit true uploads; an answer never given counts as a refusal.
    if (consent != true || !container) {
        co_return;
    }
    const QString routerId = co_await container->future(activeRouterIdProvider);
    if (!container) {
        co_return;
    }
    std::shared_ptr<settings::SettingsStore> store = container->read(settings::settingsStoreProvider);
    const std::map<QString, QString> all = co_await store->all();
    if (!container) {
        co_return;
    }
    cloud::CloudRouterProfile copy;
    copy.id = routerId;
    // A blank or whitespace-only name is stored as the default label.
    copy.name = routerName.trimmed().isEmpty() ? u"راوتر"_s : routerName.trimmed();
    copy.address = valueOr(all, u"router.host"_s).trimmed();
    // Without a host there is nothing another device could connect to, so nothing is uploaded.
    if (copy.address.isEmpty()) {
        co_return;
    }
    copy.username = valueOr(all, u"router.user"_s);
    // Only the exact string "1" turns TLS on.
    copy.useTls = valueOr(all, u"router.tls"_s) == u"1"_s;
    bool number = false;
    // The port is trimmed before parsing: " 8729 " stores 8729, while "abc" or a missing key fails
    // toInt and stores 0.
    const int port = valueOr(all, u"router.apiPort"_s).trimmed().toInt(&number);
    copy.apiPort = number ? port : 0;
    const QString mode = valueOr(all, u"router.connectionMode"_s).trimmed();
    copy.connectionMode = mode.isEmpty() ? u"auto"_s : mode;
    copy.updatedAt = container->read(appClockProvider)->now().toUTC();
    std::shared_ptr<cloud::AccountRepository> repository = container->read(cloud::accountRepositoryProvider);
    // A failing save throws out of uploadActive; pushActive catches it.
    co_await repository->saveMyRouter(*uid, copy);
}

QCoro::Task<> CloudRouterSync::removeAll() {
    QPointer<state::ProviderContainer> container = m_container;
    const std::optional<QString> uid = container ? cloudRouterUid(*container) : std::nullopt;
    if (!uid) {
        co_return;
    }
    std::shared_ptr<cloud::AccountRepository> repository;
    // Only reading the repository is guarded, so a throwing repository provider ends removal
    // silently.
    std::shared_ptr<AppClock> clock = container->read(appClockProvider);
    try {
        repository = container->read(cloud::accountRepositoryProvider);
    } catch (...) {
        co_return;
    }
    // Waits at most listWait (10 s) for the first list; updates arriving after it are not used.
    const std::optional<Copies> copies = co_await firstWithin(repository->watchMyRouters(*uid), clock, listWait);
    if (!copies) {
        co_return;
    }
    // Deletes one copy at a time; the first failure stops the loop and leaves the copies after it
    // in place.
    for (const cloud::CloudRouterProfile &copy : *copies) {
        try {
            co_await repository->deleteMyRouter(*uid, copy.id);
        } catch (...) {
            co_return; // the copies not reached yet stay
        }
    }
}

std::shared_ptr<CloudRouterSync> buildCloudRouterSync(state::Ref &ref) {
    return std::make_shared<CloudRouterSync>(ref.container());
}

CloudRoutersStream buildMyCloudRouters(state::Ref &ref) {
    const cloud::UidStream &uidStream = ref.watch(cloud::authUidProvider);
    const std::optional<QString> signedIn = uidOf(uidStream, ref.watch(cloud::isGuestProvider));
    // Signed out or a guest gives an empty data list, not a loading or error state.
    if (!signedIn) {
        return CloudRoutersStream::data({});
    }
    const QString uid = *signedIn;
    std::shared_ptr<cloud::AccountRepository> repository;
    // A throwing repository provider becomes this provider's failure value.
    try {
        repository = ref.watch(cloud::accountRepositoryProvider);
    } catch (...) {
        return CloudRoutersStream::failure(std::current_exception());
    }
    // The first read may answer before listen() returns; later ones replace this provider's value.
    struct Listening {
        bool building = true;
        std::optional<CloudRoutersStream> first;
        std::optional<Copies> last;
    };
    auto listening = std::make_shared<Listening>();
    QPointer<state::ProviderContainer> container(&ref.container());
    // While listen() is still running, a value is kept in first and returned from the build; after
    // that, each value replaces the provider's state through setState.
    auto deliver = [listening, container](CloudRoutersStream value) {
        if (listening->building) {
            listening->first = std::move(value);
        } else if (container) {
            // Once the container is gone, values are dropped.
            container->setState(myCloudRoutersProvider, std::move(value));
        }
    };
    cloud::LiveHandle handle = repository->watchMyRouters(uid).listen(
        [listening, deliver](const Copies &copies) {
            // The last good list is kept so that a later error can carry it alongside the failure.
            listening->last = copies;
            deliver(CloudRoutersStream::data(copies));
        },
        [listening, deliver](std::exception_ptr error) {
            deliver(CloudRoutersStream::failure(error, listening->last));
        });
    // From here on, callbacks go to setState instead of the returned value.
    listening->building = false;
    // The dispose callback holds the handle, so listening lasts until the provider is disposed,
    // which resets it.
    ref.onDispose([handle]() mutable { handle.reset(); });
    // When no answer came during listen(), the provider starts as loading.
    return listening->first.value_or(CloudRoutersStream::loading());
}

} // namespace tavix::routers
