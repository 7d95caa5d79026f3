#include "engines/support/engine_test_support.h"

#include "engines/pdf/data_directory.h"
#include "support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>

using namespace Qt::StringLiterals;

namespace tavix::test {

namespace {

QByteArray readAll(const QString &path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

} // namespace

void usePackagedDataDirectory() { pdf::setDataDirectory(binDir() + u"/data"_s); }

pdf::PdfAssets packagedAssets() {
    pdf::PdfAssets assets;
    assets.regularFont = readAll(binDir() + u"/data/assets/fonts/app-regular.ttf"_s);
    assets.boldFont = readAll(binDir() + u"/data/assets/fonts/app-bold.ttf"_s);
    return assets;
}

QString runTool(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    const bool finished = process.waitForFinished(60'000);
    EXPECT_TRUE(finished) << program.toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": "
                                     << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

PdfFile::PdfFile(const QByteArray &pdf) {
    static std::atomic<int> counter{0};
    m_path = scratchDir() + u"/rendered-%1.pdf"_s.arg(++counter);
    QFile file(m_path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pdf);
}

QString PdfFile::info() const { return runTool(u"pdfinfo"_s, {m_path}); }
QString PdfFile::fonts() const { return runTool(u"pdffonts"_s, {m_path}); }

QString PdfFile::text(int page) const {
    return readableText(runTool(u"pdftotext"_s, {u"-f"_s, QString::number(page), u"-l"_s, QString::number(page),
                                                 u"-enc"_s, u"UTF-8"_s, m_path, u"-"_s}));
}

QImage PdfFile::render(int page, int dpi) const {
    const QString base = m_path + u"-p%1-%2"_s.arg(page).arg(dpi);
    runTool(u"pdftoppm"_s, {u"-f"_s, QString::number(page), u"-l"_s, QString::number(page), u"-r"_s,
                            QString::number(dpi), u"-png"_s, u"-singlefile"_s, m_path, base});
    return QImage(base + u".png"_s);
}

QStringList PdfFile::qrCodes(int page, int dpi) const {
    const QString base = m_path + u"-p%1-%2"_s.arg(page).arg(dpi);
    render(page, dpi);
    QProcess process;
    process.start(u"zbarimg"_s, {u"--quiet"_s, u"--xml"_s, u"-Sdisable"_s, u"-Sqrcode.enable"_s, base + u".png"_s});
    EXPECT_TRUE(process.waitForFinished(60'000));
    // Codes may hold line feeds, so they are read from the XML form, one <data> element each.
    const QString xml = QString::fromUtf8(process.readAllStandardOutput());
    QStringList codes;
    static const QRegularExpression data(u"<data><!\\[CDATA\\[(.*?)\\]\\]></data>"_s,
                                         QRegularExpression::DotMatchesEverythingOption);
    for (auto it = data.globalMatch(xml); it.hasNext();) {
        codes.append(it.next().captured(1));
    }
    return codes;
}

QString readableText(const QString &extracted) {
    QString text = extracted.normalized(QString::NormalizationForm_KC);
    text.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
    });
    return text;
}

std::vector<pid_t> childProcesses() {
    std::vector<pid_t> children;
    const QDir tasks(u"/proc/self/task"_s);
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(task + u"/children"_s));
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        for (const QByteArray &pid : file.readAll().split(' ')) {
            if (!pid.trimmed().isEmpty()) {
                children.push_back(pid_t(pid.trimmed().toInt()));
            }
        }
    }
    return children;
}

} // namespace tavix::test
