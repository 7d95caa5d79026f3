// What the access tile and the dashboard's invitation show for each state of the account, and
// the request sheet's count rule and rows.

#include "access_fixture.h"
#include "features/admin_delivery/access_controllers.h"

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::admin_delivery;
using namespace Qt::StringLiterals;

namespace {

// Builds a profile with uid u1 and the given role and guest flag. It is returned as an optional so
// the table rows can mix it with nullopt for a signed-out user.
std::optional<cloud::AccountProfile> profileOf(cloud::UserRole role, bool guest = false) {
    cloud::AccountProfile profile;
    profile.uid = u"u1"_s;
    profile.role = role;
    profile.guest = guest;
    return profile;
}

// A grant for the same uid u1. The rows below treat manage false as a cards grant and true as a
// managed router.
std::optional<cloud::RouterAccessGrant> grantOf(bool manage) {
    cloud::RouterAccessGrant grant;
    grant.uid = u"u1"_s;
    grant.manage = manage;
    return grant;
}

TEST(AccessControls, InvitationShowsToClientsWhoseRouterIsNotManagedYet) {
    using cloud::UserRole;
    // One case per row, pairing an account state with whether the invitation should show.
    struct Row {
        const char *name;
        std::optional<cloud::AccountProfile> profile;
        std::optional<cloud::RouterAccessGrant> grant;
        QString key;
        bool shown;
    };
    // In these rows, only non-guest operator_ profiles see the invitation, and a manage grant
    // hides it. With a blank or whitespace key it shows only when a cards grant already exists. A
    // moderator with a cards grant sees nothing.
    const QList<Row> rows{
        {"signed out", std::nullopt, std::nullopt, u"KEY"_s, false},
        {"a guest", profileOf(UserRole::operator_, true), std::nullopt, u"KEY"_s, false},
        {"an administrator", profileOf(UserRole::admin), std::nullopt, u"KEY"_s, false},
        {"a moderator with a grant", profileOf(UserRole::moderator), grantOf(false), u"KEY"_s, false},
        {"a client, key, no grant", profileOf(UserRole::operator_), std::nullopt, u"KEY"_s, true},
        {"a client, key, cards grant", profileOf(UserRole::operator_), grantOf(false), u"KEY"_s, true},
        {"a client, managed", profileOf(UserRole::operator_), grantOf(true), u"KEY"_s, false},
        {"no key, no grant", profileOf(UserRole::operator_), std::nullopt, u"  "_s, false},
        {"no key, cards grant", profileOf(UserRole::operator_), grantOf(false), QString(), true},
    };
    for (const Row &row : rows) {
        // Streaming the row's name into the failure message lets a broken row name itself.
        EXPECT_EQ(invitationShown(row.profile, row.grant, row.key), row.shown) << row.name;
    }
}

TEST(AccessControls, RequestCountsAndRows) {
    // The rows bound the accepted count. 1 and 1000 pass, while 0 and 1001 fall outside. Empty
    // text and letters give no count, and surrounding spaces are trimmed, so " 12 " gives 12.
    for (const auto &[text, count] : std::initializer_list<std::pair<QString, std::optional<int>>>{
             {u"0"_s, std::nullopt}, {u"1001"_s, std::nullopt}, {u""_s, std::nullopt}, {u"abc"_s, std::nullopt},
             {u" 12 "_s, 12}, {u"1"_s, 1}, {u"1000"_s, 1000}}) {
        EXPECT_EQ(requestCountOf(text), count) << text.toStdString();
    }
    // The row text grows piece by piece: first the count alone, then the profile after a bullet.
    // When delivered equals the count, nothing more is added. Delivering 80 of 100 adds the
    // created count and then the admin note, each after a dash.
    cloud::CardRequest request;
    request.count = 100;
    EXPECT_EQ(requestRowText(request), u"100 كارت"_s);
    request.profile = u"2M"_s;
    request.status = cloud::CardRequestStatus::done;
    request.delivered = 100;
    EXPECT_EQ(requestRowText(request), u"100 كارت • 2M"_s); // all delivered: no count of its own
    request.delivered = 80;
    request.adminNote = u"نُفِّذ جزئياً: 80 من 100"_s;
    EXPECT_EQ(requestRowText(request), u"100 كارت • 2M — أُنشئ 80 — نُفِّذ جزئياً: 80 من 100"_s);

    // A default grant has no last-batch text, shows the not-yet-used message, and labels the
    // active router as its router.
    cloud::RouterAccessGrant grant;
    EXPECT_EQ(grantLastBatchText(grant), QString());
    EXPECT_EQ(grantLastUseText(grant), u"لم تستخدمه الإدارة بعد"_s);
    EXPECT_EQ(grantRouterText(grant), u"الراوتر النشط"_s);
    // Once a batch is recorded, the text is the card count followed by the delivery time in
    // year/month/day hour:minute form.
    grant.lastDeliveryCards = 25;
    grant.lastDeliveryAt = QDateTime(QDate(2026, 3, 5), QTime(9, 7));
    EXPECT_EQ(grantLastBatchText(grant), u"25 كارت — 2026/03/05 09:07"_s);
}

// Serves the router access grant from a member so each test can swap it. setGrant stores the value
// for later rebuilds and also pushes it into the container, so controllers that watch it update.
class AccessTileTest : public test::AccessTest {
protected:
    void SetUp() override {
        AccessTest::SetUp();
        // The override reads the member each time it builds, which is why setGrant assigns the
        // grant before calling setState.
        container->overrideWith(cloud::myRouterAccessProvider, [this](state::Ref &) { return grant; });
    }
    void setGrant(std::optional<cloud::RouterAccessGrant> value) {
        grant = cloud::GrantStream::data(std::move(value));
        container->setState(cloud::myRouterAccessProvider, grant);
    }
    cloud::GrantStream grant = cloud::GrantStream::data(std::nullopt);
};

TEST_F(AccessTileTest, TheTileFollowsTheGrantAndTheKey) {
    signIn(u"u1"_s);
    AdminAccessTileController tile(*container);
    EXPECT_FALSE(tile.keyReady());
    EXPECT_FALSE(tile.granted());
    // Publishing the key after the tile exists shows that the tile reacts to configuration
    // changes.
    publish(adminKey()); // becomes ready without a new tile
    EXPECT_TRUE(tile.keyReady());
    setGrant(grantOf(false));
    EXPECT_TRUE(tile.granted());
    EXPECT_FALSE(tile.manage());
    setGrant(grantOf(true));
    EXPECT_TRUE(tile.manage());
    // The loading state is set directly, because setGrant always wraps its value as data.
    grant = cloud::GrantStream::loading();
    container->setState(cloud::myRouterAccessProvider, grant);
    EXPECT_TRUE(tile.loading());
}

TEST_F(AccessTileTest, RequestsAreSentListedFiveAtATimeAndWithdrawn) {
    cloud::AccountProfile me;
    me.displayName = u"سالم"_s;
    signIn(u"u1"_s, me);
    AdminAccessTileController tile(*container);
    // Six requests one second apart each get a distinct time, so newest-first order is fixed and
    // request 6 comes first.
    for (int i = 1; i <= 6; ++i) {
        test::waitFor(tile.runRequest(i, u" 2M "_s, u" ملاحظة "_s));
        clock->advance(std::chrono::seconds(1));
    }
    // The tile lists five requests although six are stored, as the repository read below confirms.
    // Note and profile come back trimmed.
    ASSERT_TRUE(test::waitUntil([&tile] { return tile.requests().size() == 5; }));
    const QVariantMap newest = tile.requests().first().toMap();
    EXPECT_EQ(newest.value(u"text"_s).toString(), u"6 كارت • 2M"_s);
    EXPECT_TRUE(newest.value(u"pending"_s).toBool());
    const QList<cloud::CardRequest> stored = test::waitFor(repository->watchMyCardRequests(u"u1"_s).first());
    EXPECT_EQ(stored.size(), 6);
    EXPECT_EQ(stored.first().note, u"ملاحظة"_s);
    EXPECT_EQ(stored.first().displayName, u"سالم"_s);
    // Withdrawing the newest request brings the stored count down to 5 and leaves the tile not
    // busy.
    test::waitFor(tile.runWithdraw(newest.value(u"id"_s).toString()));
    EXPECT_EQ(test::waitFor(repository->watchMyCardRequests(u"u1"_s).first()).size(), 5);
    EXPECT_FALSE(tile.busy());
}

TEST_F(AccessTileTest, AGrantThatFailsLeavesTheInvitationReady) {
    signIn(u"u1"_s);
    // The allow below runs with no published key. Afterwards the prompt is neither busy nor
    // hidden.
    config.adminPublicKey.clear();
    setGrant(grantOf(false)); // a cards grant: shown even without a key
    AdminAccessPromptController prompt(*container);
    EXPECT_TRUE(prompt.shown());
    test::waitFor(prompt.runAllow());
    EXPECT_FALSE(prompt.busy());
    EXPECT_TRUE(prompt.shown());
}

} // namespace
