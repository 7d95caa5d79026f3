// The settings tab on the local back end: the minimum build and its refusals, forcing everyone
// onto the running build, the contact details and the social links, checked in config/app of
// the real file; a configuration that cannot be read.

#include "admin_fixture.h"
#include "core/cloud/account_state.h"
#include "core/cloud/field_readers.h"
#include "features/account/screens/admin/admin_settings_controller.h"

using namespace tavix;
using namespace tavix::account::admin;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

class SettingsTab : public test::AdminTest {
protected:
    void beforeReads() override {
        AdminTest::beforeReads();
        container->overrideWith(cloud::appBuildNumberProvider,
                                [](state::Ref &) -> QCoro::Task<std::optional<int>> { co_return 42; });
    }
    void SetUp() override {
        AdminTest::SetUp();
        signUpOwner();
        ASSERT_TRUE(test::waitUntil([&] { return read(cloud::appConfigProvider).loaded; }));
    }
    cloud::DocumentFields config() { return doc(u"config/app"_s).fields; }
    qsizetype commits() const { return store->linesWith(u"commit"_s).size(); }
};

TEST_F(SettingsTab, TheMinimumBuildIsAWholeNumberOfOneOrMore) {
    AdminSettingsController tab(*container);
    ASSERT_TRUE(test::waitUntil([&] { return tab.status() == u"ready"_s && tab.forceUpdateShown(); }));
    EXPECT_EQ(tab.minVersion(), u"1"_s);
    const qsizetype before = commits();
    for (const QString typed : {u"0"_s, u"-3"_s, u"1.5"_s, u"abc"_s}) {
        tab.setMinVersion(typed);
        test::waitFor(tab.runSaveConfig());
        EXPECT_EQ(shown(), u"error: تحقق من أدنى إصدار مسموح: رقم صحيح من 1 فأكثر"_s) << typed.toStdString();
    }
    EXPECT_EQ(commits(), before) << "nothing written";
    tab.setMinVersion(u" 7 "_s);
    tab.setGuestLogin(false);
    test::waitFor(tab.runSaveConfig());
    EXPECT_EQ(shown(), u"تم حفظ الإعدادات"_s);
    EXPECT_EQ(config().value(u"minAppVersion"_s).number(), 7);
    EXPECT_FALSE(config().value(u"guestLoginEnabled"_s).boolean());
    EXPECT_TRUE(config().value(u"googleLoginEnabled"_s).boolean());
}

TEST_F(SettingsTab, ForcingTheUpdateWritesOnlyTheMinimumBuild) {
    AdminSettingsController tab(*container);
    ASSERT_TRUE(test::waitUntil([&] { return tab.forceUpdateEnabled(); }));
    EXPECT_EQ(tab.forceUpdateLabel(), u"إلزام الجميع بالتحديث إلى إصدارك الحالي (42)"_s);
    tab.setGoogleLogin(false); // typed, not saved
    answer(tab, {{u"confirm"_s, false}});
    const qsizetype before = commits();
    test::waitFor(tab.runForceUpdate());
    EXPECT_EQ(commits(), before) << "cancelled";
    EXPECT_TRUE(asked.first().contains(u"كل من يستخدم إصداراً أقدم من 42 لن يستطيع"_s));
    EXPECT_TRUE(askedArgs.first().value(u"danger"_s).toBool());

    QObject::disconnect(&tab, &AdminTabController::dialogRequested, nullptr, nullptr);
    answer(tab, {{u"confirm"_s, true}});
    test::waitFor(tab.runForceUpdate());
    EXPECT_EQ(shown(), u"أدنى إصدار مسموح الآن: 42"_s);
    EXPECT_EQ(config(), (cloud::DocumentFields{{u"minAppVersion"_s, 42}}));
    EXPECT_EQ(tab.minVersion(), u"42"_s);
    // The configuration read again rebuilds the card with what is stored.
    ASSERT_TRUE(test::waitUntil([&] { return tab.googleLogin(); }));
    EXPECT_FALSE(tab.forceUpdateEnabled()) << "the field already reads the running build";
}

TEST_F(SettingsTab, ContactDetailsAndSocialLinks) {
    put(u"config/app"_s,
        {{u"socialLinks"_s,
          cloud::DocumentArray{
              cloud::DocumentFields{{u"platform"_s, u"whatsapp"_s}, {u"value"_s, u"249911111111"_s}},
              cloud::DocumentFields{
                  {u"platform"_s, u"facebook"_s}, {u"value"_s, u"tavix"_s}, {u"label"_s, u"صفحتنا"_s}},
              cloud::DocumentFields{{u"platform"_s, u"whatsapp"_s}, {u"value"_s, u"249922222222"_s}}}}});
    poll();
    AdminSettingsController tab(*container);
    ASSERT_TRUE(test::waitUntil([&] { return tab.socialValues().value(0) == u"249911111111"_s; }));
    EXPECT_EQ(tab.socialValues().value(1), u"tavix"_s);
    EXPECT_EQ(tab.socialRows().size(), 8);

    tab.setOwnerName(u"  شبكة النور  "_s);
    tab.setSupportPhone(u" +249 912 345 678 "_s);
    tab.setSupportWhatsapp(u"+249 91-234 5678"_s);
    tab.saveContact();
    ASSERT_TRUE(test::waitUntil([&] { return shown() == u"تم الحفظ"_s && !tab.busy(); }));
    EXPECT_EQ(config().value(u"ownerName"_s).string(), u"شبكة النور"_s);
    EXPECT_EQ(config().value(u"supportPhone"_s).string(), u"+249 912 345 678"_s);
    EXPECT_EQ(config().value(u"supportWhatsapp"_s).string(), u"249912345678"_s);

    tab.setSocialValue(2, u" @tavixpro "_s);
    tab.saveSocialLinks();
    ASSERT_TRUE(
        test::waitUntil([&] { return !tab.busy() && config().value(u"socialLinks"_s).array().size() == 3; }));
    EXPECT_EQ(config().value(u"socialLinks"_s),
              cloud::DocumentValue(cloud::DocumentArray{
                  cloud::DocumentFields{{u"platform"_s, u"whatsapp"_s}, {u"value"_s, u"249911111111"_s}},
                  cloud::DocumentFields{{u"platform"_s, u"facebook"_s}, {u"value"_s, u"tavix"_s}},
                  cloud::DocumentFields{{u"platform"_s, u"telegram"_s}, {u"value"_s, u"@tavixpro"_s}}}))
        << "the list is replaced: the second WhatsApp link and the label are gone";

    // Another administrator's change of the contact details drops what was typed here.
    tab.setOwnerName(u"مسودة"_s);
    test::waitFor(repository()->updateConfigFields({{u"ownerName"_s, u"المالك الجديد"_s}}));
    ASSERT_TRUE(test::waitUntil([&] { return tab.ownerName() == u"المالك الجديد"_s; }));

    for (int row = 0; row < 8; ++row) {
        tab.setSocialValue(row, u"  "_s);
    }
    tab.saveSocialLinks();
    ASSERT_TRUE(
        test::waitUntil([&] { return !tab.busy() && config().value(u"socialLinks"_s).array().isEmpty(); }));
}

TEST_F(SettingsTab, AConfigurationThatCannotBeReadShowsItsError) {
    store->unavailable << u"config/app"_s;
    AdminSettingsController tab(*container);
    clock->advance(60s);
    ASSERT_TRUE(test::waitUntil([&] { return tab.status() == u"failed"_s; }));
    EXPECT_FALSE(tab.errorText().isEmpty());
    store->unavailable.clear();
    clock->advance(60s);
    ASSERT_TRUE(test::waitUntil([&] { return tab.status() == u"ready"_s; }));
}

} // namespace
