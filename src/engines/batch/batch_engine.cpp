/*
 * Generates hotspot card batches in two phases and re-sends stored batches to the router. prepare
 * checks the lock and the request, reads the router user format, runs the expiry preflight,
 * collects every name already in use and draws unique credentials. commit stores the batch and its
 * cards in one transaction, optionally pushes them to the router in chunks with retries, always
 * writes an audit record, and then rethrows the most serious error it met. resyncBatch adds the
 * live cards missing from the router and reports names held by other users. All router, store,
 * clock and lock access goes through the Services filled by buildBatchEngine.
 */
#include "engines/batch/batch_engine.h"

#include "core/db/app_database.h"
#include "core/security/lock_exceptions.h"
#include "core/utils/formatters.h"
#include "domain/cards/cards_providers.h"
#include "domain/router_scripts/router_scripts_store.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "infrastructure/mikrotik/comment_markers.h"
#include "infrastructure/mikrotik/router_text.h"

#include <QCoro/QCoroTimer>
#include <QJsonArray>
#include <QPointer>
#include <QJsonObject>
#include <QSet>

#include <chrono>

using namespace Qt::StringLiterals;

namespace tavix::batch {

using cards::CardBatch;
using cards::CardStatus;
using cards::HotspotCard;
using mikrotik::MikroTikException;
using mikrotik::RouterHotspotUser;
using security::EmergencyLockedException;

namespace {

// A null progress callback is allowed; every report is then skipped.
void report(const Progress &progress, double fraction, const QString &step) {
    if (progress) {
        progress(fraction, step);
    }
}

// Rethrows only to test the exception's type; the stored exception is not changed.
bool isLockRefusal(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const EmergencyLockedException &) {
        return true;
    } catch (...) {
        return false;
    }
}

// A router call that failed: an emergency-lock refusal goes on as it is, any other failure as
// `lead`, the router's own words in brackets, then `tail`.
[[noreturn]] void throwRouterFailure(const std::exception_ptr &failure, const QString &lead, const QString &tail) {
    if (isLockRefusal(failure)) {
        std::rethrow_exception(failure);
    }
    throw MikroTikException(lead + u" ("_s + mikrotik::routerErrorText(failure) + u") — "_s + tail, std::nullopt,
                            mikrotik::errorText(failure));
}

// Worked example: 250 items in chunks of 100 give chunks of 100, 100 and 50; an empty list gives
// no chunks. size must be at least 1.
template <typename T> QList<QList<T>> chunksOf(const QList<T> &items, int size) {
    QList<QList<T>> out;
    for (qsizetype i = 0; i < items.size(); i += size) {
        out.append(items.mid(i, size));
    }
    return out;
}

// The router user of one card.
RouterHotspotUser routerUser(const HotspotCard &card, QString comment, QString email,
                             std::optional<qint64> limitBytes, std::optional<QString> limitUptime) {
    RouterHotspotUser user;
    user.name = card.username;
    user.password = card.password;
    user.profile = card.profile;
    user.comment = std::move(comment);
    user.email = std::move(email);
    user.limitBytesTotal = limitBytes;
    user.limitUptime = std::move(limitUptime);
    return user;
}

QJsonArray toJson(const QList<int> &numbers) {
    QJsonArray out;
    for (int n : numbers) {
        out.append(n);
    }
    return out;
}

} // namespace

BatchEngine::BatchEngine(Services services) : m_s(std::move(services)) {}

// With no lock service configured, every action is allowed.
QCoro::Task<> BatchEngine::ensureUnlocked(QString action) {
    if (m_s.lock) {
        co_await m_s.lock->ensureUnlocked(action);
    }
}

// A missing reader or any failure while reading falls back to the default format, so generation
// never stops here.
QCoro::Task<RouterUserFormat> BatchEngine::readFormat() {
    std::optional<RouterUserFormat> format;
    if (m_s.readFormat) {
        try {
            format = co_await m_s.readFormat();
        } catch (...) {
            format.reset();
        }
    }
    co_return format.value_or(RouterUserFormat::defaultFormat());
}

QCoro::Task<ExpiryEnforcement> BatchEngine::preflight(RouterUserFormat format, CardTimeMode mode, QString profile,
                                                      bool online, std::optional<QString> routerUptime,
                                                      std::optional<qint64> validitySeconds, qint64 windowSeconds) {
    // An unknown answer, from a missing service or from a failure, is passed on as nullopt rather
    // than as false.
    std::optional<bool> fromComment;
    if (m_s.validityFromComment) {
        try {
            fromComment = co_await m_s.validityFromComment(format);
        } catch (...) {
            fromComment.reset();
        }
    }
    ExpiryPreflight check(m_s.router, m_s.clock, m_s.vuvazuv);
    // ensureEngine is passed as a callback, so the preflight decides whether the validity engine
    // has to be installed and checked.
    ExpiryEnforcement decided = co_await check.run([this]() { return ensureEngine(); }, format, mode, profile, online,
                                                   routerUptime, validitySeconds, windowSeconds, fromComment);
    co_return decided;
}

// Two stages: make sure the engine is installed, then read its status. A lock refusal, or a router
// error whose message already names the engine, is rethrown unchanged; any other install error is
// replaced by the friendly install error. A status that cannot be read, or is not ready, stops the
// upload with its own message.
QCoro::Task<> BatchEngine::ensureEngine() {
    std::exception_ptr failure;
    try {
        co_await m_s.router->ensureValidityEngine();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (isLockRefusal(failure)) {
            std::rethrow_exception(failure);
        }
        const MikroTikException *router = mikrotik::asMikroTikException(failure);
        if (router && router->message().contains(u"محرك الصلاحية"_s)) {
            std::rethrow_exception(failure);
        }
        throw mikrotik::ValidityEngine::friendlyInstallError(failure);
    }
    mikrotik::ValidityEngineStatus status;
    try {
        status = co_await m_s.router->getValidityEngineStatus();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        throwRouterFailure(failure, u"تعذّر التحقق من محرك الصلاحية المتواصلة بعد تثبيته"_s,
                           u"لم تُرفع الكروت حتى لا تُنشأ كروت لا تنتهي. أعد المحاولة أو ثبّته من الإعدادات ← سكربتات الراوتر"_s);
    }
    if (!engineReady(status)) {
        throw MikroTikException(u"محرك الصلاحية المتواصلة غير جاهز على الراوتر ("_s + status.label() +
                                u") — لم تُرفع الكروت حتى لا تُنشأ كروت لا تنتهي. ثبّته من الإعدادات ← سكربتات الراوتر ثم أعد المحاولة"_s);
    }
}

// Worked example: 3600 seconds on a profile with 3 shared users gives a cap of 10800; a profile
// with 1 or no shared users, or a failed profile read, gives 3600; no seconds, or fewer than 1,
// gives no cap. When several profiles share the name, the last match wins.
QCoro::Task<std::optional<qint64>> BatchEngine::uptimeCapFor(std::shared_ptr<mikrotik::MikroTikClient> client,
                                                             QString profile, std::optional<qint64> seconds) {
    if (!seconds || *seconds < 1) {
        co_return std::nullopt;
    }
    qint64 multiplier = 1;
    try {
        const QList<mikrotik::HotspotProfileInfo> profiles = co_await client->getHotspotProfileInfos();
        for (const auto &info : profiles) {
            if (info.name == profile && info.sharedUsers && *info.sharedUsers >= 2) {
                multiplier = *info.sharedUsers;
            }
        }
    } catch (...) {
        multiplier = 1;
    }
    co_return *seconds * multiplier;
}

// Nothing is stored here; the result only feeds commit. Without a push, the preflight runs offline
// first; with a push, the router's names are read before the preflight runs online.
QCoro::Task<PreparedBatch> BatchEngine::prepare(BatchRequest request, Progress progress) {
    co_await ensureUnlocked(generateAction);
    if (const std::optional<QString> invalid = request.validationError()) {
        throw ArgumentError(*invalid);
    }
    const RouterUserFormat format = co_await readFormat();
    const QDateTime generatedAt = m_s.clock->now();
    const bool push = request.pushToRouter;
    if (!push) {
        co_await preflight(format, request.timeMode, request.profile, false, request.routerLimitUptime(),
                           request.validitySeconds(), request.windowSeconds());
    }

    report(progress, 0.02, u"قراءة الأسماء الموجودة"_s);
    // The taken set covers stored cards, every queued removal and, when pushing, the router's
    // users, so a drawn name clashes with none of them.
    QSet<QString> taken = co_await m_s.store->allUsernames();
    // Every queued removal counts, whatever its router: the names may come back to any of them.
    const QSet<QString> queued = co_await m_s.store->allPendingRemovalNames();
    taken.unite(queued);
    if (push) {
        std::exception_ptr failure;
        QSet<QString> onRouter;
        try {
            // A failed name read stops generation; a lock refusal passes through unchanged, and
            // any other error gets a message that suggests generating without a push.
            onRouter = co_await m_s.router->getHotspotUsernames();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            throwRouterFailure(failure, u"تعذرت قراءة أسماء المستخدمين من الراوتر"_s,
                               u"تحقق من الاتصال، أو ولّد الدفعة بدون رفع للراوتر"_s);
        }
        taken.unite(onRouter);
        report(progress, 0.04, u"التأكد من أن الكروت ستُفصل في وقتها"_s);
        co_await preflight(format, request.timeMode, request.profile, true, request.routerLimitUptime(),
                           request.validitySeconds(), request.windowSeconds());
    }

    report(progress, 0.05, u"توليد الأكواد"_s);
    PreparedBatch prepared{request, format, {}, generatedAt};
    prepared.credentials.reserve(request.count);
    // The draw budget is shared by the whole batch, not given per card, so many early collisions
    // can use it up before the count is reached.
    const qint64 maxDraws = qint64(request.count) * drawsPerCard;
    qint64 draws = 0;
    while (prepared.credentials.size() < request.count) {
        if (draws == maxDraws) {
            throw StateError(u"تعذر توليد "_s + QString::number(request.count) + u" كوداً فريداً بطول "_s +
                             QString::number(request.usernameLength) + u" — زد الطول أو غيّر نوع الأحرف."_s);
        }
        ++draws;
        // The prefix is part of the name, and names drawn earlier in this batch are already in
        // taken, so the batch has no duplicates.
        const QString name = request.usernamePrefix + m_s.ids->randomCode(request.usernameLength, request.usernameCharset);
        if (taken.contains(name)) {
            continue;
        }
        taken.insert(name);
        QString password;
        // separate draws its own password, sameCode reuses the full name with its prefix, and
        // usernameOnly leaves the password empty.
        switch (request.codeMode) {
        case CardCodeMode::separate:
            password = m_s.ids->randomCode(request.passwordLength, request.passwordCharset);
            break;
        case CardCodeMode::sameCode:
            password = name;
            break;
        case CardCodeMode::usernameOnly:
            break;
        }
        prepared.credentials.append({name, password});
        const qsizetype j = prepared.credentials.size();
        // Every yieldEvery credentials, progress moves through 0.05 to 0.20, and the zero-length
        // sleep suspends the coroutine so the event loop can run between chunks of drawing.
        if (j % yieldEvery == 0) {
            report(progress, 0.05 + 0.15 * double(j) / request.count,
                   u"توليد الأكواد "_s + QString::number(j) + u'/' + QString::number(request.count));
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        }
    }
    co_return prepared;
}

QCoro::Task<BatchResult> BatchEngine::commit(PreparedBatch prepared, Progress progress,
                                             std::function<void(const CardBatch &)> batchSaved) {
    co_await ensureUnlocked(generateAction);
    const BatchRequest &request = prepared.request;
    const RouterUserFormat &format = prepared.format;
    const bool push = request.pushToRouter;
    const CardTimeMode mode = request.timeMode;
    // The time values come from the request: markerSeconds only for the window modes, and the
    // duration of the comment is the window for UsageWindow and the validity otherwise.
    const std::optional<qint64> storedValidity = request.storedValiditySeconds();
    const std::optional<QString> limitText = request.routerLimitUptime();
    std::optional<qint64> cap;
    if (push) {
        // The shared-users cap is looked up only when pushing; without a push, limitUptimeFor gets
        // no cap.
        cap = co_await uptimeCapFor(m_s.router, request.profile, request.validitySeconds());
    }
    const std::optional<QString> userUptime = format.limitUptimeFor(mode, limitText, cap);
    const bool withWindow = mode == CardTimeMode::Continuous || mode == CardTimeMode::UsageWindow;
    const std::optional<qint64> markerSeconds = withWindow ? storedValidity : std::nullopt;
    const std::optional<qint64> duration =
        mode == CardTimeMode::UsageWindow ? std::optional<qint64>(request.windowSeconds()) : request.validitySeconds();

    report(progress, 0.22, u"حفظ الدفعة في المخزن"_s);
    BatchResult result;
    // The serials are reserved inside the same transaction as the rows, so they commit together.
    // Card i gets firstSerial + i: with firstSerial 500 and three credentials, the serials are
    // 500, 501 and 502.
    auto saving = m_s.database->transaction([&](db::Transaction txn) -> QCoro::Task<> {
        const ids::Reservation reserved = co_await m_s.ids->reserve(txn, int(prepared.credentials.size()));
        QList<HotspotCard> cards;
        cards.reserve(prepared.credentials.size());
        for (qsizetype i = 0; i < prepared.credentials.size(); ++i) {
            HotspotCard card;
            card.serial = reserved.firstSerial + i;
            card.id = ids::IdGenerator::cardId(request.cardIdPrefix, card.serial);
            card.batchId = reserved.batchId;
            card.username = prepared.credentials.at(i).first;
            card.password = prepared.credentials.at(i).second;
            card.profile = request.profile;
            card.dataQuota = request.dataLabel;
            card.timeLimit = request.timeLabel;
            card.price = request.unitPrice;
            card.status = CardStatus::Generated;
            card.createdAt = prepared.generatedAt;
            card.updatedAt = prepared.generatedAt;
            cards.append(card);
        }
        CardBatch batch;
        batch.id = reserved.batchId;
        batch.routerId = co_await m_s.store->activeRouterId(txn);
        batch.createdAt = prepared.generatedAt;
        batch.cardCount = cards.size();
        batch.profile = request.profile;
        batch.dataQuota = request.dataLabel;
        batch.timeLimit = request.timeLabel;
        batch.unitPrice = request.unitPrice;
        batch.unitCost = request.unitCost;
        batch.templateId = request.settings.templateId;
        batch.settingsJson = request.settings.toJsonString();
        batch.routerSynced = false;
        batch.note = request.note;
        batch.limitBytesTotal = request.limitBytesTotal;
        batch.limitUptime = limitText;
        batch.timeMode = mode;
        batch.validitySeconds = storedValidity;
        // Only a batch pushed to a demo client is marked as demo; an unpushed batch never is.
        batch.isDemo = push && m_s.router->isDemo();
        batch.origin = u"app"_s;
        co_await m_s.store->insertBatchWithCards(batch, cards, txn);
        // result is filled through the by-reference capture, and it is only read after the
        // transaction has been awaited.
        result.batch = batch;
        result.cards = cards;
    });
    co_await std::move(saving);
    // The callback gets the stored batch before any push, so the caller sees it even if the push
    // later throws.
    if (batchSaved) {
        batchSaved(result.batch);
    }

    // From here on the batch is stored: whatever happens, the audit record is written.
    std::exception_ptr lockRefusal;
    std::exception_ptr interrupted;
    if (push) {
        const QList<QList<HotspotCard>> chunks = chunksOf(result.cards, chunkSize);
        const int n = int(chunks.size());
        int k = 0;
        try {
            // Chunks are numbered from 1. After a lock refusal, every remaining chunk is recorded
            // as failed without being tried.
            for (k = 1; k <= n; ++k) {
                if (lockRefusal) {
                    result.failedChunks.append(k);
                    continue;
                }
                QList<RouterHotspotUser> users;
                users.reserve(chunks.at(k - 1).size());
                for (const HotspotCard &card : chunks.at(k - 1)) {
                    const RouterUserValues values{result.batch.id, card.id,      request.unitPrice, request.note,
                                                  card.profile,    duration,     mode};
                    users.append(routerUser(card, format.comment(values, markerSeconds), format.email(values),
                                            request.limitBytesTotal, userUptime));
                }
                // Before each attempt, progress moves through 0.25 to 0.85 by chunk, and the step
                // text names the attempt from the second one on.
                auto attempt = [&progress, k, n](int number) {
                    QString step = u"رفع الدفعة "_s + QString::number(k) + u'/' + QString::number(n) +
                                   u" إلى الراوتر"_s;
                    if (number > 1) {
                        step += u" (محاولة "_s + QString::number(number) + u')';
                    }
                    report(progress, 0.25 + 0.6 * double(k - 1) / n, step);
                };
                std::exception_ptr failed;
                try {
                    // A router failure of a chunk comes back in outcome.error: that chunk is
                    // recorded as failed, later chunks are still sent, and commit does not throw
                    // for it.
                    const PushOutcome outcome = co_await pushWithRetries(users, attempt);
                    failed = outcome.error;
                } catch (const EmergencyLockedException &) {
                    lockRefusal = std::current_exception();
                }
                if (failed || lockRefusal) {
                    result.failedChunks.append(k);
                }
            }
            // router_synced is set only when every chunk arrived.
            if (result.failedChunks.isEmpty()) {
                report(progress, 0.9, u"تحديث حالة المزامنة"_s);
                QVariantMap synced{{u"router_synced"_s, 1}};
                co_await m_s.store->updateBatch(result.batch.id, synced);
                result.batch.routerSynced = true;
            }
        } catch (...) {
            // Worked example: an error thrown while sending chunk 3 of 5 records chunks 3, 4 and 5
            // as failed; one thrown by updateBatch after the loop leaves k at n + 1, so nothing is
            // added.
            interrupted = std::current_exception();
            // The chunk that was under way and every later one did not arrive.
            for (int rest = std::max(k, 1); rest <= n; ++rest) {
                if (!result.failedChunks.contains(rest)) {
                    result.failedChunks.append(rest);
                }
            }
        }
    }

    // The audit record is written even after an interruption; afterwards the interruption is
    // rethrown first, then an audit failure, then a lock refusal.
    std::exception_ptr auditFailure;
    try {
        co_await auditCreated(result, request, push);
    } catch (...) {
        auditFailure = std::current_exception();
    }
    if (interrupted) {
        std::rethrow_exception(interrupted);
    }
    if (auditFailure) {
        std::rethrow_exception(auditFailure);
    }
    if (lockRefusal) {
        std::rethrow_exception(lockRefusal);
    }
    report(progress, 1.0, u"اكتمل"_s);
    co_return result;
}

QCoro::Task<> BatchEngine::auditCreated(const BatchResult &result, const BatchRequest &request, bool pushed) {
    // firstCard and lastCard are empty strings when the batch has no cards.
    QJsonObject details{{u"count"_s, qint64(result.cards.size())},
                        {u"profile"_s, request.profile},
                        {u"template"_s, result.batch.templateId},
                        {u"codeMode"_s, card_code_mode::name(request.codeMode)},
                        {u"timeMode"_s, card_time_mode::name(request.timeMode)},
                        {u"pushedToRouter"_s, pushed},
                        {u"failedChunks"_s, toJson(result.failedChunks)},
                        {u"firstCard"_s, result.cards.isEmpty() ? QString() : result.cards.first().id},
                        {u"lastCard"_s, result.cards.isEmpty() ? QString() : result.cards.last().id}};
    if (result.batch.validitySeconds) {
        details.insert(u"validitySeconds"_s, *result.batch.validitySeconds);
    }
    co_await m_s.audit->record(audit::AuditAction::batchCreated, u"batch"_s, result.batch.id, details);
}

// Makes up to pushAttempts attempts. From the second attempt on, the router's names are read again
// and users already there are dropped; if that read fails, every pending user is sent again. A
// partial add removes the users it added. The waits are 300 ms times the attempt number, with none
// after the last. A lock refusal and any exception that is not a MikroTikException propagate;
// other failures return as the error, which is only set while users remain pending.
QCoro::Task<BatchEngine::PushOutcome> BatchEngine::pushWithRetries(QList<RouterHotspotUser> users,
                                                             std::function<void(int attempt)> attempt) {
    QList<RouterHotspotUser> pending = std::move(users);
    std::exception_ptr last;
    for (int number = 1; number <= pushAttempts && !pending.isEmpty(); ++number) {
        if (attempt) {
            attempt(number);
        }
        if (number > 1) {
            // Users of an earlier attempt may have arrived although it failed: never add twice.
            std::optional<QSet<QString>> present;
            try {
                present = co_await m_s.router->getHotspotUsernames();
            } catch (...) {
                present.reset();
            }
            if (present) {
                pending.removeIf([&](const RouterHotspotUser &u) { return present->contains(u.name); });
                if (pending.isEmpty()) {
                    co_return PushOutcome{};
                }
            }
        }
        std::exception_ptr failure;
        try {
            co_await m_s.router->addHotspotUsers(pending);
            co_return PushOutcome{};
        } catch (const EmergencyLockedException &) {
            throw;
        } catch (const mikrotik::PartialAddException &partial) {
            const QSet<QString> added(partial.added().cbegin(), partial.added().cend());
            pending.removeIf([&](const RouterHotspotUser &u) { return added.contains(u.name); });
            failure = std::current_exception();
        } catch (const MikroTikException &) {
            failure = std::current_exception();
        }
        last = failure;
        if (number < pushAttempts) {
            co_await m_s.clock->sleep(std::chrono::milliseconds(300 * number));
        }
    }
    co_return PushOutcome{pending.isEmpty() ? nullptr : last};
}

// The batch must belong to the active router; a demo batch is refused when the client is a real
// router.
QCoro::Task<int> BatchEngine::resyncBatch(QString batchId) {
    co_await ensureUnlocked(resyncAction);
    const std::optional<CardBatch> found = co_await m_s.store->getBatch(batchId);
    if (!found) {
        throw StateError(u"الدفعة غير موجودة"_s);
    }
    const CardBatch batch = *found;
    co_await m_s.store->ensureActiveRouterBatch(batch);
    if (batch.isDemo && !m_s.router->isDemo()) {
        throw StateError(
            u"هذه دفعة تجريبية أُنشئت بدون راوتر حقيقي — لا تُرفع إلى راوترك. احذفها من \"تنظيف البيانات التجريبية\" وولّد دفعة جديدة"_s);
    }
    const QList<HotspotCard> all = co_await m_s.store->cardsOfBatch(batch.id);
    QList<HotspotCard> live;
    QStringList names;
    // Only cards in these four statuses are checked against the router and pushed again; cards in
    // any other status are left out.
    for (const HotspotCard &card : all) {
        if (card.status == CardStatus::Generated || card.status == CardStatus::Printed ||
            card.status == CardStatus::Sold || card.status == CardStatus::Active) {
            live.append(card);
            names.append(card.username);
        }
    }
    const RouterUserFormat format = co_await readFormat();
    const QList<RouterHotspotUser> onRouter = co_await m_s.router->getHotspotUsersByNames(names);
    QHash<QString, RouterHotspotUser> byName;
    for (const RouterHotspotUser &user : onRouter) {
        byName.insert(user.name, user);
    }
    // Imported batches and batches from the admin skip the ownership check, so any user of the
    // same name counts as their own.
    const bool trusted = batch.isImported() || batch.isFromAdmin();
    QList<HotspotCard> missing;
    QStringList conflicts;
    for (const HotspotCard &card : live) {
        const auto it = byName.constFind(card.username);
        if (it == byName.cend()) {
            missing.append(card);
        } else if (!trusted &&
                   !format.isOwn(it->comment, it->email, it->name,
                                 RouterUserValues::ofBatch(batch, card.id, card.profile))) {
            conflicts.append(card.id);
        }
    }

    const CardTimeMode mode = batch.timeMode;
    // s is the validity to resend: for UsageWindow the stored validity; for Continuous the stored
    // validity, or else the parsed limitUptime; for other modes nothing. A value of zero or less
    // leaves it empty.
    const qint64 parsedUptime = batch.limitUptime ? parseRouterOsDuration(*batch.limitUptime).count() : 0;
    std::optional<qint64> s;
    if (mode == CardTimeMode::UsageWindow) {
        s = batch.validitySeconds;
    } else if (mode == CardTimeMode::Continuous) {
        s = batch.validitySeconds ? batch.validitySeconds : std::optional<qint64>(parsedUptime);
    }
    if (s && *s <= 0) {
        s.reset();
    }

    int pushed = 0;
    if (!missing.isEmpty()) {
        // A batch with nothing missing needs no stored validity: nothing is written for it.
        if (batch.hasValidityWindow() && !s) {
            throw StateError(u"الدفعة \"متواصل من أول دخول\" بلا مدة محفوظة — لا يمكن رفعها"_s);
        }
        // Continuous cards get no limitUptime text; for modes without a window, the parsed uptime
        // is passed as the validity when it is positive.
        const std::optional<QString> uptimeText =
            mode == CardTimeMode::Continuous ? std::nullopt : batch.limitUptime;
        const std::optional<qint64> validity =
            batch.hasValidityWindow() ? s : (parsedUptime > 0 ? std::optional<qint64>(parsedUptime) : std::nullopt);
        co_await preflight(format, mode, batch.profile, true, uptimeText, validity,
                           mode == CardTimeMode::UsageWindow ? s.value_or(0) : 0);
        std::optional<qint64> cap;
        if (mode != CardTimeMode::UsageWindow) {
            cap = co_await uptimeCapFor(m_s.router, batch.profile, s ? s : batch.validitySeconds);
        }
        const std::optional<QString> userUptime = format.limitUptimeFor(mode, uptimeText, cap);
        for (const QList<HotspotCard> &chunk : chunksOf(missing, chunkSize)) {
            QList<RouterHotspotUser> users;
            for (const HotspotCard &card : chunk) {
                const RouterUserValues values = RouterUserValues::ofBatch(batch, card.id, card.profile);
                QString comment = format.baseComment(values);
                // The marker is appended to the base comment only when the format writes one, and
                // the result is trimmed of surrounding spaces.
                if (format.writesValidityMarker()) {
                    comment = (comment + mikrotik::ValidityMarkers::validityToken(s)).trimmed();
                }
                users.append(routerUser(card, comment, format.email(values), batch.limitBytesTotal, userUptime));
            }
            // No progress is reported here; the first chunk that still fails stops the resync, and
            // the chunks sent before it stay on the router with no audit record written.
            const PushOutcome outcome = co_await pushWithRetries(users, {});
            if (outcome.error) {
                std::rethrow_exception(outcome.error);
            }
            pushed += int(chunk.size());
        }
    }

    // Conflicts do not stop the push: the audit records both counts, router_synced is set only
    // when there are none, and otherwise a StateError lists up to five card ids, ending with an
    // ellipsis when there are six or more.
    QJsonObject details{{u"resynced"_s, pushed}};
    if (!conflicts.isEmpty()) {
        details.insert(u"conflicts"_s, QJsonArray::fromStringList(conflicts));
    }
    co_await m_s.audit->record(audit::AuditAction::batchUpdated, u"batch"_s, batch.id, details);
    if (conflicts.isEmpty()) {
        QVariantMap synced{{u"router_synced"_s, 1}};
        co_await m_s.store->updateBatch(batch.id, synced);
        co_return pushed;
    }
    throw StateError(u"رُفع "_s + QString::number(pushed) + u" كارت، لكن "_s + QString::number(conflicts.size()) +
                     u" اسم مستخدم موجود على الراوتر لمستخدم آخر ("_s + conflicts.mid(0, 5).join(u"، "_s) +
                     (conflicts.size() >= 6 ? u"…"_s : QString()) + u") — ألغِ هذه الكروت"_s);
}

std::shared_ptr<BatchEngine> buildBatchEngine(state::Ref &ref) {
    BatchEngine::Services s;
    s.store = ref.watch(cards::cardsRepositoryProvider);
    s.database = ref.watch(db::dbProvider);
    s.ids = ref.watch(ids::idGeneratorProvider);
    s.router = ref.watch(mikrotik::mikrotikClientProvider);
    s.audit = ref.watch(audit::auditLogProvider);
    s.clock = ref.watch(appClockProvider);
    s.lock = ref.watch(security::emergencyLockProvider);
    QPointer<state::ProviderContainer> container(&ref.container());
    // Once the container is gone this throws; BatchEngine::readFormat catches that and falls back
    // to the default format.
    s.readFormat = [container]() -> QCoro::Task<RouterUserFormat> {
        if (!container) {
            throw StateError(u"تعذرت قراءة صيغة مستخدمي الراوتر"_s);
        }
        RouterUserFormat format = co_await container->future(routerUserFormatProvider);
        co_return format;
    };
    s.validityFromComment = validityFromCommentOf(ref.watch(router_scripts::routerScriptsStoreProvider));
    return std::make_shared<BatchEngine>(std::move(s));
}

} // namespace tavix::batch
