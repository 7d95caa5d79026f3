#include "core/cloud/local_identity.h"

#include "core/cloud/account.h"
#include "core/ids/secure_random.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <openssl/crypto.h>
#include <openssl/evp.h>

using namespace Qt::StringLiterals;

namespace tavix::cloud {

namespace {

const QString schema = uR"(
CREATE TABLE IF NOT EXISTS local_auth_accounts (
    uid TEXT PRIMARY KEY,
    email TEXT UNIQUE,
    display_name TEXT,
    anonymous INTEGER NOT NULL DEFAULT 0,
    email_verified INTEGER NOT NULL DEFAULT 0,
    disabled INTEGER NOT NULL DEFAULT 0,
    password_scheme TEXT,
    password_iterations INTEGER,
    password_salt BLOB,
    password_hash BLOB,
    created_at TEXT NOT NULL,
    last_sign_in_at TEXT
);
CREATE TABLE IF NOT EXISTS local_auth_sessions (
    secret_hash TEXT PRIMARY KEY,
    uid TEXT NOT NULL REFERENCES local_auth_accounts(uid) ON DELETE CASCADE,
    created_at TEXT NOT NULL
);
)"_s;

const QString pbkdf2Scheme = u"pbkdf2-hmac-sha256"_s;
constexpr int saltBytes = 16;
constexpr int hashBytes = 32;
constexpr int sqliteConstraint = 19;

QByteArray randomBytes(int count) { return ids::secureBytes(count); }

// A user id of 28 letters and digits, as the cloud's look.
QString newUid() {
    static const QString alphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"_s;
    QString uid;
    for (int i = 0; i < 28; ++i) {
        uid += alphabet.at(ids::secureIndex(int(alphabet.size())));
    }
    return uid;
}

QString sha256Hex(const QString &text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QByteArray pbkdf2(const QString &password, const QByteArray &salt, int iterations) {
    const QByteArray secret = password.toUtf8();
    QByteArray out(hashBytes, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), hashBytes,
                          reinterpret_cast<unsigned char *>(out.data())) != 1) {
        throw StateError(u"تعذّر حساب بصمة كلمة المرور"_s);
    }
    return out;
}

QString normalizedEmail(const QString &email) { return email.trimmed().toLower(); }

bool validEmail(const QString &email) {
    static const QRegularExpression pattern(u"^[^@\\s]+@[^@\\s.]+(\\.[^@\\s.]+)+$"_s);
    return pattern.match(email).hasMatch();
}

// The checks the cloud makes of an e-mail and a new password, with its error names.
void checkNewCredentials(const QString &email, const QString &password) {
    if (email.isEmpty()) {
        throw identityServiceError(u"MISSING_EMAIL"_s);
    }
    if (!validEmail(email)) {
        throw identityServiceError(u"INVALID_EMAIL"_s);
    }
    if (password.isEmpty()) {
        throw identityServiceError(u"MISSING_PASSWORD"_s);
    }
    if (password.size() < 6) {
        throw identityServiceError(u"WEAK_PASSWORD : Password should be at least 6 characters"_s);
    }
}

// A write that gives an account its e-mail; another account that took the e-mail first (the
// column is unique) makes it fail as the cloud would.
QCoro::Task<> writeUnlessEmailTaken(std::shared_ptr<db::Database> db, QString sql, db::SqlArgs args) {
    bool taken = false;
    try {
        co_await db->execute(sql, args);
    } catch (const db::DatabaseException &e) {
        if (e.code() != sqliteConstraint) {
            throw;
        }
        taken = true;
    }
    if (taken) {
        throw identityServiceError(u"EMAIL_EXISTS"_s);
    }
}

IdentityUser userFromRow(const db::Row &row) {
    IdentityUser user;
    user.uid = row.text(u"uid");
    user.email = row.optText(u"email");
    user.displayName = row.optText(u"display_name");
    user.anonymous = row.integer(u"anonymous") != 0;
    user.emailVerified = row.integer(u"email_verified") != 0;
    if (const std::optional<QString> at = row.optText(u"last_sign_in_at")) {
        user.lastSignInAt = QDateTime::fromString(*at, Qt::ISODateWithMs);
    }
    if (!row.isNull(u"password_hash")) {
        user.providers.push_back({u"password"_s, user.email});
    }
    return user;
}

} // namespace

QString LocalIdentity::sessionKey() { return u"cloud.local_session"_s; }

LocalIdentity::LocalIdentity(DatabaseSource database, std::shared_ptr<security::SecretStore> secrets,
                             std::shared_ptr<AppClock> clock)
    : m_databaseSource(std::move(database))
    , m_secrets(std::move(secrets))
    , m_clock(std::move(clock))
    , m_worker(u"local accounts"_s) {}

LocalIdentity::~LocalIdentity() = default;

QString LocalIdentity::nowText() const { return m_clock->now().toUTC().toString(Qt::ISODateWithMs); }

QCoro::Task<std::shared_ptr<db::Database>> LocalIdentity::database() {
    if (!m_database) {
        std::shared_ptr<db::Database> database = co_await m_databaseSource();
        co_await database->executeScript(schema);
        m_database = database;
    }
    // A copy: QCoro moves from a co_returned non-const lvalue.
    std::shared_ptr<db::Database> opened = m_database;
    co_return opened;
}

QCoro::Task<LocalIdentity::PasswordHash> LocalIdentity::hashPassword(QString password) {
    PasswordHash result{pbkdf2Scheme, passwordIterations, randomBytes(saltBytes), {}};
    auto hashing = m_worker.run(
        [password, salt = result.salt, iterations = result.iterations] { return pbkdf2(password, salt, iterations); });
    result.hash = co_await std::move(hashing);
    co_return result;
}

QCoro::Task<bool> LocalIdentity::verifyPassword(QString password, std::optional<PasswordHash> stored) {
    // Without a stored hash the same work is done against a throw-away one, so that an unknown
    // e-mail takes as long as a wrong password.
    const bool known = stored && stored->scheme == pbkdf2Scheme && stored->iterations > 0 &&
                       stored->hash.size() == hashBytes;
    const PasswordHash reference = known ? *stored : PasswordHash{pbkdf2Scheme, passwordIterations,
                                                                  randomBytes(saltBytes), randomBytes(hashBytes)};
    auto hashing = m_worker.run([password, reference] {
        const QByteArray computed = pbkdf2(password, reference.salt, reference.iterations);
        return CRYPTO_memcmp(computed.constData(), reference.hash.constData(), size_t(hashBytes)) == 0;
    });
    const bool matches = co_await std::move(hashing);
    co_return known && matches;
}

QCoro::Task<std::optional<IdentityUser>> LocalIdentity::readUser(QString uid) {
    std::shared_ptr<db::Database> db = co_await database();
    const std::optional<db::Row> row =
        co_await db->queryFirst(u"SELECT * FROM local_auth_accounts WHERE uid = ?"_s, uid);
    co_return row ? std::optional<IdentityUser>(userFromRow(*row)) : std::nullopt;
}

const IdentityUser &LocalIdentity::signedInUser() const {
    if (!m_user) {
        throw identityServiceError(u"USER_NOT_FOUND"_s);
    }
    return *m_user;
}

void LocalIdentity::setUser(std::optional<IdentityUser> user) {
    m_user = std::move(user);
    notifyUserChanged();
}

QCoro::Task<> LocalIdentity::restoreSession() {
    const std::optional<QString> kept = co_await m_secrets->read(sessionKey());
    if (!kept) {
        co_return;
    }
    const QJsonObject session = QJsonDocument::fromJson(kept->toUtf8()).object();
    const QString uid = session.value(u"uid"_s).toString();
    const QString hash = sha256Hex(session.value(u"secret"_s).toString());
    std::shared_ptr<db::Database> db = co_await database();
    const std::optional<db::Row> row = co_await db->queryFirst(
        u"SELECT a.* FROM local_auth_sessions s JOIN local_auth_accounts a ON a.uid = s.uid "
        "WHERE s.secret_hash = ? AND s.uid = ? AND a.disabled = 0"_s,
        hash, uid);
    if (!row) {
        // The account was deleted or suspended, or the secret does not match: forget it.
        co_await db->execute(u"DELETE FROM local_auth_sessions WHERE secret_hash = ?"_s, hash);
        co_await m_secrets->remove(sessionKey());
        co_return;
    }
    m_sessionHash = hash;
    setUser(userFromRow(*row));
}

QCoro::Task<IdentityUser> LocalIdentity::startSession(QString uid) {
    std::shared_ptr<db::Database> db = co_await database();
    const QString secret = QString::fromLatin1(randomBytes(32).toBase64(QByteArray::Base64UrlEncoding |
                                                                        QByteArray::OmitTrailingEquals));
    const QString hash = sha256Hex(secret);
    const QString now = nowText();
    const QString previous = m_sessionHash;
    auto writing = db->transaction([uid, hash, now, previous](db::Transaction txn) -> QCoro::Task<> {
        co_await txn.execute(u"DELETE FROM local_auth_sessions WHERE secret_hash = ?"_s, previous);
        co_await txn.execute(u"INSERT INTO local_auth_sessions (secret_hash, uid, created_at) VALUES (?, ?, ?)"_s,
                             hash, uid, now);
        co_await txn.execute(u"UPDATE local_auth_accounts SET last_sign_in_at = ? WHERE uid = ?"_s, now, uid);
    });
    co_await std::move(writing);
    const QJsonObject session{{u"uid"_s, uid}, {u"secret"_s, secret}};
    co_await m_secrets->write(sessionKey(), QString::fromUtf8(QJsonDocument(session).toJson(QJsonDocument::Compact)));
    m_sessionHash = hash;
    std::optional<IdentityUser> user = co_await readUser(uid);
    if (!user) {
        throw identityServiceError(u"USER_NOT_FOUND"_s);
    }
    setUser(user);
    co_return *user;
}

QCoro::Task<> LocalIdentity::endSession() {
    std::shared_ptr<db::Database> db = co_await database();
    if (!m_sessionHash.isEmpty()) {
        co_await db->execute(u"DELETE FROM local_auth_sessions WHERE secret_hash = ?"_s, m_sessionHash);
    }
    co_await m_secrets->remove(sessionKey());
    m_sessionHash.clear();
    if (m_user) {
        setUser(std::nullopt);
    }
}

QCoro::Task<IdentityUser> LocalIdentity::checkPassword(QString email, QString password) {
    const QString normalized = normalizedEmail(email);
    if (normalized.isEmpty()) {
        throw identityServiceError(u"MISSING_EMAIL"_s);
    }
    if (!validEmail(normalized)) {
        throw identityServiceError(u"INVALID_EMAIL"_s);
    }
    if (password.isEmpty()) {
        throw identityServiceError(u"MISSING_PASSWORD"_s);
    }
    std::shared_ptr<db::Database> db = co_await database();
    const std::optional<db::Row> row =
        co_await db->queryFirst(u"SELECT * FROM local_auth_accounts WHERE email = ?"_s, normalized);
    std::optional<PasswordHash> stored;
    if (row && !row->isNull(u"password_hash")) {
        stored = PasswordHash{row->text(u"password_scheme"), int(row->integer(u"password_iterations")),
                              row->value(u"password_salt").toByteArray(), row->value(u"password_hash").toByteArray()};
    }
    // One answer for an unknown e-mail and a wrong password: nobody learns which e-mails exist.
    if (!co_await verifyPassword(password, stored)) {
        throw identityServiceError(u"INVALID_LOGIN_CREDENTIALS"_s);
    }
    if (row->integer(u"disabled") != 0) {
        throw identityServiceError(u"USER_DISABLED : The user account has been disabled by an administrator."_s);
    }
    co_return userFromRow(*row);
}

QCoro::Task<IdentityUser> LocalIdentity::signInWithPassword(QString email, QString password) {
    const IdentityUser user = co_await checkPassword(email, password);
    co_return co_await startSession(user.uid);
}

QCoro::Task<IdentityUser> LocalIdentity::createUserWithPassword(QString email, QString password) {
    const QString normalized = normalizedEmail(email);
    checkNewCredentials(normalized, password);
    std::shared_ptr<db::Database> db = co_await database();
    if (!(co_await db->queryValue(u"SELECT uid FROM local_auth_accounts WHERE email = ?"_s, normalized)).isNull()) {
        throw identityServiceError(u"EMAIL_EXISTS"_s);
    }
    const PasswordHash hash = co_await hashPassword(password);
    const QString uid = newUid();
    co_await writeUnlessEmailTaken(
        db,
        u"INSERT INTO local_auth_accounts (uid, email, anonymous, email_verified, password_scheme, "
        "password_iterations, password_salt, password_hash, created_at) VALUES (?, ?, 0, 1, ?, ?, ?, ?, ?)"_s,
        db::sqlArgs(uid, normalized, hash.scheme, hash.iterations, hash.salt, hash.hash, nowText()));
    co_return co_await startSession(uid);
}

QCoro::Task<IdentityUser> LocalIdentity::signInAnonymously() {
    std::shared_ptr<db::Database> db = co_await database();
    const QString uid = newUid();
    co_await db->execute(u"INSERT INTO local_auth_accounts (uid, anonymous, created_at) VALUES (?, 1, ?)"_s, uid,
                         nowText());
    co_return co_await startSession(uid);
}

QCoro::Task<> LocalIdentity::linkPassword(QString email, QString password) {
    const QString uid = signedInUser().uid;
    if (signedInUser().hasProvider(u"password"_s)) {
        throw identityServiceError(u"PROVIDER_ALREADY_LINKED"_s);
    }
    const QString normalized = normalizedEmail(email);
    checkNewCredentials(normalized, password);
    std::shared_ptr<db::Database> db = co_await database();
    const QVariant owner = co_await db->queryValue(u"SELECT uid FROM local_auth_accounts WHERE email = ?"_s, normalized);
    if (!owner.isNull() && owner.toString() != uid) {
        throw identityServiceError(u"EMAIL_EXISTS"_s);
    }
    const PasswordHash hash = co_await hashPassword(password);
    co_await writeUnlessEmailTaken(db,
                                   u"UPDATE local_auth_accounts SET email = ?, anonymous = 0, email_verified = 1, "
                                   "password_scheme = ?, password_iterations = ?, password_salt = ?, "
                                   "password_hash = ? WHERE uid = ?"_s,
                                   db::sqlArgs(normalized, hash.scheme, hash.iterations, hash.salt, hash.hash, uid));
    setUser(co_await readUser(uid));
}

QCoro::Task<> LocalIdentity::updateDisplayName(QString displayName) {
    const QString uid = signedInUser().uid;
    std::shared_ptr<db::Database> db = co_await database();
    // A conditional inside the awaited call would be destroyed twice by GCC 12 (its QString
    // released once too often): the value is a named local.
    const QVariant stored = displayName.isEmpty() ? QVariant() : QVariant(displayName);
    co_await db->execute(u"UPDATE local_auth_accounts SET display_name = ? WHERE uid = ?"_s, stored, uid);
    setUser(co_await readUser(uid));
}

QCoro::Task<> LocalIdentity::sendEmailVerification() {
    // Local accounts are verified when they are created: there is nothing to send.
    signedInUser();
    co_return;
}

QCoro::Task<> LocalIdentity::sendPasswordReset(QString) {
    throw AccountException(u"لا يمكن استعادة كلمة المرور في الحسابات المحلية على هذا الجهاز لعدم وجود خدمة بريد — "
                           "سجّل الدخول بكلمة المرور الصحيحة أو أنشئ حساباً جديداً"_s);
    co_return;
}

QCoro::Task<> LocalIdentity::reload() {
    const QString uid = signedInUser().uid;
    std::optional<IdentityUser> user = co_await readUser(uid);
    std::shared_ptr<db::Database> db = co_await database();
    const bool disabled =
        user && (co_await db->queryValue(u"SELECT disabled FROM local_auth_accounts WHERE uid = ?"_s, uid)).toInt() != 0;
    if (!user || disabled) {
        // As the cloud does: an account that is gone or suspended loses its session.
        co_await endSession();
        throw identityServiceError(disabled ? u"USER_DISABLED"_s : u"USER_NOT_FOUND"_s);
    }
    setUser(user);
}

QCoro::Task<> LocalIdentity::reauthenticate(IdentityCredential credential) {
    const IdentityUser current = signedInUser();
    if (credential.providerId != u"password"_s) {
        throw identityServiceError(u"OPERATION_NOT_ALLOWED"_s);
    }
    const IdentityUser proven = co_await checkPassword(credential.email, credential.password);
    if (proven.uid != current.uid) {
        throw identityServiceError(u"USER_MISMATCH"_s);
    }
    co_await startSession(current.uid);
}

QCoro::Task<> LocalIdentity::deleteUser() {
    const IdentityUser current = signedInUser();
    const QDateTime now = m_clock->now();
    if (!current.lastSignInAt || current.lastSignInAt->secsTo(now) > recentLoginSeconds) {
        throw identityServiceError(u"CREDENTIAL_TOO_OLD_LOGIN_AGAIN"_s);
    }
    std::shared_ptr<db::Database> db = co_await database();
    co_await db->execute(u"DELETE FROM local_auth_accounts WHERE uid = ?"_s, current.uid);
    co_await m_secrets->remove(sessionKey());
    m_sessionHash.clear();
    setUser(std::nullopt);
}

QCoro::Task<> LocalIdentity::signOut() { co_await endSession(); }

QCoro::Task<std::optional<QString>> LocalIdentity::idToken(bool) {
    // The local document store trusts the process: it takes no token.
    co_return std::nullopt;
}

} // namespace tavix::cloud
