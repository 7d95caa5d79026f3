// Router scripts and schedulers, the validity engine, router files, the system backup and the
// router log over the RouterOS API.

#include "infrastructure/mikrotik/api/router_os_api_client.h"

using namespace Qt::StringLiterals;

namespace tavix::mikrotik::api {

namespace {

// Manages router scripts, schedulers, files, the system backup and the log over the RouterOS API.
// It also keeps the validity engine, a named script plus a scheduler that runs it, installed and
// current. Scripts and schedulers follow a put pattern: findByName decides between an add with a
// comment and a /set on the found .id. getValidityEngineStatus reports the same checks that
// installValidityEngine acts on. ensureValidityEngine wraps installation so that connection errors
// pass unchanged and other router errors are rethrown as ValidityEngine::friendlyInstallError.
// File reading goes through RouterFileInfo::readChunked, with a reader built on /file/read and a
// fallback based on the file listing.
const QString scriptPath = u"/system/script"_s;
const QString schedulerPath = u"/system/scheduler"_s;
const QString filePath = u"/file"_s;
// Shared by getSchedulers, listSchedulers and engineScheduler, so each fetches the columns that
// RouterSchedulerInfo and the engine checks read.
const QString schedulerProps = u".id,name,on-event,interval,policy,disabled"_s;
const QString engineComment = u"Tavix Pro - continuous card validity"_s;

// The on-event text that installValidityEngine writes whenever the existing scheduler fails
// ValidityEngine::schedulerMatches.
QString engineOnEvent() {
    return u"/system script run "_s + ValidityEngine::name;
}

QList<RouterSchedulerInfo> schedulersOf(const QList<TextRow> &rows) {
    QList<RouterSchedulerInfo> out;
    out.reserve(rows.size());
    for (const TextRow &row : rows) {
        out << RouterSchedulerInfo::fromRow(toRouterRow(row));
    }
    return out;
}

} // namespace

QCoro::Task<QList<RouterScriptInfo>> RouterOsApiClient::getScripts(QStringList names) {
    // Duplicate names are dropped before the query is built.
    names.removeDuplicates();
    const QList<TextRow> rows = co_await byNames(scriptPath, names, u".id,name,source,policy,comment"_s);
    QList<RouterScriptInfo> scripts;
    scripts.reserve(rows.size());
    for (const TextRow &row : rows) {
        scripts << RouterScriptInfo::fromRow(toRouterRow(row));
    }
    co_return scripts;
}

QCoro::Task<> RouterOsApiClient::putScript(RouterScriptSpec spec) {
    // Only .id and name are fetched: whether a row exists decides between add and set.
    const std::optional<TextRow> existing = co_await findByName(scriptPath, spec.name, u".id,name"_s);
    if (!existing) {
        const QStringList fields{u"=name="_s + spec.name, u"=source="_s + spec.source, u"=policy="_s + spec.policy};
        // A new script gets its name, source and policy, and spec.comment is passed through
        // addWithComment.
        co_await addWithComment(scriptPath, fields, spec.comment);
        co_return;
    }
    // An existing script keeps its name and comment; only source and policy are replaced.
    const QStringList command{scriptPath + u"/set"_s, u"=.id="_s + existing->value(u".id"_s),
                              u"=source="_s + spec.source, u"=policy="_s + spec.policy};
    co_await run(command);
}

QCoro::Task<> RouterOsApiClient::removeScript(QString name) {
    co_await removeByName(scriptPath, name);
}

QCoro::Task<> RouterOsApiClient::runScript(QString name) {
    const QString id = co_await idOf(scriptPath, name, RouterItemKind::script);
    const QStringList command{scriptPath + u"/run"_s, u"=.id="_s + id};
    co_await run(command);
}

QCoro::Task<QList<RouterSchedulerInfo>> RouterOsApiClient::getSchedulers(QStringList names) {
    names.removeDuplicates();
    const QList<TextRow> rows = co_await byNames(schedulerPath, names, schedulerProps);
    co_return schedulersOf(rows);
}

QCoro::Task<QList<RouterSchedulerInfo>> RouterOsApiClient::listSchedulers() {
    const QList<TextRow> rows = co_await print(schedulerPath, schedulerProps);
    co_return schedulersOf(rows);
}

QCoro::Task<> RouterOsApiClient::putScheduler(RouterSchedulerSpec spec) {
    const std::optional<TextRow> existing = co_await findByName(schedulerPath, spec.name, u".id,name"_s);
    if (!existing) {
        const QStringList fields{u"=name="_s + spec.name, u"=interval="_s + spec.interval,
                                 u"=start-time=startup"_s, u"=on-event="_s + spec.onEvent,
                                 u"=policy="_s + spec.policy};
        co_await addWithComment(schedulerPath, fields, spec.comment);
        co_return;
    }
    // An existing scheduler is enabled again; its start time and comment stay.
    const QStringList command{schedulerPath + u"/set"_s, u"=.id="_s + existing->value(u".id"_s),
                              u"=interval="_s + spec.interval, u"=on-event="_s + spec.onEvent,
                              u"=policy="_s + spec.policy, u"=disabled=no"_s};
    co_await run(command);
}

QCoro::Task<> RouterOsApiClient::removeScheduler(QString name) {
    co_await removeByName(schedulerPath, name);
}

QCoro::Task<> RouterOsApiClient::setSchedulerDisabled(QString name, bool disabled) {
    const QString id = co_await idOf(schedulerPath, name, RouterItemKind::scheduler);
    const QStringList command{schedulerPath + u"/set"_s, u"=.id="_s + id,
                              disabled ? u"=disabled=yes"_s : u"=disabled=no"_s};
    co_await run(command);
}

// Both engine lookups search by ValidityEngine::name. The script fetch includes source so that the
// installed version can be parsed from it.
QCoro::Task<std::optional<TextRow>> RouterOsApiClient::engineScript() {
    return findByName(scriptPath, ValidityEngine::name, u".id,name,source,policy"_s);
}

QCoro::Task<std::optional<TextRow>> RouterOsApiClient::engineScheduler() {
    return findByName(schedulerPath, ValidityEngine::name, schedulerProps);
}

QCoro::Task<ValidityEngineStatus> RouterOsApiClient::getValidityEngineStatus() {
    const std::optional<TextRow> script = co_await engineScript();
    const std::optional<TextRow> scheduler = co_await engineScheduler();
    ValidityEngineStatus status;
    // requiredVersion is always filled. installedVersion and scriptPolicySufficient are set only
    // when the script exists; otherwise they keep their defaults.
    status.requiredVersion = ValidityEngine::version;
    status.scriptPresent = script.has_value();
    if (script) {
        status.installedVersion = ValidityEngine::parseVersion(script->value(u"source"_s));
        status.scriptPolicySufficient = ValidityEngine::policyCovers(script->value(u"policy"_s));
    }
    status.schedulerPresent = scheduler.has_value();
    if (scheduler) {
        status.schedulerEnabled = !RouterValues::toBool(scheduler->value(u"disabled"_s));
        status.schedulerMatches = ValidityEngine::schedulerMatches(
            scheduler->value(u"interval"_s), scheduler->value(u"on-event"_s), scheduler->value(u"policy"_s));
    }
    co_return status;
}

QCoro::Task<> RouterOsApiClient::ensureValidityEngine() {
    std::exception_ptr failure;
    // Connection failures propagate unchanged. Any other MikroTikException from installation is
    // replaced by the engine's install error built from it.
    try {
        co_await installValidityEngine();
    } catch (const RouterConnectException &) {
        throw;
    } catch (const MikroTikException &) {
        failure = std::current_exception();
    }
    if (failure) {
        throw ValidityEngine::friendlyInstallError(failure);
    }
}

// Handles the script first, so a failed script write stops the call before the scheduler is
// created or changed.
QCoro::Task<> RouterOsApiClient::installValidityEngine() {
    const QString sourceWord = u"=source="_s + ValidityEngine::scriptSource();
    const QString policyWord = u"=policy="_s + ValidityEngine::policy;
    const std::optional<TextRow> script = co_await engineScript();
    if (!script) {
        const QStringList fields{u"=name="_s + ValidityEngine::name, sourceWord, policyWord};
        co_await addWithComment(scriptPath, fields, engineComment);
    } else {
        // The script is rewritten when its parsed version differs from ValidityEngine::version or
        // its policy falls short. A current script with a sufficient policy is not touched.
        const bool current = ValidityEngine::parseVersion(script->value(u"source"_s)) == ValidityEngine::version;
        if (!current || !ValidityEngine::policyCovers(script->value(u"policy"_s))) {
            const QStringList command{scriptPath + u"/set"_s, u"=.id="_s + script->value(u".id"_s), sourceWord,
                                      policyWord};
            co_await run(command);
        }
    }

    const QString intervalWord = u"=interval="_s + ValidityEngine::interval;
    const QString onEventWord = u"=on-event="_s + engineOnEvent();
    const std::optional<TextRow> scheduler = co_await engineScheduler();
    if (!scheduler) {
        // A new scheduler starts at startup and carries the same policy word as the script.
        const QStringList fields{u"=name="_s + ValidityEngine::name, intervalWord, u"=start-time=startup"_s,
                                 onEventWord, policyWord};
        co_await addWithComment(schedulerPath, fields, engineComment);
        co_return;
    }
    // An enabled scheduler that matches needs no write. Otherwise one /set resets interval,
    // on-event and policy and enables it again.
    const bool enabled = !RouterValues::toBool(scheduler->value(u"disabled"_s));
    if (enabled && ValidityEngine::schedulerMatches(scheduler->value(u"interval"_s),
                                                    scheduler->value(u"on-event"_s),
                                                    scheduler->value(u"policy"_s))) {
        co_return;
    }
    const QStringList command{schedulerPath + u"/set"_s, u"=.id="_s + scheduler->value(u".id"_s), intervalWord,
                              onEventWord, policyWord, u"=disabled=no"_s};
    co_await run(command);
}

QCoro::Task<QList<RouterFileInfo>> RouterOsApiClient::listFiles() {
    const QList<TextRow> rows =
        co_await print(filePath, u".id,name,type,size,creation-time,last-modified"_s, QStringList(), true);
    QList<RouterFileInfo> files;
    for (const TextRow &row : rows) {
        RouterFileInfo file = RouterFileInfo::fromRow(toRouterRow(row));
        // Rows without a name are dropped from the result.
        if (!file.name.isEmpty()) {
            files << std::move(file);
        }
    }
    co_return files;
}

QCoro::Task<QString> RouterOsApiClient::readTextFile(QString name, qint64) {
    // RouterOS 7.13+ reads a file in pieces; older versions only show a small file's contents in
    // the listing.
    // Words arrive decoded as UTF-8, so a chunk may end in half a character.
    RouterFileInfo::TextChunkReader reader = [this, name](qint64 offset, qint64 size) {
        return fileChunk(name, offset, size);
    };
    RouterFileInfo::Fallback fallback = [this, name](std::exception_ptr) -> QCoro::Task<QString> {
        // The fallback lists the file by exact name and returns its contents field.
        const QStringList query{u"?name="_s + name};
        const QList<TextRow> rows = co_await print(filePath, u"name,size,contents"_s, query, true);
        for (const TextRow &row : rows) {
            if (row.value(u"name"_s) != name) {
                continue;
            }
            const QString contents = row.value(u"contents"_s);
            // Empty contents are returned only when the size parses below 1. For example, size 0
            // gives an empty string, while size 4096 with empty contents means the listing
            // withheld the file, and the error below is raised.
            if (!contents.isEmpty() || RouterFileInfo::parseRouterSize(row.value(u"size"_s)) < 1) {
                co_return contents;
            }
            throw MikroTikException(
                u"إصدار RouterOS هذا لا يسمح بقراءة الملفات الكبيرة عبر API — حدّث إلى 7.13+ أو نزّل الملف من Winbox (Files)"_s);
        }
        // No row with exactly this name means the file is missing on the router.
        throw ClientRules::missingItem(RouterItemKind::file, name);
    };
    co_return co_await RouterFileInfo::readChunked(fallback, RouterFileInfo::wholeCharacterChunks(reader));
}

QCoro::Task<std::optional<QString>> RouterOsApiClient::fileChunk(QString name, qint64 offset, qint64 size) {
    const QStringList command{u"/file/read"_s, u"=file="_s + name, u"=chunk-size="_s + QString::number(size),
                              u"=offset="_s + QString::number(offset)};
    const ApiResponse response = co_await run(command, RunMode::heavyRead);
    // The answer may arrive as a data row or only in the done reply. The first row is preferred
    // and done is used when there are no rows.
    const TextRow &source = response.rows.isEmpty() ? response.done : response.rows.first();
    // data is checked before ret. A key that is present with an empty value still counts as found,
    // while a reply with neither key yields std::nullopt.
    for (const QString &key : {u"data"_s, u"ret"_s}) {
        if (const auto value = source.constFind(key); value != source.cend()) {
            std::optional<QString> text = *value;
            co_return text;
        }
    }
    co_return std::nullopt;
}

QCoro::Task<> RouterOsApiClient::removeFile(QString name) {
    // Every listed row with exactly this name is removed, each by its own /remove. No match
    // removes nothing.
    const QStringList query{u"?name="_s + name};
    const QList<TextRow> rows = co_await print(filePath, u".id,name"_s, query, true);
    for (const TextRow &row : rows) {
        if (row.value(u"name"_s) == name) {
            const QStringList command{filePath + u"/remove"_s, u"=.id="_s + row.value(u".id"_s)};
            co_await run(command);
        }
    }
}

// A non-empty password is sent as =password=. An empty one instead asks runWithOptional to add
// =dont-encrypt=yes.
QCoro::Task<> RouterOsApiClient::saveSystemBackup(QString name, QString password) {
    QStringList command{u"/system/backup/save"_s, u"=name="_s + name};
    if (!password.isEmpty()) {
        command << u"=password="_s + password;
        co_await run(command);
        co_return;
    }
    // Versions that do not know the parameter save unencrypted without it.
    co_await runWithOptional(command, u"=dont-encrypt=yes"_s);
}

QCoro::Task<QList<RouterLogEntry>> RouterOsApiClient::getLogs(QStringList keywords, int limit) {
    // The whole log is read, and RouterLogEntry::filter then applies keywords and limit on the
    // client side.
    const QList<TextRow> rows = co_await print(u"/log"_s, u"time,topics,message"_s, QStringList(), true);
    QList<RouterLogEntry> entries;
    entries.reserve(rows.size());
    for (const TextRow &row : rows) {
        entries << RouterLogEntry::fromRow(toRouterRow(row));
    }
    co_return RouterLogEntry::filter(entries, keywords, limit);
}

} // namespace tavix::mikrotik::api
