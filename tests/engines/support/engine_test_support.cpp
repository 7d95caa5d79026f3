/*
 * Helpers for engine tests. They point the PDF engine at the data folder under binDir, load the
 * packaged fonts, and run command-line tools with a 60-second wait, turning a failed run into a
 * test failure. PdfFile writes PDF bytes to a numbered file in the scratch folder, and each query
 * on it runs pdfinfo, pdffonts, pdftotext, pdftoppm or zbarimg on that path. qrText and qrTexts
 * read the PNG files that render leaves behind or that they cut from its image. Text from the
 * tools goes through readableText so tests can compare it with plain strings. childProcesses reads
 * the kernel's child lists for this process from /proc.
 */
#include "engines/support/engine_test_support.h"

#include "engines/pdf/data_directory.h"
#include "support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTransform>

#include <gtest/gtest.h>

#include <atomic>

using namespace Qt::StringLiterals;

namespace tavix::test {

namespace {

// A file that cannot be opened records a non-fatal test failure that names the path, and reading
// the unopened file then gives an empty array.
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
    assets.latinRegularFont = readAll(binDir() + u"/data/assets/fonts/app-latin-regular.ttf"_s);
    assets.latinBoldFont = readAll(binDir() + u"/data/assets/fonts/app-latin-bold.ttf"_s);
    return assets;
}

// EXPECT_* failures do not stop the test, so after a timeout or an error exit this still returns
// whatever standard output was captured, which may be empty.
QString runTool(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    const bool finished = process.waitForFinished(60'000);
    EXPECT_TRUE(finished) << program.toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << program.toStdString();
    // On a non-zero exit the tool's standard error is appended to the failure message.
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": "
                                     << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

PdfFile::PdfFile(const QByteArray &pdf) {
    // The atomic counter gives each PdfFile in the process its own file name, even across threads.
    // Because of the pre-increment the first file is rendered-1.pdf.
    static std::atomic<int> counter{0};
    m_path = scratchDir() + u"/rendered-%1.pdf"_s.arg(++counter);
    QFile file(m_path);
    // The QFile closes when the constructor returns, so the whole PDF is on disk before any tool
    // reads it.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pdf);
}

QString PdfFile::info() const { return runTool(u"pdfinfo"_s, {m_path}); }
QString PdfFile::fonts() const { return runTool(u"pdffonts"_s, {m_path}); }

QString PdfFile::text(int page) const {
    // Equal -f and -l values limit output to that one page, and the trailing "-" sends the text to
    // standard output, where runTool collects it.
    return readableText(runTool(u"pdftotext"_s, {u"-f"_s, QString::number(page), u"-l"_s, QString::number(page),
                                                 u"-enc"_s, u"UTF-8"_s, m_path, u"-"_s}));
}

std::vector<PdfFile::Word> PdfFile::words(int page) const {
    const QString page_ = QString::number(page);
    // -bbox makes pdftotext print HTML with one <word> element per word, each carrying its box in
    // points from the top left.
    const QString html = runTool(u"pdftotext"_s, {u"-f"_s, page_, u"-l"_s, page_, u"-bbox"_s, u"-enc"_s, u"UTF-8"_s,
                                                  m_path, u"-"_s});
    // The pattern needs the four attributes in this order and no markup inside the word. Anything
    // else in the HTML does not match and is skipped.
    static const QRegularExpression word(
        u"<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"_s);
    std::vector<Word> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QRectF box(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                         QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
        QString text = m.captured(5);
        // &amp; is replaced last so that an escaped "&amp;lt;" becomes "&lt;" and not "<".
        text.replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s).replace(u"&quot;"_s, u"\""_s).replace(u"&amp;"_s, u"&"_s);
        words.push_back({readableText(text), box});
    }
    return words;
}

QImage PdfFile::render(int page, int dpi, QRectF area) const {
    // -singlefile makes pdftoppm write exactly base + ".png", with no page-number suffix, which is
    // the name the last line loads. Different page and dpi values get different file names.
    const QString base = m_path + u"-p%1-%2"_s.arg(page).arg(dpi);
    QStringList arguments{u"-f"_s, QString::number(page), u"-l"_s, QString::number(page), u"-r"_s,
                          QString::number(dpi), u"-png"_s, u"-singlefile"_s};
    if (!area.isEmpty()) {
        // Points become pixels at dpi/72 pixels per point. For example, at 144 dpi the area (10,
        // 20, 30×40) becomes x 20, y 40, 60×80 pixels, and toAlignedRect rounds outward to whole
        // pixels.
        const QRect pixels = QTransform::fromScale(dpi / 72.0, dpi / 72.0).mapRect(area).toAlignedRect();
        arguments << u"-x"_s << QString::number(pixels.x()) << u"-y"_s << QString::number(pixels.y()) << u"-W"_s
                  << QString::number(pixels.width()) << u"-H"_s << QString::number(pixels.height());
    }
    runTool(u"pdftoppm"_s, arguments << m_path << base);
    // If pdftoppm failed and wrote no PNG, the returned QImage is null.
    return QImage(base + u".png"_s);
}

QString PdfFile::qrText(int page, int dpi, QRectF area) const {
    // This must match the base name render builds, because zbarimg reads the PNG that render
    // leaves under that name.
    const QString base = m_path + u"-p%1-%2"_s.arg(page).arg(dpi);
    render(page, dpi, area);
    QProcess process;
    // -Sdisable turns every symbology off and -Sqrcode.enable turns QR back on. --raw prints only
    // the payloads.
    process.start(u"zbarimg"_s, {u"--quiet"_s, u"--raw"_s, u"-Sdisable"_s, u"-Sqrcode.enable"_s, base + u".png"_s});
    EXPECT_TRUE(process.waitForFinished(60'000));
    // Each code ends with a line feed. (The XML form would tell codes apart, but it mangles
    // non-Latin text.)
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    // Only the final line feed is removed, so the payloads of two codes would still be separated
    // by a line feed.
    return out.endsWith(u'\n') ? out.chopped(1) : out;
}

QStringList PdfFile::qrTexts(int page, int dpi, const std::vector<QRectF> &areas) const {
    // The page is rendered once. Each area is then cut out as its own PNG, so zbarimg sees one
    // code per file.
    const QImage image = render(page, dpi);
    const QTransform toPixels = QTransform::fromScale(dpi / 72.0, dpi / 72.0);
    QStringList files;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        // Each file is named by its area's index, so a result can be matched to its area through
        // its position in files.
        const QString file = m_path + u"-p%1-area%2.png"_s.arg(page).arg(i);
        EXPECT_TRUE(image.copy(toPixels.mapRect(areas[i]).toAlignedRect()).save(file));
        files.append(file);
    }
    QProcess process;
    // A single zbarimg call reads every file. --xml tags each result with the file it came from.
    process.start(u"zbarimg"_s, QStringList{u"--quiet"_s, u"--xml"_s, u"-Sdisable"_s, u"-Sqrcode.enable"_s} + files);
    EXPECT_TRUE(process.waitForFinished(120'000));
    // <source href='FILE'> ... <data><![CDATA[TEXT]]></data> for each code found.
    QStringList texts(qsizetype(areas.size()));
    const QString xml = QString::fromUtf8(process.readAllStandardOutput());
    static const QRegularExpression source(u"<source href='([^']*)'>(.*?)</source>"_s,
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression data(u"<data><!\\[CDATA\\[(.*?)\\]\\]></data>"_s,
                                         QRegularExpression::DotMatchesEverythingOption);
    // The lazy .*? ends each match at its own </source>. A source whose href is not exactly one of
    // the paths given is skipped, and only the first code found in each source is kept.
    for (auto it = source.globalMatch(xml); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const qsizetype at = files.indexOf(match.captured(1));
        const QRegularExpressionMatch code = data.match(match.captured(2));
        if (at >= 0 && code.hasMatch()) {
            texts[at] = code.captured(1);
        }
    }
    return texts;
}

QString readableText(const QString &extracted) {
    // NFKC turns presentation forms, such as isolated or final letter shapes and ligatures, back
    // into their base letters.
    QString text = extracted.normalized(QString::NormalizationForm_KC);
    text.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        // These are the left-to-right and right-to-left marks, the embedding and override controls
        // U+202A–U+202E, and the isolate controls U+2066–U+2069.
        return u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
    });
    return text;
}

std::vector<pid_t> childProcesses() {
    std::vector<pid_t> children;
    // This is Linux-only. Each thread's children file lists the processes that thread started, so
    // every thread is scanned. A thread whose file cannot be opened, for example one that has just
    // ended, is skipped.
    const QDir tasks(u"/proc/self/task"_s);
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(task + u"/children"_s));
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        // The file holds space-separated pids with a trailing space, so empty pieces are dropped
        // before conversion.
        for (const QByteArray &pid : file.readAll().split(' ')) {
            if (!pid.trimmed().isEmpty()) {
                children.push_back(pid_t(pid.trimmed().toInt()));
            }
        }
    }
    return children;
}

} // namespace tavix::test
