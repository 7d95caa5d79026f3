// Scripts, schedulers, the validity engine, files, the backup and the log over REST.

#include "infrastructure/mikrotik/rest/router_os_rest_client.h"

#include "infrastructure/mikrotik/validity_engine.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace tavix::mikrotik::rest {

namespace {

// These are the script, scheduler and file menu paths. The column lists below are passed as
// .proplist values, so replies carry only those fields.
const QString scriptPath = u"/system/script"_s;
const QString schedulerPath = u"/system/scheduler"_s;
const QString filePath = u"/file"_s;
const QString scriptColumns = u".id,name,source,policy,comment"_s;
// Includes disabled, interval, on-event and policy, which ensureValidityEngine and
// getValidityEngineStatus compare against the engine's expected values.
const QString schedulerColumns = u".id,name,on-event,interval,policy,disabled"_s;

} // namespace

// Sends one request per requested name, in the given order, and keeps only rows whose name equals
// it exactly. An empty list sends nothing and returns nothing. A name with no script adds no
// entry, and a name given twice yields its script twice.
QCoro::Task<QList<RouterScriptInfo>> RouterOsRestClient::getScripts(QStringList names) {
    QList<RouterScriptInfo> scripts;
    for (const QString &name : std::as_const(names)) {
        const QList<RouterRow> rows = co_await getList(scriptPath, byName(name, scriptColumns), true);
        for (const RouterRow &row : rows) {
            if (rowText(row, u"name"_s) == name) {
                scripts << RouterScriptInfo::fromRow(row);
            }
        }
    }
    co_return scripts;
}

// Creates or updates by name. A new script gets dont-require-permissions set to no, plus a comment
// only when one is given. An existing script has only its source and policy replaced, so its
// comment stays as it was.
QCoro::Task<> RouterOsRestClient::putScript(RouterScriptSpec spec) {
    const std::optional<RouterRow> existing = co_await findByName(scriptPath, spec.name, u".id,name"_s);
    if (!existing) {
        QJsonObject body{{u"name"_s, spec.name},
                         {u"source"_s, spec.source},
                         {u"policy"_s, spec.policy},
                         {u"dont-require-permissions"_s, u"no"_s}};
        if (!spec.comment.isEmpty()) {
            body.insert(u"comment"_s, spec.comment);
        }
        co_await send("PUT", scriptPath, body);
        co_return;
    }
    const QJsonObject body{{u"source"_s, spec.source}, {u"policy"_s, spec.policy}};
    co_await send("PATCH", scriptPath + u'/' + pathValue(rowText(*existing, u".id"_s)), body);
}

QCoro::Task<> RouterOsRestClient::removeScript(QString name) {
    co_await removeByName(scriptPath, name);
}

// The run command takes the script's .id in the body rather than in the path; idOf resolves it
// from the name first.
QCoro::Task<> RouterOsRestClient::runScript(QString name) {
    const QString id = co_await idOf(scriptPath, name, RouterItemKind::script);
    const QJsonObject body{{u".id"_s, id}};
    co_await send("POST", scriptPath + u"/run"_s, body);
}

// Uses the same exact-name filtering and ordering as getScripts, applied to scheduler entries.
QCoro::Task<QList<RouterSchedulerInfo>> RouterOsRestClient::getSchedulers(QStringList names) {
    QList<RouterSchedulerInfo> schedulers;
    for (const QString &name : std::as_const(names)) {
        const QList<RouterRow> rows = co_await getList(schedulerPath, byName(name, schedulerColumns));
        for (const RouterRow &row : rows) {
            if (rowText(row, u"name"_s) == name) {
                schedulers << RouterSchedulerInfo::fromRow(row);
            }
        }
    }
    co_return schedulers;
}

// Returns every scheduler, unfiltered, each converted whole.
QCoro::Task<QList<RouterSchedulerInfo>> RouterOsRestClient::listSchedulers() {
    const QList<RouterRow> rows = co_await getList(schedulerPath, u".proplist="_s + schedulerColumns);
    QList<RouterSchedulerInfo> schedulers;
    for (const RouterRow &row : rows) {
        schedulers << RouterSchedulerInfo::fromRow(row);
    }
    co_return schedulers;
}

// Creates or updates by name. A new scheduler starts at startup. An existing one takes interval,
// on-event and policy from the spec and is re-enabled, while its start time and comment stay
// untouched.
QCoro::Task<> RouterOsRestClient::putScheduler(RouterSchedulerSpec spec) {
    const std::optional<RouterRow> existing = co_await findByName(schedulerPath, spec.name, u".id,name"_s);
    if (!existing) {
        QJsonObject body{{u"name"_s, spec.name},
                         {u"interval"_s, spec.interval},
                         {u"start-time"_s, u"startup"_s},
                         {u"on-event"_s, spec.onEvent},
                         {u"policy"_s, ValidityEngine::policy}};
        if (!spec.comment.isEmpty()) {
            body.insert(u"comment"_s, spec.comment);
        }
        co_await send("PUT", schedulerPath, body);
        co_return;
    }
    const QJsonObject body{{u"interval"_s, spec.interval},
                           {u"on-event"_s, spec.onEvent},
                           {u"policy"_s, spec.policy},
                           {u"disabled"_s, u"false"_s}};
    co_await send("PATCH", schedulerPath + u'/' + pathValue(rowText(*existing, u".id"_s)), body);
}

QCoro::Task<> RouterOsRestClient::removeScheduler(QString name) {
    co_await removeByName(schedulerPath, name);
}

// The flag is sent as the text true or false, matching the string form the other PATCH bodies here
// use.
QCoro::Task<> RouterOsRestClient::setSchedulerDisabled(QString name, bool disabled) {
    const QString id = co_await idOf(schedulerPath, name, RouterItemKind::scheduler);
    const QJsonObject body{{u"disabled"_s, disabled ? u"true"_s : u"false"_s}};
    co_await send("PATCH", schedulerPath + u'/' + pathValue(id), body);
}

// Installs or repairs the engine in two steps, script then scheduler, so the scheduler step is
// never reached if the script step throws. The script is rewritten when the version parsed from
// its source differs from ValidityEngine::version, or when its policy does not cover the required
// one. The scheduler is rewritten when it is disabled or when its interval, event or policy do not
// match. Entries that are already correct get no request.
QCoro::Task<> RouterOsRestClient::ensureValidityEngine() {
    std::exception_ptr failure;
    try {
        const std::optional<RouterRow> script =
            co_await findByName(scriptPath, ValidityEngine::name, u".id,name,source,policy"_s);
        if (!script) {
            const QJsonObject body{{u"name"_s, ValidityEngine::name},
                                   {u"source"_s, ValidityEngine::scriptSource()},
                                   {u"policy"_s, ValidityEngine::policy},
                                   {u"dont-require-permissions"_s, u"no"_s},
                                   {u"comment"_s, ValidityEngine::comment}};
            co_await send("PUT", scriptPath, body);
        } else if (ValidityEngine::parseVersion(rowText(*script, u"source"_s)) != ValidityEngine::version ||
                   !ValidityEngine::policyCovers(rowText(*script, u"policy"_s))) {
            const QJsonObject body{{u"source"_s, ValidityEngine::scriptSource()}, {u"policy"_s, ValidityEngine::policy}};
            co_await send("PATCH", scriptPath + u'/' + pathValue(rowText(*script, u".id"_s)), body);
        }
        const std::optional<RouterRow> scheduler =
            co_await findByName(schedulerPath, ValidityEngine::name, schedulerColumns);
        if (!scheduler) {
            const QJsonObject body{{u"name"_s, ValidityEngine::name},
                                   {u"interval"_s, ValidityEngine::interval},
                                   {u"start-time"_s, u"startup"_s},
                                   {u"on-event"_s, ValidityEngine::onEvent},
                                   {u"policy"_s, ValidityEngine::policy},
                                   {u"comment"_s, ValidityEngine::comment}};
            co_await send("PUT", schedulerPath, body);
        } else if (RouterValues::toBool(scheduler->value(u"disabled"_s)) ||
                   !ValidityEngine::schedulerMatches(rowText(*scheduler, u"interval"_s),
                                                     rowText(*scheduler, u"on-event"_s),
                                                     rowText(*scheduler, u"policy"_s))) {
            const QJsonObject body{{u"interval"_s, ValidityEngine::interval},
                                   {u"on-event"_s, ValidityEngine::onEvent},
                                   {u"policy"_s, ValidityEngine::policy},
                                   {u"disabled"_s, u"false"_s}};
            co_await send("PATCH", schedulerPath + u'/' + pathValue(rowText(*scheduler, u".id"_s)), body);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Failures are sorted after the try block. A failure that is not a MikroTikException, and any
    // RouterConnectException, is rethrown unchanged so connection problems keep their own type.
    // Any other router error is replaced by the exception friendlyInstallError builds.
    if (failure) {
        const MikroTikException *router = asMikroTikException(failure);
        if (!router || dynamic_cast<const RouterConnectException *>(router)) {
            std::rethrow_exception(failure);
        }
        const MikroTikException friendly = ValidityEngine::friendlyInstallError(failure);
        // friendly is declared as the base type, so the object thrown is a MikroTikException copy
        // of whatever friendlyInstallError returned.
        throw friendly;
    }
}

// Performs the same two lookups and checks as ensureValidityEngine, but reports them instead of
// repairing. requiredVersion is always filled; the script and scheduler fields are set only when
// that entry exists and otherwise keep ValidityEngineStatus's defaults.
QCoro::Task<ValidityEngineStatus> RouterOsRestClient::getValidityEngineStatus() {
    const std::optional<RouterRow> script =
        co_await findByName(scriptPath, ValidityEngine::name, u".id,name,source,policy"_s);
    const std::optional<RouterRow> scheduler = co_await findByName(schedulerPath, ValidityEngine::name, schedulerColumns);
    ValidityEngineStatus status;
    status.requiredVersion = ValidityEngine::version;
    if (script) {
        status.scriptPresent = true;
        status.installedVersion = ValidityEngine::parseVersion(rowText(*script, u"source"_s));
        status.scriptPolicySufficient = ValidityEngine::policyCovers(rowText(*script, u"policy"_s));
    }
    if (scheduler) {
        status.schedulerPresent = true;
        status.schedulerEnabled = !RouterValues::toBool(scheduler->value(u"disabled"_s));
        status.schedulerMatches =
            ValidityEngine::schedulerMatches(rowText(*scheduler, u"interval"_s), rowText(*scheduler, u"on-event"_s),
                                             rowText(*scheduler, u"policy"_s));
    }
    co_return status;
}

QCoro::Task<QList<RouterFileInfo>> RouterOsRestClient::listFiles() {
    const QList<RouterRow> rows =
        co_await getList(filePath, u".proplist=.id,name,type,size,creation-time,last-modified"_s, true);
    QList<RouterFileInfo> files;
    for (const RouterRow &row : rows) {
        RouterFileInfo file = RouterFileInfo::fromRow(row);
        // File rows with an empty name are dropped from the listing.
        if (!file.name.isEmpty()) {
            files << file;
        }
    }
    co_return files;
}

QCoro::Task<QString> RouterOsRestClient::readTextFile(QString name, qint64 maxBytes) {
    // JSON strings arrive decoded, so a chunk may end in half a character.
    RouterFileInfo::TextChunkReader reader = [this, name](qint64 offset, qint64 size) {
        return readChunk(name, offset, size);
    };
    auto fallback = [this, name](std::exception_ptr) -> QCoro::Task<QString> { return readWholeFile(name); };
    co_return co_await RouterFileInfo::readChunked(fallback, RouterFileInfo::wholeCharacterChunks(reader), maxBytes);
}

// Asks /file/read for one chunk, sending chunk-size and offset as decimal text. The reply may be
// an object or an array whose first element is used. An empty array, a non-object, or a null or
// missing value gives std::nullopt. For [{"data":"abc"}] the result is "abc", and for [] it is
// nullopt.
QCoro::Task<std::optional<QString>> RouterOsRestClient::readChunk(QString name, qint64 offset, qint64 size) {
    const QJsonObject body{{u"file"_s, name}, {u"chunk-size"_s, QString::number(size)}, {u"offset"_s, QString::number(offset)}};
    QJsonValue reply = co_await send("POST", filePath + u"/read"_s, body);
    if (reply.isArray()) {
        const QJsonArray list = reply.toArray();
        if (list.isEmpty()) {
            co_return std::nullopt;
        }
        reply = list.first();
    }
    if (!reply.isObject()) {
        co_return std::nullopt;
    }
    const QJsonObject object = reply.toObject();
    // The text is taken from data when that key exists, and from ret only otherwise.
    const QJsonValue data = object.contains(u"data"_s) ? object.value(u"data"_s) : object.value(u"ret"_s);
    if (data.isUndefined() || data.isNull()) {
        co_return std::nullopt;
    }
    std::optional<QString> text = RouterValues::str(data.toVariant());
    co_return text;
}

// Reads the file through the listing's contents field, matching the name exactly. If no row
// matches, missingItem is raised for a file.
QCoro::Task<QString> RouterOsRestClient::readWholeFile(QString name) {
    const QList<RouterRow> rows =
        co_await getList(filePath, u"name="_s + queryValue(name) + u"&.proplist=name,size,contents"_s, true);
    for (const RouterRow &row : rows) {
        if (rowText(row, u"name"_s) != name) {
            continue;
        }
        const QString contents = rowText(row, u"contents"_s);
        // Contents are returned when non-empty or when size is below 1, so a file of size 0 yields
        // an empty string. A file with a positive size whose contents came back empty falls
        // through to the exception below.
        if (!contents.isEmpty() || RouterValues::toInt(row.value(u"size"_s)) < 1) {
            co_return contents;
        }
        throw MikroTikException(
            u"إصدار RouterOS هذا لا يسمح بقراءة الملفات الكبيرة عبر REST — حدّث إلى 7.13+ أو نزّل الملف من Winbox (Files)"_s);
    }
    throw ClientRules::missingItem(RouterItemKind::file, name);
}

// Deletes every row whose name matches exactly, one DELETE per .id in turn. With no match, nothing
// is sent and no error is raised; a failed DELETE ends the call before later matches are removed.
QCoro::Task<> RouterOsRestClient::removeFile(QString name) {
    const QList<RouterRow> rows = co_await getList(filePath, byName(name, u".id,name"_s), true);
    for (const RouterRow &row : rows) {
        if (rowText(row, u"name"_s) == name) {
            co_await send("DELETE", filePath + u'/' + pathValue(rowText(row, u".id"_s)));
        }
    }
}

// An empty password saves an unencrypted backup via dont-encrypt; any other value is sent as the
// backup password.
QCoro::Task<> RouterOsRestClient::saveSystemBackup(QString name, QString password) {
    QJsonObject body{{u"name"_s, name}};
    if (password.isEmpty()) {
        body.insert(u"dont-encrypt"_s, u"yes"_s);
    } else {
        body.insert(u"password"_s, password);
    }
    co_await send("POST", u"/system/backup/save"_s, body);
}

// Fetches the whole log and leaves keyword matching and the limit to RouterLogEntry::filter on
// this side, so a smaller limit does not shrink the request.
QCoro::Task<QList<RouterLogEntry>> RouterOsRestClient::getLogs(QStringList keywords, int limit) {
    const QList<RouterRow> rows = co_await getList(u"/log"_s, u".proplist=time,topics,message"_s, true);
    QList<RouterLogEntry> entries;
    entries.reserve(rows.size());
    for (const RouterRow &row : rows) {
        entries << RouterLogEntry::fromRow(row);
    }
    co_return RouterLogEntry::filter(entries, keywords, limit);
}

} // namespace tavix::mikrotik::rest
