// qmlshot: loads a QML view of the application and writes what it draws to a PNG.
//
//   qmlshot [--size WxH] [--delay MS] [--property name=value ...] <qml url or file> <out.png>
//
// Under `xvfb-run` it renders with OpenGL (what a user sees); with QT_QPA_PLATFORM=offscreen it
// uses Qt's software renderer, which is enough to check layout and text.

#include "ui/theme/app_style.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QQmlEngine>
#include <QQuickItem>
#include <QDir>
#include <QQuickView>
#include <QTimer>

#include <cstdio>

#include <tavix/qml_imports.h>

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    tavix::importQmlModules();
    // The data folder of the program built beside this tool: build/bin/data.
    tavix::theme::useAppStyle(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/data")));

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("size"), QStringLiteral("Window size."), QStringLiteral("WxH"),
                      QStringLiteral("1280x720")});
    parser.addOption({QStringLiteral("delay"), QStringLiteral("Wait before grabbing."), QStringLiteral("ms"),
                      QStringLiteral("500")});
    parser.addOption({QStringLiteral("property"), QStringLiteral("Set a root property."),
                      QStringLiteral("name=value")});
    parser.addPositionalArgument(QStringLiteral("qml"), QStringLiteral("qrc:/... URL or .qml file"));
    parser.addPositionalArgument(QStringLiteral("out"), QStringLiteral("PNG file to write"));
    parser.process(application);
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2) {
        parser.showHelp(2);
    }

    const QStringList size = parser.value(QStringLiteral("size")).split(QLatin1Char('x'));
    QQuickView view;
    tavix::prepareQmlEngine(*view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(size.value(0).toInt(), size.value(1).toInt());
    const QString source = positional.at(0);
    const QUrl url = source.startsWith(QStringLiteral("qrc:")) ? QUrl(source)
                                                                : QUrl::fromLocalFile(QFileInfo(source).absoluteFilePath());
    view.setSource(url);
    if (view.status() != QQuickView::Ready) {
        for (const auto &error : view.errors()) {
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        }
        return 1;
    }
    for (const QString &assignment : parser.values(QStringLiteral("property"))) {
        const qsizetype eq = assignment.indexOf(QLatin1Char('='));
        view.rootObject()->setProperty(assignment.left(eq).toUtf8().constData(), assignment.mid(eq + 1));
    }
    view.show();
    const QString out = positional.at(1);
    QTimer::singleShot(parser.value(QStringLiteral("delay")).toInt(), &view, [&view, out] {
        const bool saved = view.grabWindow().save(out);
        std::fprintf(stderr, saved ? "wrote %s\n" : "could not write %s\n", qPrintable(out));
        QCoreApplication::exit(saved ? 0 : 1);
    });
    return QApplication::exec();
}
