// The studio tab on screen with its extras open: the safe-area slider of the layout step moved
// through its range one step at a time, on a 6 × 17 and an 8 × 24 sheet (102 and 192 cards in
// the page preview, the header's card carousel in view). Each step is timed from the value
// change to the next frame on screen (frameSwapped); the median and 95th percentile are
// reported as counters.
//
// Run under Xvfb so that Qt Quick renders with OpenGL, as the application does:
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/bench-bin/bench_studio_screen

#include "ui/theme/app_style.h"
#include "core/cloud/account.h"
#include "core/db/app_database.h"
#include "core/media/media_store.h"
#include "core/routers/active_router.h"
#include "core/state/view_container.h"
#include "features/print_studio/print_studio_controller.h"
#include "support/wait.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <tavix/qml_imports.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace tavix;
using namespace tavix::studio;
using namespace Qt::StringLiterals;

namespace {

QQuickItem *findItem(QQuickItem *item, const QString &name) {
    if (item->objectName() == name) {
        return item;
    }
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findItem(child, name)) {
            return found;
        }
    }
    return nullptr;
}

// The studio tab in a window of its own over a fresh database, signed in.
class StudioOnScreen {
public:
    StudioOnScreen() {
        m_app = test::waitFor(db::AppDatabase::openAt(m_dir.filePath(u"tavix.db"_s)));
        m_container.overrideWithValue(db::dbProvider, m_app->db());
        m_container.overrideWithValue(media::mediaStoreProvider, media::MediaStore::create(m_dir.filePath(u"data"_s)));
        m_container.overrideWithValue(cloud::guestUpgradePromptProvider, std::function<void()>([] {}));
        m_container.setState(cloud::myProfileProvider, std::optional<cloud::AccountProfile>(cloud::AccountProfile()));
        test::waitFor(m_container.future(routers::activeRouterIdProvider));
        studio = m_container.read(printStudioProvider);
        test::waitFor(studio->initialized());
        studio->updateParams([](GenerationParams p) {
            p.count = 250;
            p.pushToRouter = false;
            return p;
        });

        importQmlModules();
        theme::useAppStyle(QDir(QStringLiteral(TAVIX_BENCH_BIN_DIR)).filePath(u"data"_s));
        state::setViewContainer(&m_container);
        view = std::make_unique<QQuickView>();
        prepareQmlEngine(*view->engine());
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(1280, 960);
        view->setSource(QUrl(u"qrc:/Tavix/PrintStudio/PrintStudioScreen.qml"_s));
        if (view->status() != QQuickView::Ready || !view->rootObject()) {
            error = view->errors().value(0).toString();
            return;
        }
        view->show();
        QQuickItem *root = view->rootObject();
        test::waitUntil([root] { return findItem(root, u"studioList"_s) != nullptr; });
        root->setProperty("extrasOpen", true);
        QCoreApplication::processEvents();
        QQuickItem *step = findItem(root, u"layoutStep"_s);
        if (!step) {
            error = u"the layout step is not on the screen"_s;
            return;
        }
        step->setProperty("open", true);
        QCoreApplication::processEvents();
        QQuickItem *slider = findItem(step, u"safeAreaSlider"_s);
        if (!slider || !slider->parentItem()) {
            error = u"no safe-area slider"_s;
            return;
        }
        // The advanced panel holding the slider.
        for (QQuickItem *p = slider->parentItem(); p; p = p->parentItem()) {
            if (p->objectName().isEmpty() && p->property("title").toString() == u"إعدادات متقدمة (للمختصين)"_s) {
                p->setProperty("open", true);
                break;
            }
        }
        m_slider = findItem(slider, u"slider"_s);
        // The page preview in view under the pinned header.
        QQuickItem *list = findItem(root, u"studioList"_s);
        QQuickItem *page = findItem(step, u"stepPagePreview"_s);
        QCoreApplication::processEvents();
        if (list && page) {
            const qreal y = page->mapToItem(list->property("contentItem").value<QQuickItem *>(), QPointF()).y();
            list->setProperty("contentY", std::max<qreal>(0, y - 40));
        }
        if (!m_slider) {
            error = u"no slider inside the safe-area control"_s;
        }
        settle();
    }
    ~StudioOnScreen() {
        view.reset();
        state::setViewContainer(nullptr);
    }

    void settle() {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 500) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }

    // Moves the slider to `value` as a drag does and waits for the frame that shows it.
    double stepTo(double value) {
        QEventLoop loop;
        QElapsedTimer timer;
        const auto swapped = QObject::connect(view.get(), &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit,
                                              Qt::QueuedConnection);
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        timer.start();
        m_slider->setProperty("value", value);
        QMetaObject::invokeMethod(m_slider, "moved");
        loop.exec();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        QObject::disconnect(swapped);
        return ms;
    }

    std::shared_ptr<PrintStudioController> studio;
    std::unique_ptr<QQuickView> view;
    QString error;

private:
    QTemporaryDir m_dir;
    std::shared_ptr<db::AppDatabase> m_app;
    state::ProviderContainer m_container;
    QQuickItem *m_slider = nullptr;
};

// Made by the first benchmark and ended before the application object.
std::unique_ptr<StudioOnScreen> onScreen;

StudioOnScreen &screen() {
    if (!onScreen) {
        onScreen = std::make_unique<StudioOnScreen>();
    }
    return *onScreen;
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const double rank = p * double(values.size() - 1);
    const std::size_t low = std::size_t(std::floor(rank));
    const std::size_t high = std::min(values.size() - 1, low + 1);
    return values[low] + (values[high] - values[low]) * (rank - double(low));
}

void BM_SafeAreaDrag(benchmark::State &state) {
    StudioOnScreen &s = screen();
    if (!s.error.isEmpty()) {
        state.SkipWithError(s.error.toUtf8().constData());
        return;
    }
    const int columns = int(state.range(0));
    const int rows = int(state.range(1));
    s.studio->updateLayout([columns, rows](layout::PageLayoutSpec l) { return l.withGrid(columns, rows); });
    s.settle();
    std::vector<double> frames;
    int step = 0;
    for (auto _ : state) {
        // 0 to 6 pt in steps of 0.5 and back again.
        const int phase = step % 24;
        const double value = 0.5 * (phase <= 12 ? phase : 24 - phase);
        ++step;
        const double ms = s.stepTo(value);
        frames.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    if (!frames.empty()) {
        state.counters["median_ms"] = percentile(frames, 0.5);
        state.counters["p95_ms"] = percentile(frames, 0.95);
        state.counters["cards_on_page"] = double(columns * rows);
    }
}

BENCHMARK(BM_SafeAreaDrag)
    ->Args({6, 17})
    ->Args({8, 24})
    ->Iterations(48)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    app.setLayoutDirection(Qt::RightToLeft);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    onScreen.reset();
    return 0;
}
