// The account state the application reads, over the local back ends on a real database file:
// the signed-in user's streams, the role flags, the staff lists, the layouts and the device id.

#include "core/cloud/account_repository.h"
#include "core/cloud/account_state.h"
#include "core/cloud/device_id.h"
#include "core/cloud/sqlite_document_store.h"
#include "core/settings/settings_store.h"
#include "support/container_fixture.h"
#include "support/local_cloud.h"
#include "support/wait.h"

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::cloud;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Counts the reads that reach the local store.
class CountingStore final : public DocumentStore {
public:
    explicit CountingStore(std::shared_ptr<DocumentStore> inner) : m_inner(std::move(inner)) {}
    QCoro::Task<DocumentSnapshot> get(QString path) override {
        reads << path;
        return m_inner->get(std::move(path));
    }
    QCoro::Task<QList<DocumentSnapshot>> query(DocumentQuery query) override {
        reads << (query.parent.isEmpty() ? query.collectionId : query.parent + u'/' + query.collectionId);
        return m_inner->query(std::move(query));
    }
    QCoro::Task<> commit(QList<DocumentWrite> writes) override { return m_inner->commit(std::move(writes)); }

    QStringList reads;

private:
    std::shared_ptr<DocumentStore> m_inner;
};

void idle(std::chrono::milliseconds time) {
    test::waitUntil([] { return false; }, time);
}

class AccountState : public test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        ASSERT_TRUE(test::startLocalCloud());
        test::useLocalCloud(*container, secrets);
        container->overrideWith(documentStoreProvider, [this](state::Ref &ref) -> std::shared_ptr<DocumentStore> {
            store = std::make_shared<CountingStore>(ref.watch(localDocumentStoreProvider));
            return store;
        });
        holdAppDatabase();
        openAppDatabase();
        for (const state::ProviderBase *provider :
             std::initializer_list<const state::ProviderBase *>{&authUidProvider, &myProfileStreamProvider,
                                                                &myMessagesProvider, &recentUsersProvider,
                                                                &adminNotesProvider, &homeLayoutProvider,
                                                                &isGuestProvider, &appConfigProvider}) {
            listening.push_back(container->listen(*provider, [] {}));
        }
        ASSERT_TRUE(test::waitUntil([&] { return read(authUidProvider).hasData(); }));
    }
    void TearDown() override {
        listening.clear();
        ContainerTest::TearDown();
        CloudBootstrap::resetForTests();
    }

    std::shared_ptr<AuthService> auth() { return read(authServiceProvider); }
    std::shared_ptr<AccountRepository> repository() { return read(accountRepositoryProvider); }
    std::optional<AccountProfile> profile() { return read(myProfileProvider); }
    // Registers an account, creates its profile as the root gate does and waits for it.
    QString registerWithProfile(const QString &email, const QString &name) {
        const QString uid = test::waitFor(auth()->registerUser(email, u"secret-12"_s, name));
        test::waitFor(repository()->ensureProfile(uid, email, name, false, {}));
        container->invalidate(myProfileStreamProvider);
        EXPECT_TRUE(test::waitUntil([&] { return profile() && profile()->uid == uid; }));
        return uid;
    }

    std::shared_ptr<security::InMemorySecretStore> secrets = std::make_shared<security::InMemorySecretStore>();
    std::shared_ptr<CountingStore> store;
    std::vector<state::Subscription> listening;
};

} // namespace

TEST_F(AccountState, SignedOutEveryStreamHoldsItsEmptyValue) {
    EXPECT_EQ(*read(authUidProvider).value(), std::nullopt);
    EXPECT_TRUE(read(myProfileStreamProvider).hasData());
    EXPECT_EQ(profile(), std::nullopt);
    EXPECT_TRUE(read(myMessagesProvider).value()->isEmpty());
    EXPECT_EQ(read(unreadMessagesProvider), 0);
    EXPECT_EQ(*read(myHomeLayoutProvider).value(), std::nullopt);
    EXPECT_FALSE(read(isGuestProvider));
    EXPECT_EQ(read(myRoleProvider), UserRole::operator_);
    // Neither layout exists: the empty one.
    ASSERT_TRUE(test::waitUntil([&] { return read(globalHomeLayoutProvider).hasData(); }));
    EXPECT_EQ(read(homeLayoutProvider), HomeLayout());
    // The configuration document is missing: its defaults, read.
    ASSERT_TRUE(test::waitUntil([&] { return read(appConfigProvider).loaded; }));
    EXPECT_TRUE(read(appConfigProvider).guestLoginEnabled);
}

TEST_F(AccountState, ANewUserIdSwitchesTheStreamsToThatUser) {
    const QString first = registerWithProfile(u"first@example.com"_s, u"الأول"_s);
    // On this machine the first account is the administrator, and staff read the lists.
    EXPECT_EQ(read(myRoleProvider), UserRole::admin);
    EXPECT_TRUE(read(isAdminProvider));
    ASSERT_TRUE(test::waitUntil([&] { return read(recentUsersProvider).hasData(); }));
    EXPECT_EQ(read(recentUsersProvider).value()->size(), 1);

    test::waitFor(repository()->adminSendMessage(first, u"مرحبا"_s, u"ترحيب"_s));
    LiveData::refreshNow();
    ASSERT_TRUE(test::waitUntil([&] { return read(unreadMessagesProvider) == 1; }));

    HomeLayout mine;
    mine.sections = QStringList{u"sales"_s};
    HomeLayout global;
    global.sections = QStringList{u"cards"_s};
    test::waitFor(repository()->saveHomeLayout(global, std::nullopt));
    test::waitFor(repository()->saveHomeLayout(mine, first));
    LiveData::refreshNow();
    ASSERT_TRUE(test::waitUntil([&] { return read(homeLayoutProvider) == mine; }));

    test::waitFor(auth()->signOut());
    EXPECT_EQ(profile(), std::nullopt);
    EXPECT_EQ(read(unreadMessagesProvider), 0);
    EXPECT_EQ(read(myRoleProvider), UserRole::operator_);

    const QString second = registerWithProfile(u"second@example.com"_s, u"الثاني"_s);
    EXPECT_NE(second, first);
    EXPECT_EQ(profile()->displayName, u"الثاني"_s);
    EXPECT_EQ(read(myRoleProvider), UserRole::operator_);
    EXPECT_EQ(read(unreadMessagesProvider), 0);
    // No layout of its own: the global one.
    ASSERT_TRUE(test::waitUntil([&] { return read(homeLayoutProvider) == global; }));
}

TEST_F(AccountState, AnOperatorsStaffListsAndAGuestsOwnLayoutReadNothing) {
    registerWithProfile(u"admin@example.com"_s, u"المدير"_s);
    test::waitFor(auth()->signOut());
    registerWithProfile(u"operator@example.com"_s, u"المشغل"_s);
    store->reads.clear();
    // Every poll of the signed-in user's streams comes within 20 s.
    clock->advance(20s);
    ASSERT_TRUE(test::waitUntil([&] { return !store->reads.isEmpty(); }));
    idle(200ms);
    EXPECT_FALSE(store->reads.contains(u"users"_s)) << store->reads.join(u' ').toStdString();
    EXPECT_FALSE(store->reads.contains(u"adminNotes"_s));
    EXPECT_TRUE(read(recentUsersProvider).value()->isEmpty());
    EXPECT_TRUE(read(adminNotesProvider).value()->isEmpty());

    test::waitFor(auth()->signOut());
    test::waitFor(auth()->signInAnonymously());
    // Before its profile has been read a guest is known by its anonymous sign-in.
    EXPECT_TRUE(read(isGuestProvider));
    store->reads.clear();
    clock->advance(60s);
    ASSERT_TRUE(test::waitUntil([&] { return !store->reads.isEmpty(); }));
    idle(200ms);
    for (const QString &path : std::as_const(store->reads)) {
        EXPECT_FALSE(path.startsWith(u"homeLayouts/"_s)) << path.toStdString();
    }
    EXPECT_EQ(*read(myHomeLayoutProvider).value(), std::nullopt);
}

TEST_F(AccountState, ReadingTheProfileAgainKeepsTheValueMeanwhile) {
    registerWithProfile(u"owner@example.com"_s, u"المالك"_s);
    container->invalidate(myProfileStreamProvider);
    const ProfileStream &stream = read(myProfileStreamProvider);
    EXPECT_TRUE(stream.isReloading());
    EXPECT_EQ(profile()->displayName, u"المالك"_s);
}

TEST_F(AccountState, TheDeviceIdIsMadeOnceAndKept) {
    registerWithProfile(u"owner@example.com"_s, u"المالك"_s);
    const QString id = future(localDeviceIdProvider);
    EXPECT_TRUE(id.startsWith(u'd'));
    EXPECT_EQ(test::waitFor(read(settings::settingsStoreProvider)->get(deviceIdKey)), id);
    // A later run reads the stored id; an empty stored value gets a new one.
    auto store = read(settings::settingsStoreProvider);
    EXPECT_EQ(test::waitFor(readOrCreateDeviceId(store, clock)), id);
    test::waitFor(store->set(deviceIdKey, QString()));
    const QString fresh = test::waitFor(readOrCreateDeviceId(store, clock));
    EXPECT_FALSE(fresh.isEmpty());
    EXPECT_NE(fresh, id);
    EXPECT_EQ(test::waitFor(store->get(deviceIdKey)), fresh);
}

TEST(AccountStateNotReady, TheGatewaysRefuseAndTheFlagsKeepTheirNoProfileValues) {
    state::ProviderContainer container;
    try {
        container.read(accountRepositoryProvider);
        FAIL() << "the repository was built";
    } catch (const AccountException &e) {
        EXPECT_EQ(e.message(), cloudNotReadyText());
        EXPECT_EQ(e.code(), QString());
    }
    EXPECT_TRUE(container.read(myProfileStreamProvider).hasError());
    EXPECT_TRUE(container.read(myMessagesProvider).hasError());
    EXPECT_FALSE(container.read(isGuestProvider));
    EXPECT_EQ(container.read(myRoleProvider), UserRole::operator_);
    EXPECT_FALSE(container.read(appConfigProvider).loaded);
    EXPECT_EQ(container.read(homeLayoutProvider), HomeLayout());
}
