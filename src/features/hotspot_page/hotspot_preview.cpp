#include "features/hotspot_page/hotspot_preview.h"

#include "core/utils/app_exception.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace tavix::hotspot_page {

namespace {

// Owner-only (QTemporaryDir makes it 0700), so nobody else can put a file or link at the
// preview's fixed name; removed when the program ends.
QString previewFolder() {
    static QTemporaryDir folder(QDir::tempPath() + u"/tavix-preview-XXXXXX"_s);
    if (!folder.isValid()) {
        throw AppException(u"تعذّر إنشاء مجلد المعاينة: "_s + folder.errorString());
    }
    return folder.path();
}

// Runs off the UI thread; the failure comes back as text (QtConcurrent would wrap a thrown one).
struct Written {
    QUrl url;
    QString error;
};
Written writePreview(const QString &folder, const QByteArray &bytes) {
    const QString path = QDir(folder).filePath(u"tavix-hotspot-preview.html"_s);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        return {{}, u"تعذّر حفظ ملف المعاينة: "_s + file.errorString()};
    }
    return {QUrl::fromLocalFile(path), {}};
}

} // namespace

QString stripChapScript(const QString &html) {
    static const QRegularExpression md5Script(u"<script[^>]*src=\"/md5\\.js\"[^>]*>\\s*</script>\\n?"_s,
                                              QRegularExpression::CaseInsensitiveOption);
    return QString(html).remove(md5Script);
}

QString simulateRouterTags(const QString &html) {
    static const QRegularExpression timeLeftBlock(
        u"\\$\\(if session-time-left\\)([\\s\\S]*?)\\$\\(endif\\)"_s);
    static const QRegularExpression otherBlock(u"\\$\\(if [^)]*\\)[\\s\\S]*?\\$\\(endif\\)"_s);
    static const QRegularExpression variable(u"\\$\\([a-z-]+\\)"_s);
    QString page = html;
    page.replace(timeLeftBlock, u"\\1"_s);
    page.remove(otherBlock);
    page.replace(u"$(username)"_s, u"ABC123"_s)
        .replace(u"$(uptime)"_s, u"1h20m"_s)
        .replace(u"$(session-time-left)"_s, u"2h40m"_s)
        .replace(u"$(bytes-in-nice)"_s, u"120 MiB"_s)
        .replace(u"$(bytes-out-nice)"_s, u"15 MiB"_s);
    page.replace(variable, u"#"_s);
    return page;
}

QCoro::Task<QUrl> writePreviewFile(QString html) {
    const QString folder = previewFolder();
    const QByteArray bytes = html.toUtf8();
    auto writing = QtConcurrent::run([folder, bytes] { return writePreview(folder, bytes); });
    const Written written = co_await std::move(writing);
    if (!written.error.isEmpty()) {
        throw AppException(written.error);
    }
    co_return written.url;
}

} // namespace tavix::hotspot_page
