/*
 * Backs the router backup screen. It shows the local backups as rows and reports the automatic
 * backup settings. It also starts backups, shares, saves, deletes and user restores through the
 * backup service and the export engine. Every long action goes through runBusy, which allows only
 * one at a time, sets the busy flag and turns a failure into an error message. Deletes and
 * restores take two steps: a request stores the pending item and emits a confirmation signal, and
 * the matching answer method takes it and starts the work. Provider changes, messages and busy
 * changes are all announced through the changed signal.
 */
#include "features/router_backup/router_backup_controller.h"

#include "core/cloud/account.h"
#include "core/db/private_files.h"
#include "core/state/view_container.h"
#include "core/utils/app_exception.h"
#include "core/utils/error_text.h"
#include "core/utils/formatters.h"
#include "core/utils/tasks.h"
#include "core/utils/worker_thread.h"
#include "engines/export/export_engine.h"
#include "engines/export/export_providers.h"
#include "features/router_backup/router_backup_providers.h"
#include "ui/kit/rows_model.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

using namespace Qt::StringLiterals;

namespace tavix::router_backup {

namespace {

using Changes = RouterAutoBackupSettings::Changes;
const QString textType = u"text/plain"_s;

// The file is read on the worker thread. A file that cannot be opened throws AppException with the
// file's error text, and the awaiting action receives that exception.
QCoro::Task<QByteArray> readBytes(std::shared_ptr<WorkerThread> worker, QString path) {
    auto reading = worker->run([path] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            throw AppException(file.errorString());
        }
        return file.readAll();
    });
    QByteArray bytes = co_await std::move(reading);
    co_return bytes;
}

// Malformed UTF-8 becomes replacement characters.
QCoro::Task<QString> readText(std::shared_ptr<WorkerThread> worker, QString path) {
    const QByteArray bytes = co_await readBytes(std::move(worker), std::move(path));
    co_return QString::fromUtf8(bytes);
}

// Numbers in the messages go through isolated, like the other values inserted into the Arabic
// texts.
QString count(qint64 n) {
    return isolated(QString::number(n));
}

} // namespace

RouterBackupController::RouterBackupController(QObject *parent)
    : QObject(parent) {
    attach(state::viewContainer());
}

RouterBackupController::RouterBackupController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent) {
    attach(&container);
}

RouterBackupController::~RouterBackupController() = default;

void RouterBackupController::attach(state::ProviderContainer *container) {
    // The rows model is made before the container check, so backups() returns a model even without
    // a container; that model stays empty.
    m_backups = new ui_kit::RowsModel({"key", "title", "subtitle", "isUsers"}, this);
    m_container = container;
    if (!container) {
        return;
    }
    // The folder is read afresh for every screen: files may have come or gone since.
    container->invalidate(routerLocalBackupsProvider);
    const auto tell = [this] { Q_EMIT changed(); };
    m_subscriptions.push_back(container->listen(routerAutoBackupSettingsProvider, tell));
    m_subscriptions.push_back(container->listen(routerBackupCanSaveProvider, tell));
    m_subscriptions.push_back(container->listen(cloud::isGuestProvider, tell));
    m_subscriptions.push_back(container->listen(routerLocalBackupsProvider, [this] { listChanged(); }));
    container->read(routerAutoBackupSettingsProvider);
    // The rows are filled from whatever the list provider holds now; later updates come through
    // the listener registered above.
    listChanged();
}

void RouterBackupController::listChanged() {
    if (!m_container) {
        return;
    }
    const state::AsyncValue<QList<LocalRouterBackup>> &list = m_container->read(routerLocalBackupsProvider);
    // m_shown keeps the exact list the rows were built from, so a row index from the view maps to
    // the same backup in backupAt. While the list is loading or has failed, m_shown is empty.
    m_shown = list.value().value_or(QList<LocalRouterBackup>());
    QList<QVariantMap> rows;
    for (const LocalRouterBackup &backup : std::as_const(m_shown)) {
        rows.append({{u"key"_s, backup.file},
                     {u"title"_s, kindLabel(backup.name.kind)},
                     {u"subtitle"_s, isolated(fmtDateTime(backup.name.time)) + u" • "_s +
                                         isolated(fmtBytes(double(backup.size)))},
                     {u"isUsers"_s, backup.name.kind == LocalBackupKind::users}});
    }
    m_backups->setRows(std::move(rows));
    Q_EMIT changed();
}

bool RouterBackupController::guest() const {
    // Without a container the screen is not a guest; canSaveLocally likewise answers true without
    // a container.
    return m_container && m_container->read(cloud::isGuestProvider);
}

bool RouterBackupController::canSaveLocally() const {
    return !m_container || m_container->read(routerBackupCanSaveProvider);
}

RouterAutoBackupSettings RouterBackupController::settings() const {
    if (!m_container) {
        return {};
    }
    // Settings that are still loading or failed to load read as the defaults.
    return m_container->read(routerAutoBackupSettingsProvider).value().value_or(RouterAutoBackupSettings{});
}

QStringList RouterBackupController::dayChoices() const {
    QStringList out;
    // One label per entry of days: the value 1 gets the singular word alone, and any other value
    // gets its number followed by the plural word.
    for (const int n : days) {
        out << (n == 1 ? u"يوم"_s : QString::number(n) + u" أيام"_s);
    }
    return out;
}

QStringList RouterBackupController::keepChoices() const {
    QStringList out;
    for (const int n : keeps) {
        out << QString::number(n) + u" نسخ"_s;
    }
    return out;
}

QString RouterBackupController::dayHint() const {
    return QString::number(settings().everyDays) + u" يوم"_s;
}

QString RouterBackupController::keepHint() const {
    return QString::number(settings().keep) + u" نسخ"_s;
}

QString RouterBackupController::listState() const {
    if (!m_container) {
        return u"loading"_s;
    }
    const state::AsyncValue<QList<LocalRouterBackup>> &list = m_container->read(routerLocalBackupsProvider);
    // An error is reported before loading; only a present value can give empty or ready.
    if (list.hasError()) {
        return u"error"_s;
    }
    if (!list.value()) {
        return u"loading"_s;
    }
    return list.value()->isEmpty() ? u"empty"_s : u"ready"_s;
}

QString RouterBackupController::listError() const {
    if (!m_container) {
        return {};
    }
    const state::AsyncValue<QList<LocalRouterBackup>> &list = m_container->read(routerLocalBackupsProvider);
    return list.hasError() ? u"تعذر قراءة النسخ: "_s + userErrorText(list.error()) : QString();
}

QString RouterBackupController::countText() const {
    // Empty text rather than "0" when no backups are shown.
    return m_shown.isEmpty() ? QString() : QString::number(m_shown.size());
}

QObject *RouterBackupController::backups() const {
    return m_backups;
}

const LocalRouterBackup *RouterBackupController::backupAt(int row) const {
    // An index outside m_shown gives nullptr, and every row action then does nothing.
    return row >= 0 && row < m_shown.size() ? &m_shown[row] : nullptr;
}

// Messages -------------------------------------------------------------------------------------

QString RouterBackupController::configMessage(const RouterBackupResult &result) {
    QString text = u"حُفظت نسخة الإعدادات ("_s + isolated(fmtBytes(double(result.bytes().size()))) + u')';
    // The section count and the RouterOS version are added only when the result carries info, and
    // the version only when it is not empty.
    if (result.info) {
        text += u" — "_s + count(result.info->sections) + u" قسم"_s;
        if (!result.info->version.isEmpty()) {
            text += u" • RouterOS "_s + isolated(result.info->version);
        }
    }
    return text;
}

QString RouterBackupController::usersMessage(const RouterBackupResult &result) {
    QString text = u"حُفظت نسخة "_s + count(result.userCount) + u" مستخدم ("_s +
                   isolated(fmtBytes(double(result.bytes().size()))) +
                   u") — الملف يحتوي أكواد الكروت، احفظه في مكان آمن"_s;
    // The count of users skipped for invalid names is appended only when at least one was skipped.
    if (result.skippedUsers > 0) {
        text += u" • لم يُحفظ "_s + count(result.skippedUsers) + u" مستخدم لأن أسماءهم غير صالحة"_s;
    }
    return text;
}

QString RouterBackupController::binaryMessage(const QString &name, bool encrypted) {
    return u"أُنشئت النسخة الثنائية على الراوتر: "_s + isolated(name) + (encrypted ? u" (مشفّرة)"_s : QString()) +
           u" — نزّلها من Winbox (Files) عند الحاجة"_s;
}

QString RouterBackupController::restoreMessage(const RestoreUsersReport &report) {
    QString text = u"أُضيف "_s + count(report.added) + u" مستخدم • موجود مسبقاً "_s + count(report.skipped);
    // The invalid count and the list of newly created profiles are appended only when they are
    // present; the profile names are joined with the Arabic comma.
    if (report.invalid >= 1) {
        text += u" • غير صالح "_s + count(report.invalid);
    }
    if (!report.profilesCreated.isEmpty()) {
        text += u" • بروفايلات جديدة: "_s + report.profilesCreated.join(u"، "_s);
    }
    return text;
}

QString RouterBackupController::restoreQuestion(const QString &name, const QList<ParsedRscUser> &users) {
    // Distinct non-empty profile names are counted through a set; for example, users with profiles
    // a, a, b and an empty one count 2 profiles.
    QSet<QString> profiles;
    for (const ParsedRscUser &user : users) {
        const QString profile = user.value(u"profile"_s);
        if (!profile.isEmpty()) {
            profiles.insert(profile);
        }
    }
    return u"الملف: "_s + isolated(name) + u"\nالمستخدمون: "_s + count(users.size()) + u" • البروفايلات: "_s +
           count(profiles.size()) +
           u"\n\nيُضاف المستخدمون غير الموجودين إلى الراوتر النشط فقط. الأسماء الموجودة لا تُعدَّل."_s;
}

// The busy runner ------------------------------------------------------------------------------

bool RouterBackupController::blocked() {
    // An action is blocked while another runs, without a container, or when cloud::blockGuest
    // returns true for the container.
    return m_busy || !m_container || cloud::blockGuest(*m_container);
}

void RouterBackupController::setBusy(bool busy) {
    // changed is emitted only when the flag really flips.
    if (m_busy != busy) {
        m_busy = busy;
        Q_EMIT changed();
    }
}

void RouterBackupController::setMessage(const QString &message, bool error) {
    m_message = message;
    m_messageIsError = error;
    Q_EMIT changed();
}

QCoro::Task<> RouterBackupController::runBusy(Action action) {
    // The weak pointers are taken before any await; after an await the controller or container may
    // be gone, so every later use checks them.
    QPointer<RouterBackupController> self(this);
    QPointer<state::ProviderContainer> container = m_container;
    // The busy check is repeated here because some callers check only part of what blocked()
    // covers.
    if (!container || m_busy) {
        co_return;
    }
    setBusy(true);
    try {
        // The action gets the same weak pointers and must check them itself after each of its own
        // awaits.
        co_await action(self, container);
    } catch (...) {
        if (self) {
            self->setMessage(userErrorText(std::current_exception()), true);
        }
    }
    if (self) {
        // Busy is cleared after success and after failure alike, as long as the controller still
        // exists.
        self->setBusy(false);
    }
}

QCoro::Task<> RouterBackupController::deliver(Container container, RouterBackupResult result) {
    if (!container) {
        co_return;
    }
    // The list is reloaded first so a newly written local file shows up. A local result ends the
    // delivery there; otherwise the bytes are offered through the share sheet as plain text under
    // the result's file name.
    container->invalidate(routerLocalBackupsProvider);
    if (result.local) {
        co_return;
    }
    const std::shared_ptr<exports::ExportEngine> engine = container->read(exports::exportEngineProvider);
    co_await engine->shareBytes(result.bytes(), result.fileName, textType, result.fileName);
}

// Backups now ----------------------------------------------------------------------------------

void RouterBackupController::backupConfigNow() {
    if (!blocked()) {
        spawn(runBackupConfig(), u"router config backup"_s);
    }
}

QCoro::Task<> RouterBackupController::runBackupConfig() {
    // The sensitive flag is read when the button is pressed and captured by value, so a settings
    // change during the backup does not affect this run.
    const bool sensitive = includeSensitive();
    return runBusy([sensitive](Screen self, Container container) -> QCoro::Task<> {
        const std::shared_ptr<RouterBackupService> service = container->read(routerBackupServiceProvider);
        const RouterBackupResult result = co_await service->backupConfig(sensitive);
        if (self) {
            self->setMessage(configMessage(result));
        }
        co_await deliver(container, result);
    });
}

void RouterBackupController::backupUsersNow() {
    if (!blocked()) {
        spawn(runBackupUsers(), u"router users backup"_s);
    }
}

QCoro::Task<> RouterBackupController::runBackupUsers() {
    return runBusy([](Screen self, Container container) -> QCoro::Task<> {
        const std::shared_ptr<RouterBackupService> service = container->read(routerBackupServiceProvider);
        const RouterBackupResult result = co_await service->backupUsers();
        if (self) {
            self->setMessage(usersMessage(result));
        }
        co_await deliver(container, result);
    });
}

void RouterBackupController::requestBinary() {
    if (!blocked()) {
        Q_EMIT binaryDialogRequested();
    }
}

void RouterBackupController::createBinary(const QString &password) {
    // Only busy and the container are checked here; the guest check was made by requestBinary
    // before the dialog was shown.
    if (!m_busy && m_container) {
        spawn(runBinary(password), u"router binary backup"_s);
    }
}

QCoro::Task<> RouterBackupController::runBinary(QString password) {
    return runBusy([password](Screen self, Container container) -> QCoro::Task<> {
        const std::shared_ptr<RouterBackupService> service = container->read(routerBackupServiceProvider);
        const QString name = co_await service->saveBinaryOnRouter(password);
        if (self) {
            // The message marks the backup as encrypted when a non-empty password was given.
            self->setMessage(binaryMessage(name, !password.isEmpty()));
        }
    });
}

// Settings -------------------------------------------------------------------------------------

void RouterBackupController::setIncludeSensitive(bool on) {
    // Turning the option on only asks for confirmation, and answerSensitive does the save. Turning
    // it off saves at once, calling spawn directly because blocked() has already been checked.
    if (blocked()) {
        return;
    }
    if (on) {
        Q_EMIT sensitiveConfirmRequested();
        return;
    }
    spawn(runSaveSettings(settings().with(&Changes::includeSensitive, false)), u"router backup settings"_s);
}

void RouterBackupController::answerSensitive(bool yes) {
    if (!yes) {
        Q_EMIT changed(); // the switch shows the stored value again
        return;
    }
    saveSettings(settings().with(&Changes::includeSensitive, true));
}

void RouterBackupController::setAutoEnabled(bool on) {
    saveSettings(settings().with(&Changes::enabled, on));
}

void RouterBackupController::chooseDays(int index) {
    // An index outside the choices is ignored; a valid one still passes through copyWith's clamp.
    if (index >= 0 && index < days.size()) {
        saveSettings(settings().with(&Changes::everyDays, days.at(index)));
    }
}

void RouterBackupController::chooseKeep(int index) {
    if (index >= 0 && index < keeps.size()) {
        saveSettings(settings().with(&Changes::keep, keeps.at(index)));
    }
}

void RouterBackupController::setAutoConfig(bool on) {
    saveSettings(settings().with(&Changes::config, on));
}

void RouterBackupController::setAutoUsers(bool on) {
    saveSettings(settings().with(&Changes::users, on));
}

void RouterBackupController::saveSettings(RouterAutoBackupSettings next) {
    if (!blocked()) {
        spawn(runSaveSettings(next), u"router backup settings"_s);
    }
}

QCoro::Task<> RouterBackupController::runSaveSettings(RouterAutoBackupSettings next) {
    return runBusy([next](Screen self, Container container) -> QCoro::Task<> {
        const std::shared_ptr<RouterBackupService> service = container->read(routerBackupServiceProvider);
        co_await service->saveSettings(next);
        // The container is checked again because it may have gone during the save. Both the
        // settings and the local list are then reloaded.
        if (container) {
            container->invalidate(routerAutoBackupSettingsProvider);
            container->invalidate(routerLocalBackupsProvider);
        }
        if (self) {
            Q_EMIT self->changed();
        }
    });
}

// Saved backups --------------------------------------------------------------------------------

void RouterBackupController::shareBackup(int row) {
    // Sharing and saving a stored file check only busy and the row, not the guest block that the
    // backup actions use.
    if (const LocalRouterBackup *backup = backupAt(row); backup && !m_busy) {
        spawn(runShare(*backup), u"router backup share"_s);
    }
}

QCoro::Task<> RouterBackupController::runShare(LocalRouterBackup backup) {
    return runBusy([backup](Screen self, Container container) -> QCoro::Task<> {
        // The container is still the one runBusy checked, since no await has run yet; after the
        // read it is checked again.
        const QByteArray bytes = co_await readBytes(container->read(routerBackupWorkerProvider), backup.file);
        if (!container) {
            co_return;
        }
        const std::shared_ptr<exports::ExportEngine> engine = container->read(exports::exportEngineProvider);
        const exports::ShareResult shared =
            co_await engine->shareBytes(bytes, backup.fileName(), textType, backup.fileName());
        // A "share cancelled" message appears only when the file was neither shared nor saved;
        // after a successful share the previous message stays.
        if (self && !shared.shared && !shared.savedPath) {
            self->setMessage(u"أُلغيت المشاركة"_s);
        }
    });
}

void RouterBackupController::saveBackup(int row) {
    if (const LocalRouterBackup *backup = backupAt(row); backup && !m_busy) {
        spawn(runSave(*backup), u"router backup copy"_s);
    }
}

QCoro::Task<> RouterBackupController::runSave(LocalRouterBackup backup) {
    return runBusy([backup](Screen self, Container container) -> QCoro::Task<> {
        const QByteArray bytes = co_await readBytes(container->read(routerBackupWorkerProvider), backup.file);
        if (!container) {
            co_return;
        }
        const std::shared_ptr<exports::ExportEngine> engine = container->read(exports::exportEngineProvider);
        const std::optional<QString> saved =
            co_await engine->saveBytes(bytes, u"حفظ نسخة الراوتر"_s, u"rsc"_s, backup.fileName());
        if (saved) {
            db::restrictFile(*saved); // card codes or the router's settings
        }
        if (self) {
            // On success the message names the saved path; a cancelled dialog gives the "save
            // cancelled" message.
            self->setMessage(saved ? u"حُفظ الملف: "_s + isolated(*saved) : u"أُلغي الحفظ"_s);
        }
    });
}

void RouterBackupController::requestDelete(int row) {
    const LocalRouterBackup *backup = backupAt(row);
    if (!backup || blocked()) {
        return;
    }
    // The backup is copied, so the list may change before the answer arrives without changing what
    // gets deleted.
    m_pendingDelete = *backup;
    Q_EMIT deleteConfirmRequested(kindLabel(backup->name.kind) + u" — "_s + isolated(fmtDateTime(backup->name.time)) +
                                  u"\nيُحذف الملف من هذا الجهاز فقط."_s);
}

void RouterBackupController::answerDelete(bool yes) {
    // An answer with no pending delete does nothing. The pending item is cleared before anything
    // starts, so a second answer cannot delete twice.
    if (!m_pendingDelete) {
        return;
    }
    const LocalRouterBackup backup = *m_pendingDelete;
    m_pendingDelete.reset();
    if (yes) {
        spawn(runDelete(backup), u"router backup delete"_s);
    }
}

QCoro::Task<> RouterBackupController::runDelete(LocalRouterBackup backup) {
    return runBusy([backup](Screen self, Container container) -> QCoro::Task<> {
        const std::shared_ptr<RouterBackupService> service = container->read(routerBackupServiceProvider);
        co_await service->remove(backup);
        if (container) {
            // The list is reloaded after the service removes the file so the deleted row goes
            // away.
            container->invalidate(routerLocalBackupsProvider);
        }
        if (self) {
            self->setMessage(u"حُذفت النسخة"_s);
        }
    });
}

// Users restore --------------------------------------------------------------------------------

void RouterBackupController::restoreBackup(int row) {
    if (const LocalRouterBackup *backup = backupAt(row); backup && !blocked()) {
        spawn(runRestoreBackup(*backup), u"router users restore"_s);
    }
}

QCoro::Task<> RouterBackupController::runRestoreBackup(LocalRouterBackup backup) {
    if (!m_container) {
        // Without a container an already finished empty task is returned, so the spawn still
        // receives a task.
        return []() -> QCoro::Task<> { co_return; }();
    }
    return askRestoreAfter(m_container->read(routerBackupServiceProvider)->readText(backup), backup.fileName());
}

// The read does not run through runBusy, so reading a file neither sets busy nor blocks other
// actions. A read failure is kept and reported only after checking that the controller still
// exists.
QCoro::Task<> RouterBackupController::askRestoreAfter(QCoro::Task<QString> reading, QString name) {
    QPointer<RouterBackupController> self(this);
    QString text;
    std::exception_ptr failure;
    try {
        text = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        setMessage(u"تعذرت قراءة الملف: "_s + userErrorText(failure), true);
        co_return;
    }
    askRestore(text, name);
}

bool RouterBackupController::mayPickFile() {
    return !blocked();
}

void RouterBackupController::restoreFile(const QUrl &file) {
    if (!m_busy && m_container) {
        // A URL that is not a local file is passed on as its whole string, which the read may then
        // fail on.
        spawn(runRestoreFile(file.isLocalFile() ? file.toLocalFile() : file.toString()), u"router users restore"_s);
    }
}

QCoro::Task<> RouterBackupController::runRestoreFile(QString path) {
    if (!m_container) {
        return []() -> QCoro::Task<> { co_return; }();
    }
    return askRestoreAfter(readText(m_container->read(routerBackupWorkerProvider), path), QFileInfo(path).fileName());
}

void RouterBackupController::askRestore(const QString &text, const QString &name) {
    // A file with no hotspot users gives an error message and no confirmation.
    const QList<ParsedRscUser> users = RouterBackupService::inspectUsers(text);
    if (users.isEmpty()) {
        setMessage(u"الملف \""_s + name + u"\" لا يحتوي مستخدمي هوتسبوت"_s, true);
        return;
    }
    // The whole text is held until answerRestore, which restores exactly what was shown in the
    // question.
    m_pendingRestore = text;
    Q_EMIT restoreConfirmRequested(restoreQuestion(name, users));
}

void RouterBackupController::answerRestore(bool yes) {
    if (!m_pendingRestore) {
        return;
    }
    const QString text = *m_pendingRestore;
    // The pending text is cleared whether the answer is yes or no.
    m_pendingRestore.reset();
    if (yes) {
        spawn(runRestore(text), u"router users restore"_s);
    }
}

QCoro::Task<> RouterBackupController::runRestore(QString text) {
    return runBusy([text](Screen self, Container container) -> QCoro::Task<> {
        const std::shared_ptr<RouterBackupService> service = container->read(routerBackupServiceProvider);
        // The report's counts of added, existing and invalid users and any new profiles become the
        // closing message.
        const RestoreUsersReport report = co_await service->restoreUsers(text);
        if (self) {
            self->setMessage(restoreMessage(report));
        }
    });
}

} // namespace tavix::router_backup
