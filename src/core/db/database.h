#pragma once

// An SQLite database file behind an awaited API. Every statement runs on the database's own
// worker thread; callers on the UI thread await the result and their event loop keeps running.
//
//   auto db = co_await Database::open(path);
//   Rows rows = co_await db->query(u"SELECT id FROM batches WHERE router_id = ?"_s, {routerId});
//   auto deleting = db->transaction([&](Transaction txn) -> QCoro::Task<> {
//       co_await txn.execute(u"DELETE FROM cards WHERE batch_id = ?"_s, batchId);
//   });
//   co_await std::move(deleting);
//
// GCC 12 mishandles a lambda, or a braced list, written inside a co_await expression (it
// destroys the closure twice, or refuses the list): make the task first, then await it.
//
// Values are always bound to `?` placeholders; only constant table and column names go into the
// statement text. An open transaction owns the database until it commits or rolls back: other
// statements wait for their turn, so nothing slips into it. Statements of the transaction itself
// go through its `Transaction` handle; awaiting the database's own statements (or a second
// transaction) inside a transaction waits forever.

#include "core/db/row.h"
#include "core/utils/app_exception.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace tavix::db {

using SqlArgs = QVariantList;

struct ExecResult {
    qint64 changes = 0;      // rows changed by the statement
    qint64 lastInsertId = 0; // rowid of the last inserted row of the connection
};

// A failed SQLite call. The message is for the user; the SQLite codes and text are kept apart.
class DatabaseException : public AppException {
public:
    DatabaseException(int code, int extendedCode, QString sqliteMessage);
    int code() const { return m_code; }
    int extendedCode() const { return m_extendedCode; }
    const QString &sqliteMessage() const { return m_sqliteMessage; }

private:
    int m_code;
    int m_extendedCode;
    QString m_sqliteMessage;
};

class Database;

namespace detail {
class Core;
struct TransactionState;
} // namespace detail

namespace detail {
template <typename T> QVariant sqlValue(T &&value) {
    using V = std::remove_cvref_t<T>;
    if constexpr (requires {
                      value.has_value();
                      *value;
                  } &&
                  !std::is_same_v<V, QVariant>) {
        return value.has_value() ? QVariant::fromValue(*value) : QVariant();
    } else {
        return QVariant::fromValue(std::forward<T>(value));
    }
}
template <typename... A>
concept SqlValues = sizeof...(A) > 0 &&
                    !(sizeof...(A) == 1 && (std::is_same_v<std::remove_cvref_t<A>, SqlArgs> && ...));
} // namespace detail

// Builds the values of a statement; std::optional values bind NULL when empty.
template <typename... A> SqlArgs sqlArgs(A &&...values) {
    return SqlArgs{detail::sqlValue(std::forward<A>(values))...};
}

// Where statements run: the database itself (each statement takes its turn) or an open
// transaction. A cheap copyable handle; services that may run inside their callers'
// transactions take one by value.
//
// Values are passed after the statement, one per placeholder:
//   co_await txn.execute(u"UPDATE cards SET status = ? WHERE id = ?"_s, status, cardId);
// (GCC 12 cannot keep a braced list such as {status, cardId} in a coroutine: build a list
// with sqlArgs() outside the co_await, or pass the values one by one.)
class Executor {
public:
    // Statements through the database, each taking its turn.
    Executor(const std::shared_ptr<Database> &database); // NOLINT: converts on purpose

    QCoro::Task<Rows> query(QString sql, SqlArgs args = {}) const;
    // The first row, or none.
    QCoro::Task<std::optional<Row>> queryFirst(QString sql, SqlArgs args = {}) const;
    // The first column of the first row; a null value when there is no row.
    QCoro::Task<QVariant> queryValue(QString sql, SqlArgs args = {}) const;
    // One statement that returns no rows (or whose rows are ignored).
    QCoro::Task<ExecResult> execute(QString sql, SqlArgs args = {}) const;
    // One statement prepared once and run for each set of arguments; returns the rows changed.
    QCoro::Task<qint64> executeMany(QString sql, std::vector<SqlArgs> argSets) const;
    // Several statements without arguments, run in order.
    QCoro::Task<> executeScript(QString sql) const;

    template <typename... A>
    requires detail::SqlValues<A...> QCoro::Task<Rows> query(QString sql, A &&...values)
    const { return query(std::move(sql), sqlArgs(std::forward<A>(values)...)); }
    template <typename... A>
    requires detail::SqlValues<A...> QCoro::Task<std::optional<Row>> queryFirst(QString sql, A &&...values)
    const { return queryFirst(std::move(sql), sqlArgs(std::forward<A>(values)...)); }
    template <typename... A>
    requires detail::SqlValues<A...> QCoro::Task<QVariant> queryValue(QString sql, A &&...values)
    const { return queryValue(std::move(sql), sqlArgs(std::forward<A>(values)...)); }
    template <typename... A>
    requires detail::SqlValues<A...> QCoro::Task<ExecResult> execute(QString sql, A &&...values)
    const { return execute(std::move(sql), sqlArgs(std::forward<A>(values)...)); }

    bool isTransaction() const { return m_transaction != nullptr; }

protected:
    Executor(std::shared_ptr<detail::Core> core, std::shared_ptr<detail::TransactionState> transaction);

    std::shared_ptr<detail::Core> m_core;
    std::shared_ptr<detail::TransactionState> m_transaction;

    friend class Database;
};

// The handle of an open transaction. Its statements run inside the transaction; once the
// transaction has ended they fail with a StateError.
class Transaction : public Executor {
public:
    bool isActive() const;

private:
    using Executor::Executor;
    friend class Database;
};

enum class TransactionMode { Deferred, Immediate, Exclusive };

// The handle of one open database file; its statements (those of Executor) each take their turn.
class Database : public Executor, public std::enable_shared_from_this<Database> {
public:
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens (creating when missing) the file at `path` read-write with foreign keys switched on.
    // While a handle of the same path is open, that handle is returned.
    static QCoro::Task<std::shared_ptr<Database>> open(QString path);

    const QString &path() const;
    bool isOpen() const;

    // Runs `body` inside one transaction: commits when it returns, rolls back when it throws
    // (and rethrows). `body` is called with the transaction's handle and returns a task; the
    // transaction's result is the task's result.
    template <typename Body> auto transaction(Body body, TransactionMode mode = TransactionMode::Deferred);

    // Waits for the statements before it, then closes the file. Later statements fail with a
    // StateError. Closing again only waits until the file is closed.
    QCoro::Task<> close();

private:
    explicit Database(std::shared_ptr<detail::Core> core);

    QCoro::Task<Transaction> begin(TransactionMode mode);
    QCoro::Task<> finish(Transaction transaction, bool commit);

    template <typename T, typename Body>
    static QCoro::Task<T> runTransaction(std::shared_ptr<Database> self, Body body, TransactionMode mode);
};

// ---- templates -------------------------------------------------------------------------------

namespace detail {
template <typename Task> struct TaskResult;
template <typename T> struct TaskResult<QCoro::Task<T>> { using type = T; };
} // namespace detail

template <typename Body> auto Database::transaction(Body body, TransactionMode mode) {
    using T = typename detail::TaskResult<std::invoke_result_t<Body &, Transaction>>::type;
    return runTransaction<T>(shared_from_this(), std::move(body), mode);
}

template <typename T, typename Body>
QCoro::Task<T> Database::runTransaction(std::shared_ptr<Database> self, Body body, TransactionMode mode) {
    Transaction txn = co_await self->begin(mode);
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    try {
        if constexpr (std::is_void_v<T>) {
            QCoro::Task<> work = body(txn);
            co_await std::move(work);
            result = true;
        } else {
            QCoro::Task<T> work = body(txn);
            result.emplace(co_await std::move(work));
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        co_await self->finish(txn, false);
        std::rethrow_exception(error);
    }
    co_await self->finish(txn, true);
    if constexpr (!std::is_void_v<T>) {
        co_return std::move(*result);
    }
}

} // namespace tavix::db
