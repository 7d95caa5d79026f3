// gallery: renders every UI-kit control and the application's information screens in the light
// and the dark theme and writes one PNG per page and brightness.
//
//   gallery <output folder> [--size WxH] [--only NAME]
//
// Under `xvfb-run` it draws with OpenGL, as a user sees it; offscreen it uses the software
// renderer (layout and text only).

#include "ui/theme/app_style.h"
#include "core/utils/tasks.h"
#include "gallery_pages.h"
#include "ui/theme/theme.h"
#include "ui/theme/theme_mode.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <cstdio>
#include <tavix/qml_imports.h>

namespace {

class MemoryThemeStore : public tavix::theme::ThemeModeStore {
public:
    QCoro::Task<tavix::theme::ThemeMode> load() override { co_return tavix::theme::ThemeMode::System; }
    QCoro::Task<> save(tavix::theme::ThemeMode) override { co_return; }
};

void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    tavix::importQmlModules();
    tavix::theme::useAppStyle(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/data")));

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("size"), QStringLiteral("Window size."), QStringLiteral("WxH"),
                      QStringLiteral("1280x1400")});
    parser.addOption(
        {QStringLiteral("only"), QStringLiteral("Render only this page."), QStringLiteral("name")});
    parser.addPositionalArgument(QStringLiteral("out"), QStringLiteral("Folder for the PNG files"));
    parser.process(application);
    if (parser.positionalArguments().size() != 1) {
        parser.showHelp(2);
    }
    const QDir out(parser.positionalArguments().constFirst());
    QDir().mkpath(out.absolutePath());
    const QStringList size = parser.value(QStringLiteral("size")).split(QLatin1Char('x'));

    auto controller =
        std::make_shared<tavix::theme::ThemeModeController>(std::make_shared<MemoryThemeStore>());
    tavix::theme::Theme::instance().useModeController(controller);

    int failures = 0;
    for (const tavix::gallery::Page &page : tavix::gallery::pages()) {
        if (parser.isSet(QStringLiteral("only")) && parser.value(QStringLiteral("only")) != page.name) {
            continue;
        }
        for (const auto mode : {tavix::theme::ThemeMode::Light, tavix::theme::ThemeMode::Dark}) {
            tavix::spawn(controller->set(mode), QStringLiteral("gallery theme"));
            QQuickView view;
            tavix::prepareQmlEngine(*view.engine());
            view.setResizeMode(QQuickView::SizeRootObjectToView);
            view.resize(page.width > 0 ? page.width : size.value(0).toInt(),
                        page.height > 0 ? page.height : size.value(1).toInt());
            if (page.before) {
                page.before();
            }
            view.setInitialProperties(page.properties);
            view.setSource(page.url);
            if (view.status() != QQuickView::Ready) {
                for (const auto &error : view.errors()) {
                    std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
                }
                ++failures;
                continue;
            }
            view.show();
            settle(page.after ? 1000 : 2000);
            if (page.after) {
                page.after(view.rootObject());
                settle(1500);
            }
            const QString file = out.filePath(page.name + (mode == tavix::theme::ThemeMode::Dark
                                                               ? QStringLiteral("-dark.png")
                                                               : QStringLiteral("-light.png")));
            const bool saved = view.grabWindow().save(file);
            std::fprintf(stderr, saved ? "wrote %s\n" : "could not write %s\n", qPrintable(file));
            failures += saved ? 0 : 1;
        }
    }
    tavix::gallery::endShellScene();
    return failures == 0 ? 0 : 1;
}
