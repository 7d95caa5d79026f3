// The layout step, the free designer and the full-screen page built offscreen over the studio:
// what each shows as the design changes, without a QML warning on the way.

#include "core/media/media_store.h"
#include "core/routers/active_router.h"
#include "features/print_studio/free_designer_view.h"
#include "features/print_studio/layout_step_view.h"
#include "features/print_studio/print_studio_controller.h"
#include "support/container_fixture.h"
#include "support/screen_view.h"

#include <QFile>
#include <QQuickItem>

using namespace tavix;
using namespace tavix::studio;
using namespace Qt::StringLiterals;

namespace {

QStringList *qmlWarnings = nullptr;

void noteWarning(QtMsgType, const QMessageLogContext &, const QString &message) {
    if (qmlWarnings && (message.contains(u"qrc:/"_s) || message.contains(u".qml"_s))) {
        qmlWarnings->append(message);
    }
}

// The two parts side by side with what they ask of the studio screen.
const char *hostQml = R"(
import QtQuick
import Tavix.PrintStudio
Item {
    id: host
    width: 800
    height: 2400
    property bool shown: true
    property int pagePreviews: 0
    readonly property alias ctl: v
    function openPagePreview() { pagePreviews += 1 }
    PrintStudioView { id: v }
    Column {
        width: parent.width
        FreeDesignerSection { objectName: "designer"; width: parent.width; studio: host; open: true }
        LayoutStep { objectName: "layout"; width: parent.width; studio: host; open: true }
        FullPagePreview { objectName: "fullPage"; width: parent.width; height: 900; ctl: v }
    }
}
)";

class StudioExtrasViewTest : public test::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        account->signInAsOperator();
        container->overrideWithValue(media::mediaStoreProvider,
                                     media::MediaStore::create(test::scratchDir() + u"/data"_s));
        future(routers::activeRouterIdProvider);
        studio = read(printStudioProvider);
        test::waitFor(studio->initialized());
        // Few cards to a page: every page preview draws each of its cards.
        studio->updateLayout([](layout::PageLayoutSpec l) { return l.withGrid(3, 4); });
        screen = std::make_unique<test::ScreenView>(*container);
        qmlWarnings = &warnings;
        previous = qInstallMessageHandler(noteWarning);
        QFile file(test::scratchDir() + u"/Host.qml"_s);
        file.open(QIODevice::WriteOnly);
        file.write(hostQml);
        file.close();
        screen->load(QUrl::fromLocalFile(file.fileName()).toString().toUtf8().constData());
    }
    void TearDown() override {
        qInstallMessageHandler(previous);
        qmlWarnings = nullptr;
        screen.reset();
        ContainerTest::TearDown();
    }
    bool shows(const char *name) { return screen->shows(name); }
    QString text(const char *holder) {
        QQuickItem *item = screen->find(holder);
        return item ? item->childItems().value(0)->property("text").toString() : QString();
    }

    std::shared_ptr<PrintStudioController> studio;
    std::unique_ptr<test::ScreenView> screen;
    QStringList warnings;
    QtMessageHandler previous = nullptr;
};

TEST_F(StudioExtrasViewTest, PillsAndPreviewsFollowTheDesign) {
    EXPECT_TRUE(shows("gridPill"));
    EXPECT_FALSE(shows("tooSmallPill"));
    EXPECT_FALSE(shows("outOfBoundsPill"));
    EXPECT_TRUE(shows("stepPagePreview"));
    EXPECT_TRUE(shows("sizeLine"));

    studio->updateLayout([](layout::PageLayoutSpec l) { return l.withGrid(8, 2); }); // 24 mm wide
    studio->setTweak(templates::CardElement::username, templates::CardElementTweak().copyWith({.dxMm = 25}));
    QCoreApplication::processEvents();
    EXPECT_TRUE(shows("tooSmallPill"));
    EXPECT_EQ(text("tooSmallPill"), LayoutStepView::tooSmallText());
    EXPECT_TRUE(shows("outOfBoundsPill"));

    // A stored layout that does not fit: its message in place of the previews and pills.
    studio->updateLayout([](layout::PageLayoutSpec l) {
        l.marginPt = layout::PageLayoutSpec::kMaxMarginPt;
        l.gapPt = layout::PageLayoutSpec::kMaxGapPt;
        return l;
    });
    QCoreApplication::processEvents();
    EXPECT_TRUE(shows("layoutError"));
    EXPECT_TRUE(shows("designerLayoutError"));
    EXPECT_FALSE(shows("stepPagePreview"));
    EXPECT_FALSE(shows("gridPill"));
    EXPECT_FALSE(shows("sizeLine"));
    EXPECT_FALSE(shows("outOfBoundsPill"));
    EXPECT_FALSE(shows("tooSmallPill"));

    // The full-screen page: its stepping only with two pages or more.
    studio->updateLayout([](layout::PageLayoutSpec l) { return l.withGrid(3, 4); });
    studio->updateParams([](GenerationParams p) {
        p.count = 250;
        return p;
    });
    QCoreApplication::processEvents();
    EXPECT_TRUE(shows("fullPageOn"));
    EXPECT_TRUE(shows("pageStepping"));
    EXPECT_EQ(warnings.join(u"\n"_s).toStdString(), std::string());
}

} // namespace
