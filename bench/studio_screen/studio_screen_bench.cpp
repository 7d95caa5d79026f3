// The studio tab on screen with its extras open, on a 6 × 17 and an 8 × 24 sheet (102 and 192
// cards in the layout step's page preview, the header's carousel and the free designer in view):
// the safe-area slider of the layout step, the corner radius and card padding sliders and a
// colour of the design step, each moved one step at a time as a drag moves them. A step is timed
// from the value's change to the frame that shows it: the window renders on the UI thread (the
// basic render loop), and the step ends at the first frame swapped after the studio has taken
// the value. A step that no frame shows within five seconds fails the benchmark.
//
// The peer, in the same run and window size: as many bare Text items as the page has cards, each
// given a new line of text once per step, to the frame that shows them.
//
// Run under Xvfb so that Qt Quick renders with OpenGL, as the application does:
//   xvfb-run -a -s "-screen 0 1600x1000x24" build-release/bench-bin/bench_studio_screen

#include "core/cloud/account.h"
#include "core/db/app_database.h"
#include "core/media/media_store.h"
#include "core/routers/active_router.h"
#include "features/print_studio/print_studio_controller.h"
#include "support/bench_figures.h"
#include "support/screen_window.h"
#include "support/wait.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>
#include <optional>
#include <tavix/qml_imports.h>

using namespace tavix;
using namespace tavix::studio;
using namespace Qt::StringLiterals;

namespace {

constexpr int kNoFrameMs = 5000;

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

// Runs `change`, then waits until `applied` has been seen and a frame swapped after it. The time
// from the change to that frame, or none when no frame came.
template <typename Change>
std::optional<double> timeToFrame(QQuickWindow *window, bool &applied, Change change) {
    QEventLoop loop;
    bool shown = false;
    applied = false;
    const auto swapped = QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        if (applied) {
            shown = true;
            loop.quit();
        }
    });
    QTimer::singleShot(kNoFrameMs, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    change();
    window->requestUpdate();
    if (!shown) {
        loop.exec();
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    QObject::disconnect(swapped);
    return shown ? std::optional<double>(ms) : std::nullopt;
}

using bench::settle;

// The studio tab in a window of its own over a fresh database, signed in.
class StudioOnScreen {
public:
    StudioOnScreen() {
        m_app = test::waitFor(db::AppDatabase::openAt(m_dir.filePath(u"tavix.db"_s)));
        m_container.overrideWithValue(db::dbProvider, m_app->db());
        m_container.overrideWithValue(media::mediaStoreProvider,
                                      media::MediaStore::create(m_dir.filePath(u"data"_s)));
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
        QObject::connect(studio.get(), &PrintStudioController::stateChanged, [this] { applied = true; });

        m_window = std::make_unique<bench::ScreenWindow>(m_container, QStringLiteral(TAVIX_BENCH_BIN_DIR),
                                                         u"qrc:/Tavix/PrintStudio/PrintStudioScreen.qml"_s,
                                                         QSize(1280, 960));
        if (!m_window->error.isEmpty()) {
            error = m_window->error;
            return;
        }
        view = m_window->view.get();
        QQuickItem *root = view->rootObject();
        test::waitUntil([root] { return findItem(root, u"studioList"_s) != nullptr; });
        root->setProperty("extrasOpen", true);
        QCoreApplication::processEvents();
        m_layoutStep = findItem(root, u"layoutStep"_s);
        m_designStep = findItem(root, u"designStep"_s);
        if (!m_layoutStep || !m_designStep) {
            error = u"the layout or the design step is not on the screen"_s;
            return;
        }
        m_layoutStep->setProperty("open", true);
        m_designStep->setProperty("open", true);
        QCoreApplication::processEvents();
        QQuickItem *safeArea = findItem(m_layoutStep, u"safeAreaSlider"_s);
        // The advanced panel holding the safe-area slider.
        for (QQuickItem *p = safeArea ? safeArea->parentItem() : nullptr; p; p = p->parentItem()) {
            if (p->objectName().isEmpty() && p->property("title").toString() == u"إعدادات متقدمة (للمختصين)"_s) {
                p->setProperty("open", true);
                break;
            }
        }
        settle();
    }

    // The inner slider of a labelled slider of either step.
    QQuickItem *slider(const QString &name) {
        QQuickItem *labeled = findItem(m_layoutStep, name);
        labeled = labeled ? labeled : findItem(m_designStep, name);
        return labeled ? findItem(labeled, u"slider"_s) : nullptr;
    }
    QQuickItem *colorRow(const QString &name) { return findItem(m_designStep, name); }

    // Puts the page preview in view under the pinned header.
    void showPagePreview() {
        QQuickItem *root = view->rootObject();
        QQuickItem *list = findItem(root, u"studioList"_s);
        QQuickItem *page = findItem(m_layoutStep, u"stepPagePreview"_s);
        if (list && page) {
            auto *content = list->property("contentItem").value<QQuickItem *>();
            const qreal y = page->mapToItem(content, QPointF()).y();
            list->setProperty("contentY", std::max<qreal>(0, y - 40));
        }
        settle();
    }

    // The slider moved to `value` as a drag moves it.
    std::optional<double> slideTo(QQuickItem *slider, double value) {
        return timeToFrame(view, applied, [&] {
            slider->setProperty("value", value);
            QMetaObject::invokeMethod(slider, "moved");
        });
    }
    // A swatch of the colour row tapped.
    std::optional<double> pickColor(QQuickItem *row, double argb) {
        return timeToFrame(view, applied,
                           [&] { QMetaObject::invokeMethod(row, "changed", Q_ARG(double, argb)); });
    }

    std::shared_ptr<PrintStudioController> studio;
    QQuickView *view = nullptr;
    QString error;
    bool applied = false;

private:
    QTemporaryDir m_dir;
    std::shared_ptr<db::AppDatabase> m_app;
    state::ProviderContainer m_container;
    std::unique_ptr<bench::ScreenWindow> m_window;
    QQuickItem *m_layoutStep = nullptr;
    QQuickItem *m_designStep = nullptr;
};

// The peer: `count` bare Text items in a grid, each given a new line of text per step.
class BareTexts {
public:
    explicit BareTexts(int count) {
        view.resize(1280, 960);
        QQmlComponent component(view.engine());
        component.setData("import QtQuick\nGrid { columns: 8; spacing: 4; property int count: 0\n"
                          "  Repeater { model: parent.count; Text { font.pixelSize: 10 } } }",
                          QUrl());
        auto *root = qobject_cast<QQuickItem *>(component.create());
        root->setProperty("count", count);
        view.setContent(QUrl(), &component, root);
        view.show();
        for (QQuickItem *child : root->childItems()) {
            if (child->inherits("QQuickText")) {
                texts.append(child);
            }
        }
        settle();
    }
    std::optional<double> step(int n) {
        bool applied = false;
        return timeToFrame(&view, applied, [&] {
            for (qsizetype i = 0; i < texts.size(); ++i) {
                texts[i]->setProperty("text", u"المستخدم: %1   كلمة السر: %2"_s.arg(48213900 + i).arg(n));
            }
            applied = true;
        });
    }

    QQuickView view;
    QList<QQuickItem *> texts;
};

// Made by the first benchmark and ended before the application object.
std::unique_ptr<StudioOnScreen> onScreen;

StudioOnScreen &screen() {
    if (!onScreen) {
        onScreen = std::make_unique<StudioOnScreen>();
    }
    return *onScreen;
}

std::vector<double> peerSteps(int cards, int steps) {
    BareTexts peer(cards);
    std::vector<double> ms;
    for (int i = 0; i < steps; ++i) {
        if (const std::optional<double> t = peer.step(i)) {
            ms.push_back(*t);
        }
    }
    return ms;
}

// One control stepped through its values on a sheet of columns × rows, from where `start` puts
// it; step i (from 1) always moves it.
template <typename Start, typename Step> void runSteps(benchmark::State &state, Start start, Step step) {
    StudioOnScreen &s = screen();
    if (!s.error.isEmpty()) {
        state.SkipWithError(s.error.toUtf8().constData());
        return;
    }
    const int columns = int(state.range(0));
    const int rows = int(state.range(1));
    s.studio->updateLayout([columns, rows](layout::PageLayoutSpec l) { return l.withGrid(columns, rows); });
    start(*s.studio);
    s.showPagePreview();
    std::vector<double> frames;
    int i = 0;
    for (auto _ : state) {
        const std::optional<double> ms = step(s, ++i);
        if (!ms) {
            state.SkipWithError("a step showed no frame within five seconds");
            return;
        }
        frames.push_back(*ms);
        state.SetIterationTime(*ms / 1000);
    }
    bench::reportSteps(state, frames, peerSteps(columns * rows, int(frames.size())));
    state.counters["cards_on_page"] = double(columns * rows);
}

// Step i of a drag from `from` to `to` in `count` steps and back again, for ever.
double backAndForth(int i, int count, double from, double to) {
    const int phase = i % (2 * count);
    const int k = phase <= count ? phase : 2 * count - phase;
    return from + (to - from) * k / count;
}

void startStyle(PrintStudioController &studio, double templates::CardStyle::*field, double value) {
    studio.updateSettings([field, value](templates::CardSheetSettings s) {
        s.style.*field = value;
        return s;
    });
}

void BM_SafeAreaStep(benchmark::State &state) {
    runSteps(
        state,
        [](PrintStudioController &studio) {
            studio.updateLayout([](layout::PageLayoutSpec l) { return l.copyWith({.safeAreaPt = 0}); });
        },
        [](StudioOnScreen &s, int i) {
            return s.slideTo(s.slider(u"safeAreaSlider"_s), backAndForth(i, 12, 0, 6));
        });
}
void BM_CornerRadiusStep(benchmark::State &state) {
    runSteps(
        state,
        [](PrintStudioController &studio) { startStyle(studio, &templates::CardStyle::cornerRadius, 0); },
        [](StudioOnScreen &s, int i) {
            return s.slideTo(s.slider(u"slider_cornerRadius"_s), backAndForth(i, 14, 0, 14));
        });
}
void BM_PaddingStep(benchmark::State &state) {
    runSteps(
        state, [](PrintStudioController &studio) { startStyle(studio, &templates::CardStyle::paddingPt, 0); },
        [](StudioOnScreen &s, int i) {
            return s.slideTo(s.slider(u"slider_paddingPt"_s), backAndForth(i, 12, 0, 6));
        });
}
void BM_ColourChange(benchmark::State &state) {
    runSteps(
        state,
        [](PrintStudioController &studio) {
            studio.updateSettings([](templates::CardSheetSettings s) {
                s.style.accentColor = 0xFF1B5E20u;
                return s;
            });
        },
        [](StudioOnScreen &s, int i) {
            return s.pickColor(s.colorRow(u"color_accentColor"_s),
                               i % 2 ? double(0xFF0D47A1u) : double(0xFFB71C1Cu));
        });
}

#define STUDIO_STEPS(name, iterations)                                                                       \
    BENCHMARK(name)                                                                                          \
        ->Args({6, 17})                                                                                      \
        ->Args({8, 24})                                                                                      \
        ->Iterations(iterations)                                                                             \
        ->UseManualTime()                                                                                    \
        ->Unit(benchmark::kMillisecond)

STUDIO_STEPS(BM_SafeAreaStep, 48);
STUDIO_STEPS(BM_CornerRadiusStep, 56);
STUDIO_STEPS(BM_PaddingStep, 48);
STUDIO_STEPS(BM_ColourChange, 24);

} // namespace

int main(int argc, char **argv) {
    // Frames rendered on the UI thread: a frame swapped after a change shows it.
    qputenv("QSG_RENDER_LOOP", "basic");
    QApplication app(argc, argv);
    app.setLayoutDirection(Qt::RightToLeft);
    importQmlModules();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    onScreen.reset();
    return 0;
}
