// hotspotpages [--spec design.json] [--all] [--preview] [--countdown] <folder>
//
// Writes the six hotspot pages of a design into <folder>: the design of the JSON file (the
// stored form), else the default design. With --all, every built-in design with the file's other
// fields, each into <folder>/<design id>/. With --preview the pages go through the preview
// helpers (the MD5 script dropped, the router's tags resolved to samples); --countdown turns the
// status page's countdown on, which the stored form never holds.

#include "features/hotspot_page/hotspot_files.h"
#include "features/hotspot_page/hotspot_preview.h"
#include "features/hotspot_page/hotspot_templates.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

using namespace Qt::StringLiterals;
using namespace tavix::hotspot_page;

namespace {

bool writePages(const HotspotPageSpec &spec, const QString &folder, bool preview) {
    if (!QDir().mkpath(folder)) {
        QTextStream(stderr) << "cannot make " << folder << "\n";
        return false;
    }
    for (const auto &[name, text] : buildHotspotFiles(spec)) {
        QFile file(QDir(folder).filePath(name));
        const QByteArray bytes = (preview ? simulateRouterTags(stripChapScript(text)) : text).toUtf8();
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
            QTextStream(stderr) << "cannot write " << file.fileName() << "\n";
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Writes the hotspot pages of a design into a folder."_s);
    parser.addHelpOption();
    const QCommandLineOption specOption(u"spec"_s, u"The design as stored (JSON)."_s, u"file"_s);
    const QCommandLineOption allOption(u"all"_s, u"Every built-in design, each into a folder of its id."_s);
    const QCommandLineOption previewOption(u"preview"_s, u"Resolve the router's tags as the preview does."_s);
    const QCommandLineOption countdownOption(u"countdown"_s, u"Show the countdown on the status page."_s);
    parser.addOptions({specOption, allOption, previewOption, countdownOption});
    parser.addPositionalArgument(u"folder"_s, u"Where the pages go."_s);
    parser.process(app);
    if (parser.positionalArguments().size() != 1) {
        parser.showHelp(2);
    }
    const QString folder = parser.positionalArguments().first();

    HotspotPageSpec spec;
    if (parser.isSet(specOption)) {
        QFile file(parser.value(specOption));
        if (!file.open(QIODevice::ReadOnly)) {
            QTextStream(stderr) << "cannot read " << file.fileName() << "\n";
            return 1;
        }
        const std::optional<HotspotPageSpec> read =
            HotspotPageSpec::tryParse(QString::fromUtf8(file.readAll()));
        if (!read) {
            QTextStream(stderr) << file.fileName() << " is not a design\n";
            return 1;
        }
        spec = *read;
    }
    spec = spec.copyWith({.showCountdown = parser.isSet(countdownOption)});

    const bool preview = parser.isSet(previewOption);
    if (!parser.isSet(allOption)) {
        return writePages(spec, folder, preview) ? 0 : 1;
    }
    for (const HotspotTemplateInfo &info : hotspotTemplates()) {
        if (!writePages(spec.copyWith({.templateId = info.id}), QDir(folder).filePath(info.id), preview)) {
            return 1;
        }
    }
    return 0;
}
