/*
 * Backs up a router's configuration and hotspot users, keeps the local copies, and restores users
 * from a users backup. Each public operation that touches the router checks the guest guard,
 * resolves the target router, then waits for a per-router ticket from a shared queue, so two such
 * operations on one router never overlap. A configuration export runs a temporary script on the
 * router, polls until the exported file stops growing, reads it and removes the script and the
 * file. Local files are written, listed and deleted on the worker thread, and each save is
 * followed by pruning per router and kind. Every coroutine holds shared_from_this so the service
 * outlives its suspensions.
 */
#include "features/router_backup/router_backup_service.h"

#include "core/audit/audit_log.h"
#include "core/db/private_files.h"
#include "core/security/guest_guard.h"
#include "core/settings/settings_store.h"
#include "core/utils/app_clock.h"
#include "core/utils/app_exception.h"
#include "core/utils/worker_thread.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "infrastructure/mikrotik/mikrotik_client.h"
#include "infrastructure/mikrotik/router_text.h"

#include <QCoroSignal>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace tavix::router_backup {

namespace {

// Runs on the worker thread. The folder is made private first, and a failure to create it throws
// with its path before any write is tried; write errors come from writePrivatelyOrThrow.
void writeLocal(const QString &folder, const QString &path, const QByteArray &bytes) {
    if (!db::ensurePrivateFolder(folder)) {
        throw AppException(u"تعذّر إنشاء مجلد نسخ الراوتر: "_s + folder);
    }
    db::writePrivatelyOrThrow(path, bytes, u"نسخة الراوتر"_s);
}

// A folder that does not exist yet means no backups, not an error; one that exists but cannot be
// read or entered throws. Only files whose names parse as backup names are kept, with symlinks
// left out and hidden files kept in.
QList<LocalRouterBackup> listFolder(const QString &folder) {
    const QFileInfo info(folder);
    if (!info.exists()) {
        return {};
    }
    if (!info.isDir() || !info.isReadable() || !info.isExecutable()) {
        throw AppException(u"تعذّرت قراءة مجلد نسخ الراوتر: "_s + folder);
    }
    QList<LocalRouterBackup> backups;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::NoSort);
    for (const QFileInfo &file : files) {
        if (const std::optional<LocalBackupName> name = LocalBackupName::tryParse(file.fileName())) {
            backups.append({file.absoluteFilePath(), *name, file.size()});
        }
    }
    // Newest first. With NoSort, equal times keep the filesystem's order. lastBackupAt takes the
    // first entry of a kind as the latest, so it relies on this order.
    std::stable_sort(backups.begin(), backups.end(), [](const LocalRouterBackup &a, const LocalRouterBackup &b) {
        return a.name.time > b.name.time;
    });
    return backups;
}

// Used only to log errors from cleanup steps whose failure must not hide the real result.
QString quietText(std::exception_ptr error) {
    return describeException(error);
}

// A limit-bytes-total value: decimal digits with an optional sign, or 0x and hexadecimal digits.
std::optional<qint64> byteLimit(const QString &text) {
    // Examples: "0x1A" gives 26, "+500" gives 500 and "-5" gives -5. "", "0x", "10M" and "-0x1"
    // give nothing; the last goes to the decimal branch and fails there. A value too large for
    // qint64 makes toLongLong clear ok, so it gives nothing too.
    bool ok = false;
    qint64 value = 0;
    if (text.startsWith(u"0x"_s) || text.startsWith(u"0X"_s)) {
        const QString digits = text.mid(2);
        const bool hex = !digits.isEmpty() && std::all_of(digits.cbegin(), digits.cend(), [](QChar c) {
            return c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f');
        });
        // The digits are checked first because toLongLong alone would also accept surrounding
        // spaces or a sign.
        value = hex ? digits.toLongLong(&ok, 16) : 0;
    } else {
        const QString digits = text.startsWith(u'+') || text.startsWith(u'-') ? text.mid(1) : text;
        const bool decimal = !digits.isEmpty() && std::all_of(digits.cbegin(), digits.cend(), [](QChar c) {
            return c >= u'0' && c <= u'9';
        });
        // The whole text is parsed, sign included, so "-5" keeps its minus.
        value = decimal ? text.toLongLong(&ok, 10) : 0;
    }
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

// The queue ------------------------------------------------------------------------------------

RouterBackupQueue::Ticket::Ticket(std::shared_ptr<RouterBackupQueue> queue, QString key)
    : m_queue(std::move(queue))
    , m_key(std::move(key)) {}

// The source is left with a null queue, so its destructor releases nothing and the hold passes
// whole to the new ticket.
RouterBackupQueue::Ticket::Ticket(Ticket &&other) noexcept
    : m_queue(std::move(other.m_queue))
    , m_key(std::move(other.m_key)) {}

// The hold already in this ticket moves into `gone`, which releases it when this block ends, after
// this ticket has taken the other one's hold. Each key is released exactly once, and
// self-assignment changes nothing.
RouterBackupQueue::Ticket &RouterBackupQueue::Ticket::operator=(Ticket &&other) noexcept {
    if (this != &other) {
        Ticket gone(std::move(*this));
        m_queue = std::move(other.m_queue);
        m_key = std::move(other.m_key);
    }
    return *this;
}

// Releasing emits `released` so that every waiting acquire wakes up and checks its key again.
RouterBackupQueue::Ticket::~Ticket() {
    if (m_queue) {
        m_queue->m_held.remove(m_key);
        Q_EMIT m_queue->released();
    }
}

// The loop is needed because one `released` signal wakes every waiter, including waiters on other
// keys. The first to resume inserts the key, and the rest find it held and wait again. Different
// keys never block each other. The ticket keeps the queue alive through its shared pointer.
QCoro::Task<RouterBackupQueue::Ticket> RouterBackupQueue::acquire(std::shared_ptr<RouterBackupQueue> queue,
                                                                  QString key) {
    while (queue->m_held.contains(key)) {
        co_await qCoro(queue.get(), &RouterBackupQueue::released);
    }
    queue->m_held.insert(key);
    co_return Ticket(queue, key);
}

// The service ----------------------------------------------------------------------------------

RouterBackupService::RouterBackupService(Services services)
    : m_s(std::move(services)) {
    // A service given no queue serialises only its own calls; services that share one queue
    // serialise across each other.
    if (!m_s.queue) {
        m_s.queue = std::make_shared<RouterBackupQueue>();
    }
}

QCoro::Task<RouterBackupQueue::Ticket> RouterBackupService::turnFor(QString routerId) {
    return RouterBackupQueue::acquire(m_s.queue, routerId);
}

// Only the leading digits count as the major version. "6.49.10" and " 6.48 (stable)" give true,
// "7.14" gives false, and "v6" or an empty string give false because no digits lead.
bool RouterBackupService::isV6Version(const QString &version) {
    const QString text = version.trimmed();
    qsizetype digits = 0;
    while (digits < text.size() && text.at(digits) >= u'0' && text.at(digits) <= u'9') {
        ++digits;
    }
    bool ok = false;
    const int major = text.left(digits).toInt(&ok);
    return digits > 0 && ok && major < 7;
}

// Any failure to read the resource, whether network or parsing, counts as not version 6.
QCoro::Task<bool> RouterBackupService::isV6() {
    try {
        const mikrotik::RouterResource resource = co_await m_s.client->getSystemResource();
        co_return isV6Version(resource.version);
    } catch (...) {
        // A router whose version cannot be read is taken for RouterOS 7 or later.
        co_return false;
    }
}

// Only the part after the last "/" is compared, so a listed "flash/tavix-export-….rsc" matches the
// bare expected name. Directory and disk entries never match, and the first match wins.
std::optional<mikrotik::RouterFileInfo> RouterBackupService::findFile(const QList<mikrotik::RouterFileInfo> &files,
                                                                      const QString &expected) {
    for (const mikrotik::RouterFileInfo &file : files) {
        const QString base = file.name.mid(file.name.lastIndexOf(u'/') + 1);
        if (base == expected && file.type != u"directory"_s && file.type != u"disk"_s) {
            return file;
        }
    }
    return std::nullopt;
}

// Returns once the file has a non-zero size that is equal in two consecutive listings, taken as
// the export being finished. Sizes seen as 0, 1200, 3400, 3400 return on the fourth poll. At least
// one listing is always made. After the time limit, a file with any non-zero size is accepted even
// if it is still changing; otherwise it throws. Listing errors propagate.
QCoro::Task<mikrotik::RouterFileInfo> RouterBackupService::waitForFile(QString expected) {
    const auto self = shared_from_this();
    const qint64 started = m_s.clock->nowMs();
    std::optional<qint64> previous;
    std::optional<mikrotik::RouterFileInfo> found;
    while (true) {
        const QList<mikrotik::RouterFileInfo> files = co_await m_s.client->listFiles();
        found = findFile(files, expected);
        if (found && found->size > 0 && previous == found->size) {
            co_return *found;
        }
        // A poll where the file is missing resets the comparison, so stability needs two sightings
        // in a row.
        previous = found ? std::optional<qint64>(found->size) : std::nullopt;
        if (m_s.clock->nowMs() - started > m_s.waitLimit.count()) {
            break;
        }
        co_await m_s.clock->sleep(m_s.pollInterval);
    }
    if (found && found->size > 0) {
        co_return *found;
    }
    throw RouterBackupException(
        u"لم يظهر ملف التصدير على الراوتر خلال "_s +
        QString::number(std::chrono::duration_cast<std::chrono::seconds>(m_s.waitLimit).count()) +
        u" ثانية — تأكد أن مستخدم الراوتر يملك صلاحيات (ftp,read,write,policy,test) وأن في الراوتر مساحة كافية"_s);
}

// The guest check comes before any router call. The ticket is a local, so the router stays
// reserved until the export and its cleanup finish.
QCoro::Task<RouterBackupResult> RouterBackupService::backupConfig(bool sensitive, std::optional<int> keep) {
    const auto self = shared_from_this();
    m_s.guard->ensureNotGuest(u"نسخ إعدادات الراوتر"_s);
    const RouterBackupTarget target = co_await m_s.target();
    const RouterBackupQueue::Ticket ticket = co_await turnFor(target.routerId);
    RouterBackupResult result = co_await exportConfig(sensitive, keep, target);
    co_return result;
}

// One `now` names both the router-side export file and the local backup, so both carry the same
// moment. The version decides how the export command treats secrets, and the script policy gains
// "sensitive" only when secrets are asked for.
QCoro::Task<RouterBackupResult> RouterBackupService::exportConfig(bool sensitive, std::optional<int> keep,
                                                                  RouterBackupTarget target) {
    const auto self = shared_from_this();
    const QDateTime now = m_s.clock->now().toLocalTime();
    const QString base = u"tavix-export-"_s + RouterExport::stamp(now);
    const QString expected = base + u".rsc"_s;
    const bool v6 = co_await isV6();
    mikrotik::RouterScriptSpec spec;
    spec.name = scriptName;
    spec.source = RouterExport::command(base, sensitive, v6);
    spec.policy = sensitive ? scriptPolicy + u",sensitive"_s : scriptPolicy;
    spec.comment = scriptComment;
    // If putting the script fails, the error propagates at once; the cleanup below runs only after
    // the script exists.
    co_await m_s.client->putScript(spec);

    // The error is stored instead of handled in place because co_await is not allowed inside a
    // catch handler, and the cleanup steps need co_await before the error is rethrown.
    std::exception_ptr failure;
    std::optional<QString> readFrom; // the listed name of a file read whole
    QString text;
    try {
        co_await m_s.client->runScript(scriptName);
        const mikrotik::RouterFileInfo file = co_await waitForFile(expected);
        // When reading fails, readFrom stays unset, so the export file is not removed and the
        // message tells the user where to download it from the router.
        try {
            text = co_await m_s.client->readTextFile(file.name);
            readFrom = file.name;
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            bool isRouterError = false;
            // Rethrown only to tell router errors, which get the router's own text, from all other
            // errors.
            try {
                std::rethrow_exception(error);
            } catch (const mikrotik::MikroTikException &) {
                isRouterError = true;
            } catch (...) {
            }
            const QString why = isRouterError ? mikrotik::routerErrorText(error) : describeException(error);
            throw RouterBackupException(u"تعذرت قراءة ملف التصدير ("_s + why + u"). الملف محفوظ على الراوتر باسم \""_s +
                                        file.name + u"\" — نزّله من Winbox (Files)"_s);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The script is removed whether or not the export worked; a failed removal is only logged.
    try {
        co_await m_s.client->removeScript(scriptName);
    } catch (...) {
        qDebug().noquote() << u"router backup cleanup: "_s + quietText(std::current_exception());
    }
    // The router's copy is removed only after it was read whole, so a failed read never loses the
    // export.
    if (readFrom) {
        try {
            co_await m_s.client->removeFile(*readFrom);
        } catch (...) {
            qDebug().noquote() << u"router backup cleanup: "_s + quietText(std::current_exception());
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }

    // Validation comes after cleanup, so a bad or empty export still leaves no script or file
    // behind on the router.
    text = RouterExport::normalize(text);
    if (!RouterExport::looksValid(text)) {
        throw RouterBackupException(u"ملف التصدير الذي أعاده الراوتر غير صالح أو فارغ — أعد المحاولة"_s);
    }
    const RouterExportInfo info = RouterExport::parse(text);
    const LocalBackupName name{target.slug, LocalBackupKind::config, now};
    // Without a local folder this gives nothing, but the result still carries the text and file
    // name for the caller.
    const std::optional<LocalRouterBackup> local = co_await save(name, text, keep);
    QJsonObject details;
    details.insert(u"sections"_s, info.sections);
    details.insert(u"sensitive"_s, sensitive);
    co_await log(u"export_config"_s, name.fileName(), details);
    RouterBackupResult result;
    result.fileName = name.fileName();
    result.text = text;
    result.local = local;
    result.info = info;
    co_return result;
}

// Same order as backupConfig: guest check, target, then the router's ticket for the whole export.
QCoro::Task<RouterBackupResult> RouterBackupService::backupUsers(std::optional<int> keep) {
    const auto self = shared_from_this();
    m_s.guard->ensureNotGuest(u"نسخ مستخدمي الهوتسبوت"_s);
    const RouterBackupTarget target = co_await m_s.target();
    const RouterBackupQueue::Ticket ticket = co_await turnFor(target.routerId);
    RouterBackupResult result = co_await exportUsers(keep, target);
    co_return result;
}

// No script runs on the router here; the users are read over the client and the backup text is
// built locally. `skipped` is recorded in the audit only when some users were left out.
QCoro::Task<RouterBackupResult> RouterBackupService::exportUsers(std::optional<int> keep, RouterBackupTarget target) {
    const auto self = shared_from_this();
    const QDateTime now = m_s.clock->now().toLocalTime();
    const QList<mikrotik::RouterHotspotUser> users = co_await m_s.client->listHotspotUsers(true);
    const UsersRscScript script = UsersRsc::build(users, now, target.label);
    const LocalBackupName name{target.slug, LocalBackupKind::users, now};
    const std::optional<LocalRouterBackup> local = co_await save(name, script.text, keep);
    QJsonObject details;
    details.insert(u"users"_s, script.written);
    if (script.skipped > 0) {
        details.insert(u"skipped"_s, script.skipped);
    }
    co_await log(u"export_users"_s, name.fileName(), details);
    RouterBackupResult result;
    result.fileName = name.fileName();
    result.text = script.text;
    result.local = local;
    result.userCount = script.written;
    result.skippedUsers = script.skipped;
    co_return result;
}

// The binary backup stays on the router under tavix-<slug>-<stamp>, and the returned name adds
// ".backup". The audit records only whether a password was given, never the password itself.
QCoro::Task<QString> RouterBackupService::saveBinaryOnRouter(QString password) {
    const auto self = shared_from_this();
    m_s.guard->ensureNotGuest(u"نسخة احتياطية على الراوتر"_s);
    const RouterBackupTarget target = co_await m_s.target();
    const RouterBackupQueue::Ticket ticket = co_await turnFor(target.routerId);
    const QString name = u"tavix-"_s + target.slug + u'-' + RouterExport::stamp(m_s.clock->now().toLocalTime());
    co_await m_s.client->saveSystemBackup(name, password);
    QJsonObject details;
    details.insert(u"encrypted"_s, !password.isEmpty());
    co_await log(u"system_backup"_s, name, details);
    co_return name + u".backup"_s;
}

// Without a folder, or with an empty one, nothing is written and nothing is pruned. Write errors
// propagate, but pruning errors are only logged, so a written backup is still reported. The new
// file is already on disk when pruning runs, so it counts within `keep`. The size is the UTF-8
// byte count.
QCoro::Task<std::optional<LocalRouterBackup>> RouterBackupService::save(LocalBackupName name, QString text,
                                                                        std::optional<int> keep) {
    const auto self = shared_from_this();
    const std::optional<QString> folder = m_s.folder ? m_s.folder() : std::nullopt;
    if (!folder || folder->isEmpty()) {
        co_return std::nullopt;
    }
    const QString path = QDir(*folder).filePath(name.fileName());
    const QByteArray bytes = text.toUtf8();
    auto writing = m_s.worker->run([folder = *folder, path, bytes] { writeLocal(folder, path, bytes); });
    co_await std::move(writing);
    try {
        const int kept = keep ? *keep : (co_await settings()).keep;
        co_await prune(kept);
    } catch (...) {
        qDebug().noquote() << u"router backup prune: "_s + describeException(std::current_exception());
    }
    co_return LocalRouterBackup{path, name, bytes.size()};
}

// Covers every router's backups in the folder; with no folder the list is empty.
QCoro::Task<QList<LocalRouterBackup>> RouterBackupService::list() {
    const auto self = shared_from_this();
    const std::optional<QString> folder = m_s.folder ? m_s.folder() : std::nullopt;
    if (!folder || folder->isEmpty()) {
        co_return {};
    }
    auto listing = m_s.worker->run([folder = *folder] { return listFolder(folder); });
    QList<LocalRouterBackup> backups = co_await std::move(listing);
    co_return backups;
}

// Keeps the newest-first order of list, filtered to the slug of the current target.
QCoro::Task<QList<LocalRouterBackup>> RouterBackupService::listForActiveRouter() {
    const auto self = shared_from_this();
    const QString slug = co_await routerSlug();
    const QList<LocalRouterBackup> all = co_await list();
    QList<LocalRouterBackup> mine;
    for (const LocalRouterBackup &backup : all) {
        if (backup.name.routerSlug == slug) {
            mine << backup;
        }
    }
    co_return mine;
}

// Covers every router in the folder, not only the active one. With keep 3 and five configuration
// backups of one router, the two oldest are deleted, and a keep below 1 deletes nothing. Files
// that fail to delete are logged and left out of the returned count.
QCoro::Task<int> RouterBackupService::prune(int keep) {
    const auto self = shared_from_this();
    const QList<LocalRouterBackup> backups = co_await list();
    const QList<LocalRouterBackup> old =
        backupsToPrune(backups, keep, [](const LocalRouterBackup &backup) -> const LocalBackupName & {
            return backup.name;
        });
    auto deleting = m_s.worker->run([old] {
        int deleted = 0;
        for (const LocalRouterBackup &backup : old) {
            QFile file(backup.file);
            if (file.remove()) {
                ++deleted;
            } else {
                qDebug().noquote() << u"router backup prune: "_s + backup.file + u": "_s + file.errorString();
            }
        }
        return deleted;
    });
    const int deleted = co_await std::move(deleting);
    co_return deleted;
}

// A file that is already gone counts as removed; only a failed removal of an existing file throws,
// and then no audit entry is written.
QCoro::Task<> RouterBackupService::remove(LocalRouterBackup backup) {
    const auto self = shared_from_this();
    m_s.guard->ensureNotGuest(u"حذف نسخة احتياطية"_s);
    auto deleting = m_s.worker->run([file = backup.file] {
        if (QFileInfo::exists(file) && !QFile::remove(file)) {
            throw AppException(u"تعذّر حذف الملف: "_s + file);
        }
    });
    co_await std::move(deleting);
    co_await log(u"delete_local"_s, backup.fileName());
}

// Read on the worker thread and decoded as UTF-8; an open failure throws the file's error text.
QCoro::Task<QString> RouterBackupService::readText(LocalRouterBackup backup) {
    const auto self = shared_from_this();
    auto reading = m_s.worker->run([file = backup.file] {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly)) {
            throw AppException(in.errorString());
        }
        return QString::fromUtf8(in.readAll());
    });
    QString text = co_await std::move(reading);
    co_return text;
}

QCoro::Task<QString> RouterBackupService::routerSlug() {
    const auto self = shared_from_this();
    const RouterBackupTarget target = co_await m_s.target();
    co_return target.slug;
}

// Uses the same folder test as save, so a true answer means a backup would be written locally.
bool RouterBackupService::canSaveLocally() const {
    const std::optional<QString> folder = m_s.folder ? m_s.folder() : std::nullopt;
    return folder && !folder->isEmpty();
}

// With no audit log this does nothing. Audit failures are only logged, so a finished backup is
// never reported as failed because of auditing.
QCoro::Task<> RouterBackupService::log(QString action, QString entityId, QJsonObject details) {
    const auto self = shared_from_this();
    if (!m_s.audit) {
        co_return;
    }
    details.insert(u"action"_s, action);
    try {
        co_await m_s.audit->record(audit::AuditAction::routerAction, u"router_backup"_s, entityId, details);
    } catch (...) {
        qDebug().noquote() << u"router backup audit: "_s + describeException(std::current_exception());
    }
}

// Settings and the automatic run ------------------------------------------------------------

QCoro::Task<RouterAutoBackupSettings> RouterBackupService::settings() {
    // A store read failure is logged and leaves text empty, so fromStoredText decides the defaults
    // and this always returns settings.
    const auto self = shared_from_this();
    std::optional<QString> text;
    try {
        text = co_await m_s.store->get(RouterAutoBackupSettings::key);
    } catch (...) {
        qDebug().noquote() << u"router backup settings: "_s + describeException(std::current_exception());
    }
    co_return RouterAutoBackupSettings::fromStoredText(text);
}

// A store write failure propagates. The new `keep` is applied to the existing files at once, and
// pruning failures are only logged.
QCoro::Task<> RouterBackupService::saveSettings(RouterAutoBackupSettings settings) {
    const auto self = shared_from_this();
    co_await m_s.store->set(RouterAutoBackupSettings::key, settings.toJson());
    try {
        co_await prune(settings.keep);
    } catch (...) {
        qDebug().noquote() << u"router backup prune: "_s + describeException(std::current_exception());
    }
}

// The list is newest first, so the first backup of the kind is the latest; with none, no time is
// returned.
QCoro::Task<std::optional<QDateTime>> RouterBackupService::lastBackupAt(LocalBackupKind kind) {
    const auto self = shared_from_this();
    const QList<LocalRouterBackup> mine = co_await listForActiveRouter();
    for (const LocalRouterBackup &backup : mine) {
        if (backup.name.kind == kind) {
            co_return backup.name.time;
        }
    }
    co_return std::nullopt;
}

// Skips guests, demo or loading clients, and setups with no local folder. Each kind is checked and
// run on its own, so a failed configuration backup does not stop the users backup. Only successful
// backups are returned, and errors reading settings or backup times are caught by the outer
// handler. backupConfig and backupUsers still apply the guest guard and the router's ticket.
QCoro::Task<QList<RouterBackupResult>> RouterBackupService::runAutoIfDue() {
    const auto self = shared_from_this();
    QList<RouterBackupResult> results;
    try {
        if (m_s.guard->isGuest() || m_s.client->isDemo() || mikrotik::isClientLoading(m_s.client) || !canSaveLocally()) {
            co_return results;
        }
        const RouterAutoBackupSettings current = co_await settings();
        if (!current.enabled) {
            co_return results;
        }
        const QDateTime now = m_s.clock->now().toLocalTime();
        // A kind with no backup yet is passed as no time, and isDue decides from that.
        if (current.config && current.isDue(co_await lastBackupAt(LocalBackupKind::config), now)) {
            try {
                results << co_await backupConfig(current.includeSensitive, current.keep);
            } catch (...) {
                qDebug().noquote() << u"router auto backup (config) failed: "_s +
                                          describeException(std::current_exception());
            }
        }
        if (current.users && current.isDue(co_await lastBackupAt(LocalBackupKind::users), now)) {
            try {
                results << co_await backupUsers(current.keep);
            } catch (...) {
                qDebug().noquote() << u"router auto backup (users) failed: "_s +
                                          describeException(std::current_exception());
            }
        }
    } catch (...) {
        qDebug().noquote() << u"router auto backup failed: "_s + describeException(std::current_exception());
    }
    co_return results;
}

// The users restore ------------------------------------------------------------------------

QList<ParsedRscUser> RouterBackupService::inspectUsers(const QString &text) {
    // Line endings are normalised first, so backups saved with CR LF parse the same.
    return UsersRsc::parse(RouterExport::normalize(text));
}

// Takes the router's ticket so a restore cannot overlap an export on the same router.
QCoro::Task<RestoreUsersReport> RouterBackupService::restoreUsers(QString text) {
    const auto self = shared_from_this();
    m_s.guard->ensureNotGuest(u"استعادة مستخدمي الهوتسبوت"_s);
    const RouterBackupTarget target = co_await m_s.target();
    const RouterBackupQueue::Ticket ticket = co_await turnFor(target.routerId);
    RestoreUsersReport report = co_await addUsers(text);
    co_return report;
}

// Names are trimmed. An empty name counts as invalid, and a name already on the router or met
// earlier in the text counts as skipped. With "alice", "bob", "alice" and "" while bob already
// exists, only alice is queued, skipped is 2 and invalid is 1. An empty profile becomes "default".
QCoro::Task<RestoreUsersReport> RouterBackupService::addUsers(QString text) {
    const auto self = shared_from_this();
    const QList<ParsedRscUser> parsed = inspectUsers(text);
    const QSet<QString> existing = co_await m_s.client->getHotspotUsernames();
    RestoreUsersReport report;
    QSet<QString> taken = existing;
    QList<mikrotik::RouterHotspotUser> queued;
    QSet<QString> disabled;
    for (const ParsedRscUser &user : parsed) {
        const QString name = user.value(u"name"_s).trimmed();
        if (name.isEmpty()) {
            ++report.invalid;
            continue;
        }
        if (taken.contains(name)) {
            ++report.skipped;
            continue;
        }
        taken.insert(name);
        mikrotik::RouterHotspotUser next;
        next.name = name;
        next.password = user.value(u"password"_s);
        const QString profile = user.value(u"profile"_s);
        next.profile = profile.isEmpty() ? u"default"_s : profile;
        next.comment = user.value(u"comment"_s);
        next.email = user.value(u"email"_s);
        // Set only when the key is present, so a missing key leaves the field unset while a
        // present empty value gives an empty string.
        if (user.args.contains(u"limit-uptime"_s)) {
            next.limitUptime = user.value(u"limit-uptime"_s);
        }
        next.limitBytesTotal = byteLimit(user.value(u"limit-bytes-total"_s));
        const QString off = user.value(u"disabled"_s);
        // Only the exact values "yes" and "true" mean disabled.
        next.disabled = off == u"yes"_s || off == u"true"_s;
        if (next.disabled) {
            disabled.insert(name);
        }
        queued << next;
    }
    // Profiles the router lacks are created once each with one shared user before any user is
    // added, and "default" is taken to exist. A failure here propagates before any user is
    // written.
    if (!queued.isEmpty()) {
        const QStringList present = co_await m_s.client->getHotspotProfiles();
        QSet<QString> known(present.cbegin(), present.cend());
        known.insert(u"default"_s);
        for (const mikrotik::RouterHotspotUser &user : std::as_const(queued)) {
            if (known.contains(user.profile)) {
                continue;
            }
            known.insert(user.profile);
            mikrotik::HotspotProfileSpec spec;
            spec.name = user.profile;
            spec.sharedUsers = 1;
            co_await m_s.client->addHotspotProfile(spec);
            report.profilesCreated << user.profile;
        }
    }
    QStringList added;
    // With a chunk of 50, 120 users go in three calls of 50, 50 and 20. `added` gathers names over
    // all chunks, so the disabling after a failure also covers earlier chunks.
    for (qsizetype from = 0; from < queued.size(); from += restoreChunk) {
        std::exception_ptr failure;
        try {
            const QStringList names = co_await m_s.client->addHotspotUsers(queued.mid(from, restoreChunk));
            added << names;
            report.added += int(names.size());
        } catch (const mikrotik::PartialAddException &partial) {
            // The names added before the failure are kept so they can still be disabled below.
            added << partial.added();
            failure = std::current_exception();
        } catch (...) {
            failure = std::current_exception();
        }
        // Disabling errors are only warned about, so the add failure is the one rethrown.
        if (!failure) {
            continue;
        }
        // Cards blocked on the old router must not come back usable on this one.
        QStringList toDisable;
        for (const QString &name : std::as_const(added)) {
            if (disabled.contains(name)) {
                toDisable << name;
            }
        }
        try {
            co_await disableAdded(toDisable);
        } catch (...) {
            qWarning().noquote() << u"users restore: disabling after a failed chunk: "_s +
                                        describeException(std::current_exception());
        }
        std::rethrow_exception(failure);
    }
    // After all chunks, each queued user marked disabled is disabled by name; an error here
    // propagates and the restore is not audited.
    QStringList toDisable;
    for (const mikrotik::RouterHotspotUser &user : std::as_const(queued)) {
        if (user.disabled) {
            toDisable << user.name;
        }
    }
    co_await disableAdded(toDisable);
    QJsonObject details;
    details.insert(u"added"_s, report.added);
    details.insert(u"skipped"_s, report.skipped);
    co_await log(u"restore_users"_s, u"users"_s, details);
    co_return report;
}

// Names are turned into router ids first, and names whose user has no id are dropped. All
// remaining ids are disabled in one call, and an empty list makes no router call.
QCoro::Task<> RouterBackupService::disableAdded(QStringList names) {
    const auto self = shared_from_this();
    if (names.isEmpty()) {
        co_return;
    }
    const QList<mikrotik::RouterHotspotUser> users = co_await m_s.client->getHotspotUsersByNames(names);
    QStringList ids;
    for (const mikrotik::RouterHotspotUser &user : users) {
        if (user.id && !user.id->isEmpty()) {
            ids << *user.id;
        }
    }
    if (!ids.isEmpty()) {
        co_await m_s.client->setHotspotUsersDisabled(ids, true);
    }
}

} // namespace tavix::router_backup
