/*
 * Turns card batches and table reports into PDF bytes and delivers them by printing, saving or
 * sharing, recording each delivered batch on the cards repository and the audit log. buildForBatch
 * loads a stored batch and its cards and passes them to buildPdf, which loads fonts and images and
 * renders through the PDF engine; print, save, share and autoSavePdf then deliver the bytes and
 * call markPrinted. Files written directly go through writeFileAt on a worker thread. Sequenced
 * names avoid numbers already used in the media store, the platform's Downloads and Documents
 * folders and the folders of earlier recorded saves.
 */
#include "engines/export/export_engine.h"

#include "core/utils/formatters.h"
#include "engines/pdf/pdf_fonts.h"
#include "engines/template/card_sheet_document.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace tavix::exports {

namespace {

const QString kCardsSaveTitle = u"حفظ ملف الكروت"_s;
const QString kScriptsSaveTitle = u"حفظ أوامر المايكروتيك"_s;
// How many of the latest audit records are searched for the folders of earlier saves.
constexpr int kSaveHistory = 1000;

// Letters and digits of ASCII, "_", "-", the Arabic block and whatever `extra` allows stay; every
// other run becomes one "_".
QString replaceRuns(const QString &text, const QString &extra) {
    // A regex class range over U+0600 to U+06FF, so Arabic letters and digits survive.
    static const QString arabic = u"\\x{0600}-\\x{06FF}"_s;
    // Built per call because `extra` differs between callers; the trailing + turns a whole run
    // into one "_", so "My Net!" becomes "My_Net_".
    const QRegularExpression others(u"[^A-Za-z0-9_\\-"_s + extra + arabic + u"]+"_s);
    // Trimming first keeps leading and trailing spaces from becoming underscores.
    QString out = text.trimmed();
    out.replace(others, u"_"_s);
    return out;
}

// Writes the file and flushes it; creates the folder first. Runs off the UI thread.
QString writeFileAt(const QString &path, const QByteArray &bytes) {
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        throw AppException(u"تعذّر إنشاء المجلد: "_s + QFileInfo(path).absolutePath());
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write leaves any earlier file untouched.
    QSaveFile file(path);
    // A short write counts as failure; commit is then skipped and the temporary file is dropped.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw AppException(u"تعذّر حفظ الملف: "_s + path);
    }
    return path;
}

QCoro::Task<QString> writeOffThread(QString path, QByteArray bytes) {
    // Path and bytes are captured by value so the worker thread owns its own copies while the
    // coroutine is suspended.
    auto future = QtConcurrent::run([path, bytes] { return writeFileAt(path, bytes); });
    co_return co_await std::move(future);
}

// The numbers used by "<base>_NNN…" files in `folder`.
std::set<int> sequencesIn(const QString &folder, const QString &base) {
    std::set<int> used;
    // Only plain files are listed; a missing folder gives no names and so an empty set.
    const QStringList names = QDir(folder).entryList(QDir::Files);
    for (const QString &name : names) {
        if (auto n = media::MediaStore::sequenceOf(name, base)) {
            used.insert(*n);
        }
    }
    return used;
}

// A file name handed in by a caller stays inside the folder it is written to.
void checkFileName(const QString &fileName) {
    // Rejects empty names, "." and "..", and any forward or back slash, so QDir::filePath cannot
    // leave the target folder.
    if (fileName.isEmpty() || fileName == u"."_s || fileName == u".."_s || fileName.contains(u'/') ||
        fileName.contains(u'\\')) {
        throw ArgumentError(u"اسم الملف غير صالح: "_s + fileName);
    }
}

// shared is set only for a shared status; savedPath and text only for savedToFolder, where the
// path joins that folder with the first file's name. Any other status gives an empty result.
ShareResult resultOf(const ShareOutcome &outcome, const QString &firstFile, bool several) {
    ShareResult result;
    result.shared = outcome.status == ShareOutcome::Status::shared;
    if (outcome.status == ShareOutcome::Status::savedToFolder) {
        result.savedPath = QDir(outcome.folder).filePath(firstFile);
        result.text = (several ? u"تم حفظ الملفات في "_s : u"تم حفظ الملف في "_s) +
                      QDir::toNativeSeparators(outcome.folder);
    }
    return result;
}

QString uriToPath(const QString &uri) {
    const QUrl url(uri);
    // A file URL becomes a local path; any other URI is returned unchanged.
    if (url.isLocalFile()) {
        return url.toLocalFile();
    }
    return uri;
}

} // namespace

// The message names the channel (print, share, otherwise save) and the reason; the pending record
// is kept so it can be handed to retryRecording.
ExportRecordingException::ExportRecordingException(PendingRecord pending, const QString &reason)
    : AppException((pending.channel == u"print"_s ? u"تمت طباعة الملف"_s
                    : pending.channel == u"share"_s ? u"تمت مشاركة الملف"_s
                                                     : u"تم حفظ الملف"_s)
                   + u" لكن تعذّر تسجيل ذلك على الدفعة: "_s + reason)
    , m_pending(std::move(pending)) {}

ExportEngine::ExportEngine(std::shared_ptr<cards::CardsRepository> cards, std::shared_ptr<media::MediaStore> media,
                           std::shared_ptr<audit::AuditLog> audit, std::shared_ptr<AppClock> clock, bool qrCard,
                           std::shared_ptr<ExportPlatform> platform, pdf::PdfEngine pdfEngine)
    : m_cards(std::move(cards))
    , m_media(std::move(media))
    , m_audit(std::move(audit))
    , m_clock(std::move(clock))
    , m_qrCard(qrCard)
    , m_platform(std::move(platform))
    , m_pdf(std::move(pdfEngine)) {}

QCoro::Task<PdfExportResult> ExportEngine::buildPdf(QString batchId, QList<cards::HotspotCard> cards,
                                                    templates::CardSheetSettings settings, CardTimeMode timeMode,
                                                    QString windowLabel, SheetImages images,
                                                    pdf::PdfProgress onProgress) const {
    // Holding self keeps the engine alive across every suspension below; the other coroutines do
    // the same.
    const auto self = shared_from_this();
    // Rejected before any font or image is loaded.
    if (cards.isEmpty()) {
        throw ArgumentError(u"لا توجد كروت للطباعة"_s);
    }
    // The only progress reported here; later progress comes from the PDF engine.
    if (onProgress) {
        onProgress(0.0, u"تحميل الخطوط"_s);
    }
    const pdf::PdfFontFiles fonts = co_await pdf::PdfFonts::load();

    // Images handed in by the caller win; the media store is read only when none was given and the
    // settings name one.
    std::optional<QByteArray> background = images.background;
    if (!background && settings.hasBackgroundImage) {
        background = co_await m_media->readImage(settings.backgroundImagePath);
    }
    std::optional<QByteArray> logo = images.logo;
    if (!logo && settings.hasLogoImage) {
        logo = co_await m_media->readImage(settings.logoImagePath);
    }
    pdf::PdfAssets assets = fonts.assets();
    if (background) {
        assets.images.insert(u"background"_s, *background);
    }
    if (logo) {
        assets.images.insert(u"logo"_s, *logo);
    }
    // The engine-wide switch overrides the sheet settings: false here disables QR on every sheet
    // it builds.
    if (!m_qrCard) {
        settings.qrCard = false;
    }
    // The flags follow what was actually loaded, so a missing image file turns its flag off and a
    // caller-supplied image turns it on.
    settings.hasBackgroundImage = background.has_value();
    settings.hasLogoImage = logo.has_value();

    std::vector<templates::CardValues> values;
    values.reserve(std::size_t(cards.size()));
    for (const cards::HotspotCard &card : cards) {
        // The print map is copied key by key into the template's own value type.
        const QMap<QString, QString> map = card.toPrintMap(timeMode, windowLabel);
        templates::CardValues one;
        for (auto it = map.begin(); it != map.end(); ++it) {
            one.insert(it.key(), it.value());
        }
        values.push_back(std::move(one));
    }
    const QString title = settings.networkName + u' ' + batchId;
    const QString fileName = fileNameFor(batchId, settings.networkName, cards.size());
    auto sheet = std::make_shared<templates::CardSheetSpec>(batchId, std::move(values), title, settings);
    // The page count is taken from the spec before rendering.
    const int pages = sheet->pageCount();
    QByteArray bytes = co_await m_pdf.render(sheet, assets, onProgress);
    co_return PdfExportResult{std::move(bytes), fileName, pages};
}

QCoro::Task<PdfExportResult> ExportEngine::buildForBatch(QString batchId, pdf::PdfProgress onProgress,
                                                         bool onlyAvailable) const {
    const auto self = shared_from_this();
    const std::optional<cards::CardBatch> batch = co_await m_cards->getBatch(batchId);
    if (!batch) {
        throw StateError(u"الدفعة "_s + batchId + u" غير موجودة"_s);
    }
    QList<cards::HotspotCard> list = co_await m_cards->cardsOfBatch(batchId);
    // Only Generated and Printed cards stay; if none remain, buildPdf rejects the empty list.
    if (onlyAvailable) {
        list.removeIf([](const cards::HotspotCard &card) {
            return card.status != cards::CardStatus::Generated && card.status != cards::CardStatus::Printed;
        });
    }
    const templates::CardSheetSettings settings = templates::CardSheetSettings::fromJsonString(batch->settingsJson);
    // No preloaded images, so buildPdf reads them from the paths in the stored settings.
    const SheetImages none;
    PdfExportResult result =
        co_await buildPdf(batchId, list, settings, batch->timeMode, batch->windowLabel(), none, onProgress);
    co_return result;
}

QCoro::Task<QByteArray> ExportEngine::renderDocument(std::shared_ptr<const pdf::TableReportSpec> report,
                                                     pdf::PdfProgress onProgress) const {
    const auto self = shared_from_this();
    const pdf::PdfFontFiles fonts = co_await pdf::PdfFonts::load();
    const pdf::PdfAssets assets = fonts.assets();
    QByteArray bytes = co_await m_pdf.render(report, assets, onProgress);
    co_return bytes;
}

// For network "My Net", batch "B7" and 50 cards the name is "My_Net_B7_50_" plus the compact date
// and ".pdf"; the batch id is appended as it stands.
QString ExportEngine::fileNameFor(const QString &batchId, const QString &networkName, qint64 count) const {
    QString name = replaceRuns(networkName, QString());
    // A blank or spaces-only name gives "cards" instead of an empty prefix.
    if (networkName.trimmed().isEmpty()) {
        name = u"cards"_s;
    }
    return name + u'_' + batchId + u'_' + QString::number(count) + u'_' + fmtCompactDate(m_clock->now()) +
           u".pdf"_s;
}

// Like fileNameFor's cleaning but dots are kept, repeated underscores collapsed and edge
// underscores stripped: " _Gold..5h__ " becomes "Gold..5h". An empty result gives the fallback.
QString ExportEngine::baseNameFor(const QString &fallback, const QString &name) {
    QString out = replaceRuns(name, u"."_s);
    static const QRegularExpression underscores(u"_+"_s);
    out.replace(underscores, u"_"_s);
    while (out.startsWith(u'_')) {
        out.remove(0, 1);
    }
    while (out.endsWith(u'_')) {
        out.chop(1);
    }
    return out.isEmpty() ? fallback : out;
}

QCoro::Task<QString> ExportEngine::nextSequencedBase(QString batchId, QString profile) const {
    const auto self = shared_from_this();
    // The batch id is the fallback base when the profile cleans to nothing.
    const QString base = baseNameFor(batchId, profile);
    std::set<int> used = co_await m_media->usedSequences(base);
    // Files saved on their own go to Downloads or Documents, and the folders the user chose in the
    // save dialog are in the audit records of those saves: their numbers count too.
    QStringList folders;
    // Either platform folder may be absent or empty; both are skipped then.
    for (const auto &folder : {m_platform->downloadsDir(), m_platform->documentsDir()}) {
        if (folder && !folder->isEmpty()) {
            folders << *folder;
        }
    }
    const QStringList chosen = co_await savedFolders();
    folders << chosen;
    // Removing duplicates keeps a folder from being listed twice.
    folders.removeDuplicates();
    // Directory listings run on a worker thread with folders and base copied in.
    auto scan = QtConcurrent::run([folders, base] {
        std::set<int> found;
        for (const QString &folder : folders) {
            found.merge(sequencesIn(folder, base));
        }
        return found;
    });
    std::set<int> elsewhere = co_await std::move(scan);
    used.merge(elsewhere);
    // The lowest free number from 1 to 999 wins: with {1, 2, 4} used, base "Gold" gives
    // "Gold_003".
    for (int n = 1; n <= 999; ++n) {
        if (!used.contains(n)) {
            co_return base + u'_' + QString::number(n).rightJustified(3, u'0');
        }
    }
    // Only when all 999 numbers are taken does the batch id stand in for the number.
    co_return base + u'_' + batchId;
}

// Only batchPrinted and batchReprinted records with a non-empty path contribute their folder;
// markPrinted writes no path for printing, so printed batches add nothing.
QCoro::Task<QStringList> ExportEngine::savedFolders() const {
    const auto self = shared_from_this();
    std::vector<audit::AuditEvent> events;
    try {
        // Audit records can't be read inside a catch handler's co_await, and a failed read just
        // drops this source.
        events = co_await m_audit->recent(kSaveHistory);
    } catch (const std::exception &) {
        // Without the history the other folders still give a usable suggestion.
        co_return QStringList();
    }
    QStringList folders;
    for (const audit::AuditEvent &event : events) {
        const bool recordedSave =
            event.action == audit::AuditAction::batchPrinted || event.action == audit::AuditAction::batchReprinted;
        const QString path = event.details.value(u"path"_s).toString();
        if (recordedSave && !path.isEmpty()) {
            folders << QFileInfo(path).absolutePath();
        }
    }
    folders.removeDuplicates();
    co_return folders;
}

QCoro::Task<QString> ExportEngine::sequencedFileName(QString batchId, QString profile) const {
    const auto self = shared_from_this();
    const QString base = co_await nextSequencedBase(batchId, profile);
    co_return base + u".pdf"_s;
}

// A free path comes back unchanged; otherwise "-2" to "-99" goes before the suffix, so "cards.pdf"
// becomes "cards-2.pdf", then a millisecond timestamp. The suffix follows the last dot, so
// "a.tar.gz" becomes "a.tar-2.gz".
QString ExportEngine::uniquePath(const QString &path) {
    if (!QFileInfo::exists(path)) {
        return path;
    }
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const QString extension = suffix.isEmpty() ? QString() : u'.' + suffix;
    const QString base = path.left(path.size() - extension.size());
    for (int n = 2; n <= 99; ++n) {
        const QString candidate = base + u'-' + QString::number(n) + extension;
        if (!QFileInfo::exists(candidate)) {
            return candidate;
        }
    }
    return base + u'-' + QString::number(QDateTime::currentMSecsSinceEpoch()) + extension;
}

// A cancelled dialog gives no path; a saved one gives its local path; a dialog that throws leads
// to saving in the media store and returning that path.
QCoro::Task<std::optional<QString>> ExportEngine::pickSave(QString name, QByteArray bytes, QString title) const {
    const auto self = shared_from_this();
    std::optional<QString> uri;
    // The fallback waits until after the try because co_await cannot appear inside a catch
    // handler.
    bool failed = false;
    try {
        uri = co_await m_platform->saveFile(title, name, bytes);
    } catch (const std::exception &) {
        failed = true;
    }
    if (!failed) {
        if (!uri) {
            co_return std::nullopt;
        }
        co_return uriToPath(*uri);
    }
    // No dialog could open or its write failed: keep the file in the media exports.
    const QString saved = co_await m_media->savePdf(name, bytes);
    co_return saved;
}

// Marks the batch printed unless already done, then writes a batchPrinted or batchReprinted audit
// record with channel, pages and any path. Every failure leaves as an ExportRecordingException
// carrying the pending record.
QCoro::Task<> ExportEngine::markPrinted(PendingRecord pending) const {
    const auto self = shared_from_this();
    try {
        if (!pending.batchMarked) {
            co_await m_cards->markBatchPrinted(pending.batchId, m_clock->now(), pending.reprint);
            // Set before the audit write, so if that write fails the thrown record says the batch
            // is already marked and a retry only writes the audit record.
            pending.batchMarked = true;
        }
        QJsonObject details{{u"channel"_s, pending.channel}, {u"pages"_s, pending.pages}};
        if (pending.path) {
            details.insert(u"path"_s, *pending.path);
        }
        const audit::AuditAction action =
            pending.reprint ? audit::AuditAction::batchReprinted : audit::AuditAction::batchPrinted;
        co_await m_audit->record(action, u"batch"_s, pending.batchId, details);
    } catch (const ExportRecordingException &) {
        // Rethrown as it is so a retry's failure is not wrapped twice.
        throw;
    } catch (const AppException &error) {
        throw ExportRecordingException(pending, error.message());
    } catch (const std::exception &error) {
        throw ExportRecordingException(pending, QString::fromUtf8(error.what()));
    }
}

QCoro::Task<> ExportEngine::retryRecording(PendingRecord pending) const {
    const auto self = shared_from_this();
    // Runs markPrinted again from a record taken from an ExportRecordingException.
    co_await markPrinted(std::move(pending));
}

QCoro::Task<bool> ExportEngine::print(PdfExportResult result, QString batchId, Recording recording) const {
    const auto self = shared_from_this();
    // A4 with 20 mm on every side; the finished pages go out as they are, whatever format is chosen.
    const PrintFormat initial{QSizeF(595.2756, 841.8898), QMarginsF(56.6929, 56.6929, 56.6929, 56.6929)};
    const QByteArray bytes = result.bytes;
    // The layout callback ignores the page size the user picks and always returns the finished
    // bytes.
    std::function<QByteArray(QSizeF)> layout = [bytes](QSizeF) { return bytes; };
    const bool printed = co_await m_platform->printPdf(result.fileName, initial, layout);
    // Nothing is recorded when printing was cancelled or failed, or when the caller asked for no
    // record.
    if (printed && recording.record) {
        PendingRecord pending{batchId, u"print"_s, result.pageCount, recording.reprint, std::nullopt};
        co_await markPrinted(pending);
    }
    co_return printed;
}

QCoro::Task<std::optional<QString>> ExportEngine::save(PdfExportResult result, QString batchId,
                                                       QString suggestedName, Recording recording) const {
    const auto self = shared_from_this();
    // A blank suggested name falls back to the file name chosen by buildPdf.
    const QString name = suggestedName.trimmed().isEmpty() ? result.fileName : suggestedName.trimmed();
    const std::optional<QString> path = co_await pickSave(name, result.bytes, kCardsSaveTitle);
    // A cancelled dialog records nothing; a media-store fallback path is recorded like a chosen
    // one.
    if (path && recording.record) {
        PendingRecord pending{batchId, u"save"_s, result.pageCount, recording.reprint, path};
        co_await markPrinted(pending);
    }
    co_return path;
}

QCoro::Task<ShareResult> ExportEngine::share(PdfExportResult result, QString batchId,
                                             Recording recording) const {
    const auto self = shared_from_this();
    const ShareOutcome outcome = co_await m_platform->sharePdf(result.bytes, result.fileName, QString());
    const ShareResult shared = resultOf(outcome, result.fileName, false);
    // Outcomes that were neither shared nor saved to a folder record nothing.
    if (recording.record && (shared.shared || shared.savedPath)) {
        // Handed on, or only saved where its folder was opened: each is recorded as what it was.
        PendingRecord pending{batchId, shared.shared ? u"share"_s : u"save"_s, result.pageCount,
                              recording.reprint, shared.savedPath};
        co_await markPrinted(pending);
    }
    co_return shared;
}

QCoro::Task<std::optional<QString>> ExportEngine::writeInto(QString folder, QString fileName, QByteArray bytes) const {
    const auto self = shared_from_this();
    // Called outside the try, so a bad name throws ArgumentError while write failures only give no
    // path.
    checkFileName(fileName);
    try {
        const QString path = uniquePath(QDir(folder).filePath(fileName));
        QString written = co_await writeOffThread(path, bytes);
        co_return written;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

// Tries Downloads, then Documents, then the media exports folder, and records the first successful
// write as an "autosave" that is never a reprint.
QCoro::Task<std::optional<QString>> ExportEngine::autoSavePdf(PdfExportResult result, QString batchId) const {
    const auto self = shared_from_this();
    std::optional<QString> folder = m_platform->downloadsDir();
    if (!folder || folder->isEmpty()) {
        folder = m_platform->documentsDir();
    }
    std::optional<QString> path;
    if (folder && !folder->isEmpty()) {
        path = co_await writeInto(*folder, result.fileName, result.bytes);
    }
    if (!path) {
        std::optional<QString> exports;
        try {
            // A failure to find the exports folder is treated like having none.
            exports = co_await m_media->exportsDir();
        } catch (const std::exception &) {
        }
        if (exports) {
            path = co_await writeInto(*exports, result.fileName, result.bytes);
        }
    }
    if (!path) {
        co_return std::nullopt;
    }
    PendingRecord pending{batchId, u"autosave"_s, result.pageCount, false, path};
    // The file is already written when this runs, so a recording failure throws with the file in
    // place.
    co_await markPrinted(pending);
    co_return path;
}

QCoro::Task<std::optional<QString>> ExportEngine::saveBytes(QByteArray bytes, QString dialogTitle, QString,
                                                            QString fileName) const {
    const auto self = shared_from_this();
    std::optional<QString> path = co_await pickSave(fileName, bytes, dialogTitle);
    co_return path;
}

QCoro::Task<ShareResult> ExportEngine::shareBytes(QByteArray bytes, QString fileName, QString mimeType,
                                                  QString subject) const {
    const auto self = shared_from_this();
    // PDFs go through the PDF share path; any other type goes through the generic file share with
    // the subject as both title and text.
    if (mimeType == u"application/pdf"_s) {
        const ShareOutcome outcome = co_await m_platform->sharePdf(bytes, fileName, subject);
        co_return resultOf(outcome, fileName, false);
    }
    std::vector<SharedFile> files{SharedFile{bytes, fileName, mimeType}};
    const ShareOutcome outcome = co_await m_platform->shareFiles(std::move(files), subject, subject);
    co_return resultOf(outcome, fileName, false);
}

QCoro::Task<QStringList> ExportEngine::saveBytesMany(std::vector<ExportFile> files) const {
    const auto self = shared_from_this();
    if (files.empty()) {
        co_return QStringList();
    }
    // Every name is checked before any dialog opens, so one bad name stops the whole save.
    for (const ExportFile &file : files) {
        checkFileName(file.fileName);
    }
    // A single file goes through pickSave and so gets its media-store fallback; several files do
    // not.
    if (files.size() == 1) {
        const std::optional<QString> path =
            co_await saveBytes(files.front().bytes, kScriptsSaveTitle, u"rsc"_s, files.front().fileName);
        co_return path ? QStringList{*path} : QStringList();
    }
    // Only the first file goes through the dialog; the others are written into the folder the user
    // picked for it.
    const std::optional<QString> uri =
        co_await m_platform->saveFile(kScriptsSaveTitle, files.front().fileName, files.front().bytes);
    // A cancelled dialog writes nothing and returns an empty list.
    if (!uri) {
        co_return QStringList();
    }
    const QString first = uriToPath(*uri);
    QStringList paths{first};
    const QString folder = QFileInfo(first).absolutePath();
    for (std::size_t i = 1; i < files.size(); ++i) {
        // uniquePath keeps later files from overwriting ones already there.
        const QString path = uniquePath(QDir(folder).filePath(files[i].fileName));
        // A failing write throws here, leaving the files written before it in place.
        const QString written = co_await writeOffThread(path, files[i].bytes);
        paths << written;
    }
    co_return paths;
}

QCoro::Task<ShareResult> ExportEngine::shareBytesMany(std::vector<ExportFile> files, QString subject) const {
    const auto self = shared_from_this();
    if (files.empty()) {
        // Nothing to share gives a default result: not shared, no path, no text.
        co_return ShareResult();
    }
    std::vector<SharedFile> shared;
    for (const ExportFile &file : files) {
        // Every file is shared as text/plain, whatever its content.
        shared.push_back(SharedFile{file.bytes, file.fileName, u"text/plain"_s});
    }
    const QString first = files.front().fileName;
    const ShareOutcome outcome = co_await m_platform->shareFiles(std::move(shared), subject, subject);
    // The saved path names the first file, and the message uses the plural wording when more than
    // one file was handed on.
    co_return resultOf(outcome, first, files.size() > 1);
}

} // namespace tavix::exports
