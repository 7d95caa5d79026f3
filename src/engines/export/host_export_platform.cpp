#include "engines/export/host_export_platform.h"

#include "core/utils/app_exception.h"
#include "host/api/printing.h"
#include "host/api/sharing.h"

#include <QFuture>
#include <QPromise>
#include <QStandardPaths>

#include <QCoro/QCoroFuture>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace tavix::exports {

namespace {

// Turns one answer of a plug-in (a callback) into an awaited value. A plug-in that drops the
// callback without calling it answers `unanswered`.
template <typename Reply> class Answer {
public:
    explicit Answer(Reply unanswered) : m_unanswered(std::move(unanswered)) { m_promise.start(); }
    ~Answer() { give(m_unanswered); }
    QFuture<Reply> future() { return m_promise.future(); }
    void give(const Reply &reply) {
        if (!m_given) {
            m_given = true;
            m_promise.addResult(reply);
            m_promise.finish();
        }
    }

private:
    QPromise<Reply> m_promise;
    Reply m_unanswered;
    bool m_given = false;
};

template <typename Reply, typename Call> QCoro::Task<Reply> replyOf(Call call, Reply unanswered) {
    auto answer = std::make_shared<Answer<Reply>>(std::move(unanswered));
    QFuture<Reply> future = answer->future();
    call([answer](const Reply &reply) { answer->give(reply); });
    answer.reset();
    Reply reply = co_await std::move(future);
    co_return reply;
}

void logDetail(const QString &what, const QString &detail) {
    const QByteArray line = (u"ExportPlatform: "_s + what + u": "_s + detail + u'\n').toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

template <typename Plugin> std::shared_ptr<Plugin> plugin(const host::PluginRegistry *plugins, const char *name) {
    return plugins ? plugins->get<Plugin>(QString::fromLatin1(name)) : nullptr;
}

std::optional<QString> folderAt(QStandardPaths::StandardLocation location) {
    const QString folder = QStandardPaths::writableLocation(location);
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    return folder;
}

const QString kNoSharing = u"المشاركة غير متاحة على هذا الجهاز"_s;

} // namespace

HostExportPlatform::HostExportPlatform(const host::PluginRegistry *plugins) : m_plugins(plugins) {}

QCoro::Task<std::optional<QString>> HostExportPlatform::saveFile(QString title, QString suggestedName,
                                                                 QByteArray bytes) {
    auto sharing = plugin<host::Sharing>(m_plugins, host::plugin_names::sharing);
    if (!sharing) {
        throw AppException(u"مربع حفظ الملفات غير متاح على هذا الجهاز"_s);
    }
    const host::SaveReply unanswered{host::SaveReply::Status::failed, {}, u"the save dialog never answered"_s};
    auto start = [sharing, title, suggestedName, bytes](host::Sharing::SaveDone done) {
        sharing->saveFile(title, suggestedName, bytes, std::move(done));
    };
    const host::SaveReply reply = co_await replyOf(start, unanswered);
    switch (reply.status) {
    case host::SaveReply::Status::saved: co_return reply.uri;
    case host::SaveReply::Status::cancelled: co_return std::nullopt;
    case host::SaveReply::Status::failed: break;
    }
    logDetail(u"save"_s, reply.error);
    throw AppException(u"تعذّر حفظ الملف في المكان المختار"_s);
}

QCoro::Task<ShareOutcome> HostExportPlatform::sharePdf(QByteArray bytes, QString fileName, QString subject) {
    std::vector<SharedFile> files{SharedFile{bytes, fileName, u"application/pdf"_s}};
    const ShareOutcome outcome = co_await shareFiles(std::move(files), subject, subject);
    co_return outcome;
}

QCoro::Task<ShareOutcome> HostExportPlatform::shareFiles(std::vector<SharedFile> files, QString title,
                                                         QString subject) {
    auto sharing = plugin<host::Sharing>(m_plugins, host::plugin_names::sharing);
    if (!sharing) {
        throw AppException(kNoSharing);
    }
    std::vector<host::ShareFile> handed;
    for (const SharedFile &file : files) {
        handed.push_back(host::ShareFile{file.bytes, file.fileName, file.mimeType});
    }
    const host::ShareReply unanswered{host::ShareReply::Status::failed, u"the desktop never answered"_s, {}};
    auto start = [sharing, handed, title, subject](host::Sharing::ShareDone done) {
        sharing->shareFiles(handed, title, subject, std::move(done));
    };
    const host::ShareReply reply = co_await replyOf(start, unanswered);
    switch (reply.status) {
    case host::ShareReply::Status::shared:
        co_return ShareOutcome{ShareOutcome::Status::shared, {}};
    case host::ShareReply::Status::dismissed:
        co_return ShareOutcome{ShareOutcome::Status::dismissed, {}};
    case host::ShareReply::Status::savedToFolder:
        co_return ShareOutcome{ShareOutcome::Status::savedToFolder, reply.folder};
    case host::ShareReply::Status::failed: break;
    }
    logDetail(u"share"_s, reply.error);
    throw AppException(u"تعذّرت مشاركة الملف: لم يفتح سطح المكتب أي تطبيق"_s);
}

QCoro::Task<bool> HostExportPlatform::printPdf(QString documentName, PrintFormat initial,
                                               std::function<QByteArray(QSizeF)> layout) {
    auto printing = plugin<host::Printing>(m_plugins, host::plugin_names::printing);
    if (!printing) {
        throw AppException(u"الطباعة غير متاحة على هذا الجهاز"_s);
    }
    const host::PrintPageFormat format{initial.pageSize, initial.margins};
    const host::PrintReply unanswered{host::PrintReply::Status::failed, u"the printer never answered"_s, 0};
    auto start = [printing, documentName, format, layout](host::Printing::Done done) {
        host::Printing::Layout unchanged = [layout](const host::PrintPageFormat &chosen) {
            return layout(chosen.pageSize);
        };
        printing->layoutPdf(documentName, format, unchanged, std::move(done));
    };
    const host::PrintReply reply = co_await replyOf(start, unanswered);
    switch (reply.status) {
    case host::PrintReply::Status::printed: co_return true;
    case host::PrintReply::Status::cancelled: co_return false;
    case host::PrintReply::Status::failed: break;
    }
    logDetail(u"print"_s, reply.error);
    throw AppException(u"تعذّرت الطباعة: لم تصل الصفحات إلى الطابعة"_s);
}

std::optional<QString> HostExportPlatform::downloadsDir() {
    return folderAt(QStandardPaths::DownloadLocation);
}

std::optional<QString> HostExportPlatform::documentsDir() {
    return folderAt(QStandardPaths::DocumentsLocation);
}

} // namespace tavix::exports
