/*
 * Tests the app navigator against a NavigationStack built from QML, with one valid and one broken
 * page written into a temporary directory. Each test starts at depth one from the stack's initial
 * item; pushes go through the AppNavigator singleton from C++ or from a QML expression evaluated
 * in the stack's context. A message handler collects Qt warnings so a test can check that a page
 * that fails to build names its file in the log, and the previous handler is put back after each
 * test.
 */
#include "ui/navigation/app_navigator.h"

#include "core/state/provider_container.h"
#include "core/state/view_container.h"
#include "support/qml_fixture.h"
#include "support/wait.h"
#include "ui/navigation/home_tab.h"

#include <QFile>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::navigation;
using namespace Qt::StringLiterals;

namespace {

// Global because a Qt message handler is a plain function; cleared in SetUp and again before each
// case.
QStringList warnings;
// Keeps only warning-level messages; other types are dropped, not passed on to the previous
// handler.
void keepWarnings(QtMsgType type, const QMessageLogContext &, const QString &message) {
    if (type == QtWarningMsg) {
        warnings << message;
    }
}

class Navigation : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Good.qml exposes a 'who' property for the push-with-properties test; Broken.qml has an
        // empty binding so it cannot be compiled.
        write(u"Good.qml"_s, "import QtQuick\nItem { objectName: 'good'; property string who }\n");
        write(u"Broken.qml"_s, "import QtQuick\nItem { objectName: 'broken'; width: }\n");
        stack = qml.make("import Tavix.Navigation\nNavigationStack { width: 800; height: 600; initialItem: Item { } }");
        ASSERT_TRUE(stack);
        // Installed after the stack is made, so warnings from building the stack itself are not
        // collected.
        previous = qInstallMessageHandler(keepWarnings);
        warnings.clear();
    }
    void TearDown() override { qInstallMessageHandler(previous); }
    void write(const QString &name, const QByteArray &text) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // File URL of a page written into the temporary directory.
    QUrl route(const QString &name) { return QUrl::fromLocalFile(dir.filePath(name)); }
    // Read through the QML stack's own currentItem and depth properties.
    QQuickItem *top() { return stack->property("currentItem").value<QQuickItem *>(); }
    int depth() { return stack->property("depth").toInt(); }

    QTemporaryDir dir;
    test::QmlFixture qml;
    std::unique_ptr<QObject> stack;
    QtMessageHandler previous = nullptr;
};

TEST_F(Navigation, APageThatCannotBeBuiltOpensAsTheFriendlyErrorCardWithTheReasonInTheLog) {
    const struct {
        QUrl page;
        QString named;
    } cases[] = {
        {QUrl(u"qrc:/Tavix/Nowhere/Missing.qml"_s), u"Missing.qml"_s},
        {route(u"Broken.qml"_s), u"Broken.qml"_s},
    };
    // The stack starts at depth 1; every failed push still adds a page, so the expected depth goes
    // 2 then 3.
    int expectedDepth = 1;
    // One case is a qrc path with no file behind it and the other a file that fails to parse; both
    // must open the error page with a visible card of non-zero width, and the warnings must name
    // the file.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page.toString().toStdString());
        // Cleared per case so the name check sees only warnings from this push.
        warnings.clear();
        AppNavigator::instance().push(c.page);
        ASSERT_EQ(depth(), ++expectedDepth);
        QQuickItem *page = top();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->objectName(), u"pageLoadError"_s);
        auto *card = page->findChild<QQuickItem *>(u"friendlyErrorCard"_s);
        ASSERT_TRUE(card);
        EXPECT_TRUE(card->isVisible());
        EXPECT_GT(card->width(), 0);
        EXPECT_TRUE(warnings.join(u'\n').contains(c.named)) << warnings.join(u'\n').toStdString();
    }
}

TEST_F(Navigation, APageOpensWithItsPropertiesFromARouteOrAComponent) {
    // The map gives initial property values; the page's 'who' must read "operator".
    AppNavigator::instance().push(route(u"Good.qml"_s), {{u"who"_s, u"operator"_s}});
    ASSERT_EQ(depth(), 2);
    EXPECT_EQ(top()->objectName(), u"good"_s);
    EXPECT_EQ(top()->property("who").toString(), u"operator"_s);

    // From QML, as a screen opens one of its own components.
    QQmlExpression open(qmlContext(stack.get()), stack.get(),
                        u"AppNavigator.push(Qt.createComponent('"_s + route(u"Good.qml"_s).toString() +
                            u"'), { who: 'cashier' })"_s);
    // This path passes a Component instead of a URL; depth 3 shows it landed on top of the C++
    // push.
    open.evaluate();
    EXPECT_FALSE(open.hasError()) << open.error().toString().toStdString();
    ASSERT_EQ(depth(), 3);
    EXPECT_EQ(top()->property("who").toString(), u"cashier"_s);

    // popToRoot goes back to the initial item, depth 1.
    AppNavigator::instance().popToRoot();
    EXPECT_EQ(depth(), 1);
}

TEST_F(Navigation, QmlSwitchesTheHomeShellsTab) {
    state::ProviderContainer container;
    // goHomeTab writes homeTabProvider through the view container, so a container is set first and
    // cleared afterwards; the Account tab gives 3, both as the call's result and in the provider.
    state::setViewContainer(&container);
    QQmlExpression go(qmlContext(stack.get()), stack.get(), u"AppNavigator.goHomeTab(AppNavigator.Account)"_s);
    EXPECT_EQ(go.evaluate().toInt(), 3);
    EXPECT_EQ(container.read(homeTabProvider), 3);
    state::setViewContainer(nullptr);
}

} // namespace
