// The home layout editor on the local back end: what it loads for an account and for everybody,
// what its save and reset store, the rename, a failed load, and who is offered it.

#include "core/cloud/account_repository.h"
#include "core/cloud/account_state.h"
#include "core/cloud/home_layout.h"
#include "core/cloud/sqlite_document_store.h"
#include "features/account/screens/admin/home_layout_entry.h"
#include "features/account/screens/admin/user_details.h"
#include "features/dashboard/screen/home_layout_editor.h"
#include "support/container_fixture.h"
#include "support/local_cloud.h"
#include "support/logging_store.h"
#include "support/wait.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tavix::dashboard {
namespace {

class LayoutEditor : public test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        ASSERT_TRUE(test::startLocalCloud());
        test::useLocalCloud(*container, secrets);
        container->overrideWith(cloud::documentStoreProvider, [this](state::Ref &ref) -> std::shared_ptr<cloud::DocumentStore> {
            store = std::make_shared<test::LoggingStore>(ref.watch(cloud::localDocumentStoreProvider));
            return store;
        });
    }
    void TearDown() override {
        ContainerTest::TearDown();
        cloud::CloudBootstrap::resetForTests();
    }
    std::shared_ptr<cloud::AccountRepository> repository() { return read(cloud::accountRepositoryProvider); }
    std::optional<cloud::HomeLayout> stored(std::optional<QString> uid) {
        return test::waitFor(repository()->watchHomeLayout(std::move(uid)).first());
    }
    std::unique_ptr<HomeLayoutEditorController> open(const QString &uid = {}) {
        auto editor = std::make_unique<HomeLayoutEditorController>(*container);
        editor->setUid(uid);
        editor->load();
        EXPECT_TRUE(test::waitUntil([&] { return editor->loaded(); }));
        return editor;
    }
    // Saves or resets and waits until the editor asks to close or reports a failure.
    QString finish(HomeLayoutEditorController &editor, bool save) {
        QString said;
        bool closed = false;
        QObject::connect(&editor, &HomeLayoutEditorController::message, [&](const QString &text) { said = text; });
        QObject::connect(&editor, &HomeLayoutEditorController::closeRequested, [&] { closed = true; });
        save ? editor.save() : editor.reset();
        EXPECT_TRUE(editor.busy());
        EXPECT_FALSE(editor.saveEnabled());
        EXPECT_TRUE(test::waitUntil([&] { return !editor.busy(); }));
        EXPECT_TRUE(closed || !said.isEmpty());
        return said;
    }
    static QStringList ids(const QVariantList &rows) {
        QStringList out;
        for (const QVariant &row : rows) {
            out << row.toMap().value(u"id"_s).toString();
        }
        return out;
    }

    std::shared_ptr<security::InMemorySecretStore> secrets = std::make_shared<security::InMemorySecretStore>();
    std::shared_ptr<test::LoggingStore> store;
};

TEST_F(LayoutEditor, AnAccountWithoutItsOwnStartsFromTheGlobalOneAndSavingGivesItOne) {
    cloud::HomeLayout global;
    global.sections = {u"audit"_s, u"users"_s};
    global.hiddenQuick = {u"radar"_s};
    test::waitFor(repository()->saveHomeLayout(global, std::nullopt));

    auto editor = open(u"acc1"_s);
    EXPECT_EQ(editor->layout(), global);
    EXPECT_LT(ids(editor->sections()).indexOf(u"audit"_s), ids(editor->sections()).indexOf(u"users"_s));
    EXPECT_FALSE(editor->hasOwnLayout());
    EXPECT_EQ(editor->resetLabel(), u"ترتيب الجميع"_s);
    EXPECT_FALSE(editor->resetEnabled());
    EXPECT_TRUE(editor->saveEnabled());
    EXPECT_EQ(finish(*editor, true), u"حُفظ الترتيب"_s);
    EXPECT_EQ(stored(u"acc1"_s), global);

    auto again = open(u"acc1"_s);
    EXPECT_TRUE(again->hasOwnLayout());
    EXPECT_TRUE(again->resetEnabled());
    EXPECT_EQ(finish(*again, false), u"يتبع الحساب الآن ترتيب الجميع"_s);
    EXPECT_EQ(stored(u"acc1"_s), std::nullopt);
    EXPECT_EQ(stored(std::nullopt), global);
}

TEST_F(LayoutEditor, TheUnchangedGlobalSaveWritesNoDocument) {
    auto editor = open();
    EXPECT_EQ(editor->resetLabel(), u"الافتراضي"_s);
    EXPECT_TRUE(editor->resetEnabled());
    EXPECT_EQ(finish(*editor, true), u"حُفظ الترتيب"_s);
    EXPECT_EQ(stored(std::nullopt), std::nullopt);

    // Hiding a section without moving anything stores the loaded (empty) order with the set.
    auto hiding = open();
    hiding->setShown(0, u"support"_s, false);
    EXPECT_FALSE(hiding->sections().value(ids(hiding->sections()).indexOf(u"support"_s)).toMap().value(u"shown"_s).toBool());
    finish(*hiding, true);
    const std::optional<cloud::HomeLayout> saved = stored(std::nullopt);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->sections.isEmpty());
    EXPECT_EQ(saved->hiddenSections, QStringList{u"support"_s});
}

TEST_F(LayoutEditor, MovesRenamesAndABlankTitleRemovesTheLabel) {
    auto editor = open();
    const QStringList before = ids(editor->quick());
    editor->move(1, 0, 2);
    QStringList expected = before;
    expected.move(0, 2);
    EXPECT_EQ(ids(editor->quick()), expected);
    EXPECT_EQ(editor->layout()->quick, expected); // every catalogue id after the first move
    editor->move(1, 2, 2);
    EXPECT_EQ(ids(editor->quick()), expected);

    editor->rename(1, u"vault"_s, u"  خزنتي  "_s);
    EXPECT_EQ(editor->layout()->labels.value(u"q.vault"_s), u"خزنتي"_s);
    editor->rename(1, u"vault"_s, QString(50, u'x'));
    EXPECT_EQ(editor->layout()->labels.value(u"q.vault"_s).size(), 40);
    editor->rename(1, u"vault"_s, u"   "_s);
    EXPECT_FALSE(editor->layout()->labels.contains(u"q.vault"_s));
    EXPECT_EQ(editor->quick().value(ids(editor->quick()).indexOf(u"vault"_s)).toMap().value(u"title"_s), u"المخزن"_s);

    EXPECT_TRUE(HomeLayoutEditorController::renamable(false, u"audit"_s));
    EXPECT_FALSE(HomeLayoutEditorController::renamable(false, u"support"_s));
    EXPECT_TRUE(HomeLayoutEditorController::renamable(true, u"support"_s));
}

TEST_F(LayoutEditor, AFailedLoadKeepsSaveAndResetDisabled) {
    test::waitFor(repository()->saveHomeLayout(cloud::HomeLayout{{u"audit"_s}, {}, {}, {}, {}}, std::nullopt));
    store->unavailable = {u"config/homeLayout"_s};
    QString said;
    auto editor = std::make_unique<HomeLayoutEditorController>(*container);
    QObject::connect(editor.get(), &HomeLayoutEditorController::message, [&](const QString &text) { said = text; });
    editor->load();
    ASSERT_TRUE(test::waitUntil([&] { return editor->loaded(); }));
    EXPECT_TRUE(editor->loadFailed());
    EXPECT_FALSE(said.isEmpty());
    EXPECT_FALSE(editor->saveEnabled());
    EXPECT_FALSE(editor->resetEnabled());
    editor->save();
    editor->reset();
    EXPECT_FALSE(editor->busy());
    store->unavailable.clear();
    // What everybody sees is still there.
    ASSERT_TRUE(stored(std::nullopt));
    EXPECT_EQ(stored(std::nullopt)->sections, QStringList{u"audit"_s});
}

TEST_F(LayoutEditor, OnlyAdministratorsAreOfferedItsEntries) {
    installHomeLayoutEditor(*container);
    const bool editor = bool(read(account::admin::homeLayoutEditorProvider));
    EXPECT_TRUE(editor);
    using account::admin::mayRun;
    EXPECT_TRUE(mayRun(account::admin::actions::homeLayout, /*viewerAdmin=*/true, /*own=*/false, editor));
    EXPECT_FALSE(mayRun(account::admin::actions::homeLayout, /*viewerAdmin=*/false, /*own=*/false, editor));
    EXPECT_FALSE(mayRun(account::admin::actions::homeLayout, /*viewerAdmin=*/true, /*own=*/false, false));
}

} // namespace
} // namespace tavix::dashboard
