// The account repository over the embedded store on a real file, with every store call logged.

#include "core/cloud/account.h"
#include "core/cloud/document_account_repository.h"
#include "core/cloud/field_readers.h"
#include "core/cloud/sqlite_document_store.h"
#include "support/logging_store.h"
#include "support/test_clock.h"
#include "support/test_paths.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <functional>
#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::cloud;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Everything a case needs. Seeding and inspection go through local directly, so they bypass the
// logging wrapper and only the repository's own store calls reach store->log; the batch case
// asserts the full log right after seeding without clearing it.
struct Repo {
    std::shared_ptr<db::Database> database;
    std::shared_ptr<SqliteDocumentStore> local;
    std::shared_ptr<test::LoggingStore> store;
    // A controllable clock, so stored times can be compared exactly with clock->now(), and
    // advance() can order documents in time.
    std::shared_ptr<test::TestClock> clock = std::make_shared<test::TestClock>();
    std::shared_ptr<AccountRepository> repo;

    // Blocks until the task finishes and returns its value, letting any failure propagate to the
    // caller; every repository call in the cases goes through here.
    template <typename T> T run(QCoro::Task<T> task) { return test::waitFor(std::move(task)); }
    DocumentSnapshot doc(const QString &path) { return run(local->get(path)); }
    QList<DocumentSnapshot> all(const QString &collection) {
        return run(local->query(DocumentQuery::collection(collection)));
    }
    void seed(QList<DocumentWrite> writes) { run(local->commit(std::move(writes))); }
    void seed(const QString &path, DocumentFields fields) {
        seed({DocumentWrite::replace(path, std::move(fields))});
    }
    // Writes all count documents in a single commit, with ids made of prefix plus a four-digit
    // zero-padded index (d0000 to d0299 for 300), so they sort in numeric order; field n holds the
    // index.
    void seedMany(const QString &collection, int count, const QString &prefix = u"d"_s) {
        QList<DocumentWrite> writes;
        for (int i = 0; i < count; ++i) {
            writes << DocumentWrite::replace(collection + u'/' + prefix + u"%1"_s.arg(i, 4, 10, QChar(u'0')),
                                             {{u"n"_s, i}});
        }
        seed(std::move(writes));
    }
    // The failure's code and message, or "(no failure)".
    template <typename T> QString failure(QCoro::Task<T> task) {
        try {
            run(std::move(task));
        } catch (const AccountException &e) {
            // An AccountException with an empty code gives a text starting with ": ", which the
            // suspended-account case expects exactly.
            return e.code() + u": "_s + e.message();
        } catch (const AppException &e) {
            // Other AppExceptions are marked other, so a case can tell a repository refusal from a
            // store or parse failure; any other exception type escapes and fails the case.
            return u"other: "_s + e.message();
        }
        return u"(no failure)"_s;
    }
};

// A named scenario run against a fresh repository; the name also names the database file and the
// generated test.
struct Case {
    const char *name;
    std::function<void(Repo &)> run;
};

// Each entry becomes one parametrised test. An ASSERT inside a lambda returns only from that
// lambda, which ends the case.
const Case cases[] = {
    {"EnsureProfileTwiceAndConcurrentlyGivesOneProfile",
     [](Repo &r) {
         // 150 characters, so the stored display name must be cut to its first 100.
         const QString longName(150, u'ن');
         // Two calls for the same uid are created before either is run; together they must still
         // leave exactly one users document.
         QCoro::Task<> first = r.repo->ensureProfile(u"u1"_s, u"a@x.io"_s, longName, false, u"  0912 "_s);
         QCoro::Task<> second = r.repo->ensureProfile(u"u1"_s, u"a@x.io"_s, longName, false, u"  0912 "_s);
         r.run(std::move(first));
         r.run(std::move(second));
         // A later call with a different email and a 40-digit phone must not overwrite the
         // existing profile: the first call's values remain.
         r.run(r.repo->ensureProfile(u"u1"_s, u"other@x.io"_s, u"Other"_s, false, QString(40, u'7')));
         ASSERT_EQ(r.all(u"users"_s).size(), 1);
         const AccountProfile stored = *r.run(r.repo->getProfile(u"u1"_s));
         EXPECT_EQ(stored.email, u"a@x.io"_s);
         EXPECT_EQ(stored.displayName, longName.left(100));
         // Surrounding spaces are trimmed from the phone: "  0912 " is stored as 0912.
         EXPECT_EQ(stored.phone, u"0912"_s);
         EXPECT_EQ(stored.createdAt->toUTC(), r.clock->now());
         // Creating a profile does not set lastSeenAt; only telemetry does, as the layouts case
         // shows.
         EXPECT_TRUE(r.doc(u"users/u1"_s).fields.value(u"lastSeenAt"_s).isNull());
         // For a new profile the 40 sevens are cut to 30.
         r.run(r.repo->ensureProfile(u"u2"_s, QString(), QString(), false, QString(40, u'7')));
         EXPECT_EQ(r.run(r.repo->getProfile(u"u2"_s))->phone, QString(30, u'7'));
     }},
    {"TheFirstLocalNonGuestIsAdministrator",
     [](Repo &r) {
         // Guest profiles never claim the local admin marker; after two of them the marker
         // document still does not exist.
         r.run(r.repo->ensureProfile(u"g1"_s, QString(), QString(), true, QString()));
         r.run(r.repo->ensureProfile(u"g2"_s, QString(), QString(), true, QString()));
         EXPECT_FALSE(r.doc(DocumentAccountRepository::localAdminPath).exists);
         r.run(r.repo->upgradeGuest(u"g1"_s, u"g1@x.io"_s, QString())); // the first non-guest
         // u2 is created as a non-guest after g1 took the marker, so u2 and the later-upgraded g2
         // both stay operators.
         r.run(r.repo->ensureProfile(u"u2"_s, u"u2@x.io"_s, QString(), false, QString()));
         r.run(r.repo->upgradeGuest(u"g2"_s, u"g2@x.io"_s, u"G2"_s));
         auto role = [&r](const char *uid) {
             return r.run(r.repo->getProfile(QString::fromLatin1(uid)))->role;
         };
         EXPECT_EQ(role("g1"), UserRole::admin);
         EXPECT_EQ(role("u2"), UserRole::operator_);
         EXPECT_EQ(role("g2"), UserRole::operator_);
         const AccountProfile g1 = *r.run(r.repo->getProfile(u"g1"_s));
         EXPECT_FALSE(g1.guest);
         EXPECT_EQ(g1.email, u"g1@x.io"_s);
         // The marker document records the uid of the account that became administrator.
         EXPECT_EQ(r.doc(DocumentAccountRepository::localAdminPath).fields.value(u"uid"_s).string(), u"g1"_s);
         // Upgrading a guest without a profile writes nothing and does not fail.
         r.store->log.clear();
         EXPECT_EQ(r.failure(r.repo->upgradeGuest(u"ghost"_s, u"x@x.io"_s, u"X"_s)), u"(no failure)"_s);
         EXPECT_FALSE(r.doc(u"users/ghost"_s).exists);
         // The log was cleared just before, so any commit line would have come from the ghost
         // upgrade.
         EXPECT_TRUE(r.store->linesWith(u"commit"_s).isEmpty());
     }},
    {"ACollectionOf300IsOneBatchAndAnEmptyRead301AreTwoBatches",
     [](Repo &r) {
         r.seed(u"users/u1"_s, {{u"email"_s, u"a"_s}});
         r.seedMany(u"users/u1/messages"_s, 300);
         r.seedMany(u"users/u1/routers"_s, 301);
         r.seedMany(u"users/u1/routerSecrets"_s, 2);
         // Each subcollection is deleted in pages of up to 300, in the order messages, access,
         // deliveries, routers, routerSecrets. A full page is followed by another read, since it
         // may not be the last: 300 messages cost one commit and then an empty read. A short page
         // ends the loop: 301 routers give 300 + 1 in two reads and two commits. The final commit
         // 1 removes the profile itself.
         r.run(r.repo->adminDeleteUser(u"u1"_s));
         EXPECT_EQ(r.store->log,
                   (QStringList{u"query users/u1/messages -> 300"_s, u"commit 300"_s,
                                u"query users/u1/messages -> 0"_s, u"query users/u1/access -> 0"_s,
                                u"query users/u1/deliveries -> 0"_s, u"query users/u1/routers -> 300"_s,
                                u"commit 300"_s, u"query users/u1/routers -> 1"_s, u"commit 1"_s,
                                u"query users/u1/routerSecrets -> 2"_s, u"commit 2"_s, u"commit 1"_s}));
         EXPECT_FALSE(r.doc(u"users/u1"_s).exists);
         // The 301 routers are all gone, not only the first page.
         EXPECT_TRUE(r.all(u"users/u1/routers"_s).isEmpty());
     }},
    {"ABroadcastOver650UsersCommits300_300_50SkipsGuestsAndKeepsTheHistory",
     [](Repo &r) {
         // 650 plain users u0000 to u0649, holding only field n.
         r.seedMany(u"users"_s, 650, u"u"_s);
         // Two true guests, and zz, whose guest is the text "true" and whose appBuild cannot be
         // read as a number.
         r.seed(
             {DocumentWrite::replace(u"users/zguest1"_s, {{u"guest"_s, true}}),
              DocumentWrite::replace(u"users/zguest2"_s, {{u"guest"_s, true}}),
              DocumentWrite::replace(u"users/zz"_s, {{u"guest"_s, u"true"_s}, {u"appBuild"_s, u"1e999"_s}})});
         // With no board and no audience, profiles are not parsed. Users are read in pages of 300,
         // 300 and 53, and the short last page ends the reading. Each page's recipients get their
         // messages in one commit: the 53 minus 2 guests give 51, so 650 + zz = 651. The last
         // commit 1 is the broadcasts history record.
         const int count =
             r.run(r.repo->adminBroadcast(QString(), QString(), u"نص"_s, u"رسالة من الإدارة"_s));
         EXPECT_EQ(count, 651); // only a boolean true marks a guest; an unreadable profile still receives
         EXPECT_EQ(r.store->linesWith(u"commit"_s),
                   (QStringList{u"commit 300"_s, u"commit 300"_s, u"commit 51"_s, u"commit 1"_s}));
         EXPECT_EQ(r.store->linesWith(u"query"_s),
                   (QStringList{u"query users -> 300"_s, u"query users -> 300"_s, u"query users -> 53"_s}));
         // Guests receive nothing.
         EXPECT_TRUE(r.all(u"users/zguest1/messages"_s).isEmpty());
         const QList<DocumentSnapshot> received = r.all(u"users/u0649/messages"_s);
         ASSERT_EQ(received.size(), 1);
         // The stored message is parsed back: it is marked as a broadcast and stamped with the
         // clock's time.
         const UserMessage message = UserMessage::fromMap(received[0].id(), received[0].fields, {});
         EXPECT_TRUE(message.broadcast);
         EXPECT_EQ(message.at.toUTC(), r.clock->now());
         const QList<DocumentSnapshot> history = r.all(u"broadcasts"_s);
         ASSERT_EQ(history.size(), 1);
         EXPECT_EQ(history[0].fields.value(u"recipients"_s), DocumentValue(651));
         // With no audience given, the history records the audience as all.
         EXPECT_EQ(history[0].fields.value(u"audienceFilter"_s), DocumentValue(u"all"_s));
         EXPECT_EQ(history[0].fields.value(u"title"_s), DocumentValue(u"رسالة من الإدارة"_s));
         // With an audience, profiles are read: the one that cannot be read stops the broadcast.
         EXPECT_TRUE(r.failure(r.repo->adminBroadcast(QString(), u"online"_s, u"b"_s, u"t"_s))
                         .startsWith(u"other: "_s));
         // The failed broadcast adds no second history record.
         EXPECT_EQ(r.all(u"broadcasts"_s).size(), 1);
     }},
    {"AnAudienceReachesOnlyItsUsers",
     [](Repo &r) {
         // on was seen a minute ago and has a board; off was seen a day ago and is disabled.
         r.seed({DocumentWrite::replace(u"users/on"_s,
                                        {{u"lastSeenAt"_s, cloudTimeText(r.clock->now().addSecs(-60))},
                                         {u"routerBoard"_s, u"hAP ac2"_s}}),
                 DocumentWrite::replace(
                     u"users/off"_s,
                     {{u"lastSeenAt"_s, cloudTimeText(r.clock->now().addDays(-1))}, {u"disabled"_s, true}})});
         // online reaches only on, so one minute ago falls inside the online window and one day
         // does not.
         EXPECT_EQ(r.run(r.repo->adminBroadcast(QString(), u"online"_s, u"b"_s, u"t"_s)), 1);
         EXPECT_EQ(r.all(u"users/on/messages"_s).size(), 1);
         // " HAP " matches hAP ac2: spaces are trimmed, case is ignored and part of the board name
         // is enough.
         EXPECT_EQ(r.run(r.repo->adminBroadcast(u" HAP "_s, QString(), u"b"_s, u"t"_s)), 1);
         EXPECT_EQ(r.run(r.repo->adminBroadcast(QString(), u"all"_s, u"b"_s, u"t"_s)),
                   2); // suspended included
     }},
    {"AdminNoteWithoutAProfileWritesNothing",
     [](Repo &r) {
         // A note for a uid with no profile fails with not-found, and no note document is created.
         EXPECT_TRUE(r.failure(r.repo->adminSetUserMeta(u"u9"_s, u"note"_s)).startsWith(u"not-found: "_s));
         EXPECT_FALSE(r.doc(u"adminNotes/u9"_s).exists);
         // The profile carries a note in a field of its own.
         r.seed(u"users/u1"_s, {{u"adminNote"_s, u"legacy"_s}});
         r.run(r.repo->adminSetUserMeta(u"u1"_s, u"يدفع نقداً"_s));
         // Saving a note empties that profile field and stores the note in adminNotes, keyed by
         // uid as watchAdminNotes shows.
         EXPECT_EQ(r.doc(u"users/u1"_s).fields.value(u"adminNote"_s), DocumentValue(QString()));
         EXPECT_EQ(r.run(r.repo->watchAdminNotes().first()),
                   (QMap<QString, QString>{{u"u1"_s, u"يدفع نقداً"_s}}));
         // An empty note deletes the adminNotes document instead of storing an empty one.
         r.run(r.repo->adminSetUserMeta(u"u1"_s, QString()));
         EXPECT_FALSE(r.doc(u"adminNotes/u1"_s).exists);
     }},
    {"ASuspendedAccountDeletesNothing",
     [](Repo &r) {
         // A disabled profile with a message and a card request of its own.
         r.seed({DocumentWrite::replace(u"users/u1"_s, {{u"disabled"_s, true}}),
                 DocumentWrite::replace(u"users/u1/messages/m1"_s, {}),
                 DocumentWrite::replace(u"cardRequests/c1"_s, {{u"uid"_s, u"u1"_s}})});
         // The refusal has an empty code, hence the leading colon.
         EXPECT_EQ(r.failure(r.repo->deleteMyAccountData(u"u1"_s)),
                   u": الحساب موقوف — تواصل مع الدعم لطلب حذفه"_s);
         // Nothing is committed at all: the message stays.
         EXPECT_TRUE(r.store->linesWith(u"commit"_s).isEmpty());
         EXPECT_EQ(r.all(u"users/u1/messages"_s).size(), 1);
         // Without a profile the collections and the card requests still go, one request at a time.
         r.seed({DocumentWrite::replace(u"users/u2/routers/r1"_s, {}),
                 DocumentWrite::replace(u"users/u2/routerSecrets/r1"_s, {}),
                 DocumentWrite::replace(u"cardRequests/c2"_s, {{u"uid"_s, u"u2"_s}}),
                 DocumentWrite::replace(u"cardRequests/c3"_s, {{u"uid"_s, u"u2"_s}})});
         r.store->log.clear();
         r.run(r.repo->deleteMyAccountData(u"u2"_s));
         // One commit removes the router, then one per card request, c2 and c3 separately;
         // routerSecrets are not touched, and u1's c1 is the card request left.
         EXPECT_EQ(r.store->linesWith(u"commit"_s),
                   (QStringList{u"commit 1"_s, u"commit 1"_s, u"commit 1"_s}));
         EXPECT_EQ(r.all(u"cardRequests"_s).size(), 1);
         EXPECT_EQ(r.all(u"users/u2/routerSecrets"_s).size(), 1); // kept
     }},
    {"ConfigurationMergesAndRefreshesOpenStreams",
     [](Repo &r) {
         // The stored configuration has a field AppConfig does not know, and a nested features
         // map.
         r.seed(u"config/app"_s,
                {{u"legacyField"_s, u"kept"_s}, {u"features"_s, DocumentFields{{u"old_switch"_s, true}}}});
         AppConfig config;
         config.features.insert(u"qr_card"_s, true);
         config.minAppVersion = 70;
         // Saving merges: the unknown top-level field stays, and features are merged key by key,
         // so old_switch survives next to qr_card.
         r.run(r.repo->saveConfig(config));
         const DocumentFields stored = r.doc(u"config/app"_s).fields;
         EXPECT_EQ(stored.value(u"legacyField"_s), DocumentValue(u"kept"_s));
         EXPECT_EQ(stored.value(u"features"_s),
                   DocumentValue(DocumentFields{{u"old_switch"_s, true}, {u"qr_card"_s, true}}));
         const AppConfig read = r.run(r.repo->getConfig());
         // loaded marks that the configuration came from a stored document.
         EXPECT_TRUE(read.loaded);
         EXPECT_EQ(read.minAppVersion, 70);

         QList<int> seen;
         // The handle is kept in a local for the rest of the lambda; the listener first receives
         // the current value, 70.
         LiveHandle handle =
             r.repo->watchConfig().listen([&seen](const AppConfig &c) { seen << c.minAppVersion; });
         ASSERT_TRUE(test::waitUntil([&seen] { return seen.size() == 1; }));
         r.store->log.clear();
         // An empty field map makes no store call at all, as the cleared log stays empty.
         r.run(r.repo->updateConfigFields({}));
         EXPECT_TRUE(r.store->log.isEmpty());
         // A field update reaches the open stream: seen becomes 70 then 80.
         r.run(r.repo->updateConfigFields({{u"minAppVersion"_s, 80}}));
         ASSERT_TRUE(test::waitUntil([&seen] { return seen.size() == 2; })); // long before its 60 s
         EXPECT_EQ(seen, (QList<int>{70, 80}));
     }},
    {"LayoutsProfilesTelemetryAndUserLists",
     [](Repo &r) {
         r.seed(u"config/homeLayout"_s, {{u"sections"_s, DocumentArray{u"users"_s}}});
         // Saving an empty layout for the shared target, nullopt, deletes config/homeLayout
         // instead of writing an empty one.
         r.run(r.repo->saveHomeLayout(HomeLayout{}, std::nullopt));
         EXPECT_FALSE(r.doc(u"config/homeLayout"_s).exists);
         // For a user, the empty layout is stored as an empty sections array in homeLayouts/u1.
         r.run(r.repo->saveHomeLayout(HomeLayout{}, u"u1"_s));
         EXPECT_EQ(r.doc(u"homeLayouts/u1"_s).fields.value(u"sections"_s), DocumentValue(DocumentArray{}));
         EXPECT_EQ(r.run(r.repo->watchHomeLayout(u"u1"_s).first()), HomeLayout{});
         // With no shared layout document, the shared stream gives nullopt.
         EXPECT_EQ(r.run(r.repo->watchHomeLayout(std::nullopt).first()), std::nullopt);

         r.run(r.repo->ensureProfile(u"u1"_s, u"a@x.io"_s, u"A"_s, false, QString()));
         r.run(r.repo->reportTelemetry(u"u1"_s, 66, u"Linux"_s, u"RB951"_s, u"Main"_s, u"7.14"_s));
         r.clock->advance(1h);
         // A report with empty texts keeps the stored board, while appBuild becomes 67 and
         // lastSeenAt takes the clock's time, one hour after the first report.
         r.run(r.repo->reportTelemetry(u"u1"_s, 67, QString(), QString(), QString(), QString()));
         const AccountProfile p = *r.run(r.repo->getProfile(u"u1"_s));
         EXPECT_EQ(p.routerBoard, u"RB951"_s);
         EXPECT_EQ(p.appBuild, 67);
         EXPECT_EQ(p.lastSeenAt->toUTC(), r.clock->now());
         // Updating a uid with no profile fails with not-found and creates nothing.
         EXPECT_TRUE(
             r.failure(r.repo->updateProfile(u"nobody"_s, u"n"_s, u"p"_s)).startsWith(u"not-found"_s));
         EXPECT_FALSE(r.doc(u"users/nobody"_s).exists);
         // A message id holding dots and a slash is refused with invalid-argument.
         EXPECT_TRUE(
             r.failure(r.repo->markMessageRead(u"u1"_s, u"../x"_s)).startsWith(u"invalid-argument"_s));

         // Four users created one minute apart, so n3 has the newest createdAt.
         for (int i = 0; i < 4; ++i) {
             r.clock->advance(1min);
             r.run(r.repo->ensureProfile(u"n%1"_s.arg(i), u"n%1@x.io"_s.arg(i), QString(), false, QString()));
         }
         // A profile with no createdAt and an unreadable appBuild; it is still listed, in minimal
         // form.
         r.seed(u"users/broken"_s, {{u"email"_s, u"b@x.io"_s}, {u"appBuild"_s, u"1e999"_s}});
         QStringList newest;
         // A limit of 3 gives the three newest, newest first, and reports that more exist.
         const Paged<AccountProfile> three = r.run(r.repo->watchAllUsers(3).first());
         for (const AccountProfile &user : three.items()) {
             newest << user.uid;
         }
         EXPECT_EQ(newest, (QStringList{u"n3"_s, u"n2"_s, u"n1"_s}));
         EXPECT_TRUE(three.hasMore());
         QStringList everyone;
         const Paged<AccountProfile> all = r.run(r.repo->watchAllUsers(1000).first());
         for (const AccountProfile &user : all.items()) {
             everyone << user.uid + u'=' + user.email;
         }
         EXPECT_EQ(everyone.last(), u"broken=b@x.io"_s); // the minimal profile, without a date, goes last
         // Six accounts: u1, n0 to n3 and broken.
         EXPECT_EQ(everyone.size(), 6);
         // Six accounts: a limit of six has loaded them all, five has not.
         for (const auto &[limit, more] : {std::pair{6, false}, std::pair{5, true}, std::pair{0, false}}) {
             const Paged<AccountProfile> page = r.run(r.repo->watchAllUsers(limit).first());
             EXPECT_EQ(page.hasMore(), more) << limit;
             EXPECT_EQ(page.items().size(), limit > 0 ? size_t(limit) : 6u) << limit;
         }
         // A limit of 2 on recent users gives two.
         EXPECT_EQ(r.run(r.repo->watchRecentUsers(2).first()).size(), 2);
     }},
    {"RouterProfilesAndSealedLogins",
     [](Repo &r) {
         CloudRouterProfile router;
         router.id = u"r1"_s;
         router.name = u"Main"_s;
         // The router profile is stored and listed, then deleting it by id empties the list.
         r.run(r.repo->saveMyRouter(u"u1"_s, router));
         EXPECT_EQ(r.run(r.repo->watchMyRouters(u"u1"_s).first()).value(0).name, u"Main"_s);
         r.run(r.repo->deleteMyRouter(u"u1"_s, u"r1"_s));
         EXPECT_TRUE(r.run(r.repo->watchMyRouters(u"u1"_s).first()).isEmpty());

         // older is saved a day before newer; a third secret, c, is seeded with only a name and no
         // date.
         RouterSecret older{
             u"a"_s, u"A"_s, u"10.0.0.1"_s, u"admin"_s, u"pw-a"_s, u"A"_s, r.clock->now().addDays(-1)};
         RouterSecret newer = older;
         newer.id = u"b"_s;
         newer.password = u"pw-b"_s;
         newer.savedAt = r.clock->now();
         r.run(r.repo->saveRouterSecret(u"u1"_s, older));
         r.run(r.repo->saveRouterSecret(u"u1"_s, newer));
         r.seed(u"users/u1/routerSecrets/c"_s, {{u"name"_s, u"undated"_s}});
         // Secrets come back newest first with the undated one last, and with their passwords
         // readable.
         const QList<RouterSecret> secrets = r.run(r.repo->routerSecrets(u"u1"_s));
         ASSERT_EQ(secrets.size(), 3);
         EXPECT_EQ(secrets[0].password, u"pw-b"_s);
         EXPECT_EQ(secrets[1].password, u"pw-a"_s);
         EXPECT_EQ(secrets[2].name, u"undated"_s);
         // The stored enc field differs from the plain password.
         EXPECT_NE(r.doc(u"users/u1/routerSecrets/a"_s).fields.value(u"enc"_s).string(), u"pw-a"_s);
     }},
    {"GrantsKeepTheAdministrationsMarksAndLeaveOutForeignData",
     [](Repo &r) {
         RouterAccessGrant grant;
         grant.uid = u"u1"_s;
         grant.email = u"a@x.io"_s;
         grant.createdAt = r.clock->now();
         grant.box.encKey = u"k1"_s;
         r.run(r.repo->saveRouterAccess(grant));
         // Touching a grant that does not exist fails with not-found.
         EXPECT_EQ(r.failure(r.repo->touchRouterAccess(u"u2"_s, std::nullopt, 0)).section(u':', 0, 0),
                   u"not-found"_s);
         r.clock->advance(60s);
         // Sixty seconds later a touch sets lastUsedAt, lastDeliveryAt and lastDeliveryCards, here
         // 25.
         r.run(r.repo->touchRouterAccess(u"u1"_s, std::nullopt, 25));
         // A new grant carries no marks of its own: the stored ones stay.
         grant.box.encKey = u"k2"_s;
         grant.lastUsedAt.reset();
         r.run(r.repo->saveRouterAccess(grant));
         const RouterAccessGrant stored = *r.run(r.repo->getRouterAccess(u"u1"_s));
         EXPECT_EQ(stored.box.encKey, u"k2"_s);
         EXPECT_EQ(stored.lastUsedAt, r.clock->now());
         EXPECT_EQ(stored.lastDeliveryAt, r.clock->now());
         EXPECT_EQ(stored.lastDeliveryCards, 25);
         // The watch stream sees the replaced key.
         EXPECT_EQ(r.run(r.repo->watchRouterAccess(u"u1"_s).first())->box.encKey, u"k2"_s);

         // The administration's list: by the document above each grant, newest first.
         r.seed({DocumentWrite::replace(u"users/u2/access/router"_s,
                                        {{u"createdAt"_s, u"2030-01-01T00:00:00.000Z"_s}}),
                 DocumentWrite::replace(u"users/u3/access/router"_s, {{u"uid"_s, u"u1"_s}}),
                 DocumentWrite::replace(u"users/u4/access/router"_s, {{u"ct"_s, 7}}),
                 DocumentWrite::replace(u"other/u5/access/router"_s, {})});
         // Only u2 and u1 are listed: u3's document names another uid, and other/u5 lies outside
         // users; u4 is left out too. u2's 2030 createdAt puts it before u1.
         QStringList owners;
         for (const RouterAccessGrant &listed : r.run(r.repo->watchRouterAccessGrants().first())) {
             owners << listed.uid;
         }
         EXPECT_EQ(owners, (QStringList{u"u2"_s, u"u1"_s}));
         r.run(r.repo->deleteRouterAccess(u"u1"_s));
         // After deletion the grant reads back as nullopt.
         EXPECT_EQ(r.run(r.repo->getRouterAccess(u"u1"_s)), std::nullopt);
     }},
    {"CardRequestsAreSentListedReviewedAndWithdrawn",
     [](Repo &r) {
         CardRequest request;
         request.uid = u"u1"_s;
         request.count = 50;
         request.createdAt = r.clock->now();
         // requestCards returns the new request's id, which later calls use to review or cancel
         // it.
         const QString first = r.run(r.repo->requestCards(request));
         request.createdAt = r.clock->now().addSecs(60);
         request.count = 10;
         const QString second = r.run(r.repo->requestCards(request));
         request.uid = u"u2"_s;
         r.run(r.repo->requestCards(request));
         // Only u1's two requests are listed; u2's is not.
         const QList<CardRequest> mine = r.run(r.repo->watchMyCardRequests(u"u1"_s).first());
         ASSERT_EQ(mine.size(), 2);
         EXPECT_EQ(mine[0].id, second); // newest first
         EXPECT_EQ(mine[1].count, 50);
         // A partial review: status done, 40 of 50 delivered, reviewedAt from the clock, and the
         // request's uid kept.
         r.run(r.repo->reviewCardRequest(first, u"نُفِّذ جزئياً: 40 من 50"_s, CardRequestStatus::done, 40));
         const DocumentFields reviewed = r.doc(u"cardRequests/"_s + first).fields;
         EXPECT_EQ(reviewed.value(u"status"_s), DocumentValue(u"done"_s));
         EXPECT_EQ(reviewed.value(u"delivered"_s), DocumentValue(40));
         EXPECT_EQ(reviewed.value(u"reviewedAt"_s), DocumentValue(cloudTimeText(r.clock->now())));
         EXPECT_EQ(reviewed.value(u"uid"_s), DocumentValue(u"u1"_s));
         // Two are still pending, second and u2's; the reviewed one no longer is.
         EXPECT_EQ(r.run(r.repo->watchPendingCardRequests().first()).size(), 2);
         // Cancelling removes the request, so u1 has one left.
         r.run(r.repo->cancelCardRequest(second));
         EXPECT_EQ(r.run(r.repo->watchMyCardRequests(u"u1"_s).first()).size(), 1);
         // Reviewing the cancelled request fails with not-found.
         EXPECT_EQ(r.failure(r.repo->reviewCardRequest(second, QString(), CardRequestStatus::rejected, 0))
                       .section(u':', 0, 0),
                   u"not-found"_s);
     }},
};

// Each case runs against its own database file, named after the case, through the logging store.
class AccountRepositoryEdgeCases : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        const QString path =
            test::scratchDir() + u"/repo-"_s + QString::fromLatin1(GetParam().name) + u".db"_s;
        r.database = test::waitFor(db::Database::open(path));
        r.local = std::make_shared<SqliteDocumentStore>(r.database);
        r.store = std::make_shared<test::LoggingStore>(r.local);
        // The repository is built over the logging store with the local store kind, so every
        // repository call is logged.
        r.repo = makeAccountRepository(r.store, r.clock, AccountStoreKind::local);
    }
    // The repository and both stores are released before the database is closed, so nothing built
    // over it outlives the close.
    void TearDown() override {
        r.repo.reset();
        r.store.reset();
        r.local.reset();
        test::waitFor(r.database->close());
    }
    Repo r;
};

} // namespace

TEST_P(AccountRepositoryEdgeCases, Holds) {
    // Runs the case's lambda on this fixture's freshly opened Repo.
    GetParam().run(r);
}

INSTANTIATE_TEST_SUITE_P(LocalStore, AccountRepositoryEdgeCases, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             // The case name becomes the test name's suffix, so it may hold only
                             // letters, digits and underscores.
                             return std::string(info.param.name);
                         });
