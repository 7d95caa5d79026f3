#pragma once

// The cloud records of router access and card requests: a client's grant
// users/{uid}/access/router with its sealed router connection, and a client's request for cards
// in the collection cardRequests. Plain values; the account repository reads and writes them.

#include "core/cloud/document_value.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace tavix::cloud {

// The sealed router connection, stored flattened in the grant ("alg", "keyId", "encKey", "iv",
// "ct").
struct SealedBox {
    static inline const QString scheme = QStringLiteral("RSA-OAEP-SHA256+AES-256-GCM");

    QString alg = scheme;
    QString keyId;  // the administrator key it was sealed for (16 lower-case hex digits)
    QString encKey; // the wrapped content key, base64
    QString iv;     // the 12-byte nonce, base64
    QString ct;     // ciphertext and tag, base64

    // "encKey", "iv" and "ct" are all set; "alg" and "keyId" do not count.
    bool isComplete() const { return !encKey.isEmpty() && !iv.isEmpty() && !ct.isEmpty(); }

    DocumentFields toMap() const;
    // Absent keys take their defaults; a present value that is not text throws FormatError.
    static SealedBox fromMap(const DocumentFields &map);

    bool operator==(const SealedBox &) const = default;
};

// A client's permission for the administration to reach the client's router.
struct RouterAccessGrant {
    QString uid;
    QString email;
    QString displayName;
    QString routerName;
    QString routerId;
    SealedBox box;
    QDateTime createdAt;
    std::optional<QDateTime> updatedAt;
    std::optional<QDateTime> lastUsedAt;
    std::optional<QDateTime> lastDeliveryAt;
    int lastDeliveryCards = 0;
    bool manage = false; // "scope": "manage", else "cards"

    // The trimmed display name, or the e-mail as stored when the name is blank.
    QString label() const;

    // Every field, dates as UTC ISO-8601 text; "updatedAt" the creation time when absent, the
    // last-use times null when absent.
    DocumentFields toMap() const;
    // `uid` is the id of the user document above the grant; a "uid" in the data wins and must
    // be text (FormatError otherwise, as for the box). A missing "createdAt" reads as `now`.
    static RouterAccessGrant fromMap(const QString &uid, const DocumentFields &map, const QDateTime &now);

    bool operator==(const RouterAccessGrant &) const = default;
};

enum class CardRequestStatus { pending, done, rejected };

struct CardRequestStatuses {
    // The value named by a text; anything else (missing, unknown, not text) is pending.
    static CardRequestStatus parse(const DocumentValue &value);
    static QString name(CardRequestStatus status);
    // "بانتظار الإدارة", "نُفِّذ", "مرفوض".
    static QString label(CardRequestStatus status);
};

// A client's request for a batch of cards on the client's own router.
struct CardRequest {
    QString id; // the document id; empty before it is written
    QString uid;
    QString email;
    QString displayName;
    int count = 0;
    QString profile;
    QString note;
    CardRequestStatus status = CardRequestStatus::pending;
    QDateTime createdAt;
    std::optional<QDateTime> reviewedAt;
    QString adminNote;
    int delivered = 0;

    // The trimmed display name, else the e-mail.
    QString label() const;

    DocumentFields toMap() const;
    // A missing or unreadable "createdAt" reads as `now`.
    static CardRequest fromMap(const QString &id, const DocumentFields &map, const QDateTime &now);

    bool operator==(const CardRequest &) const = default;
};

} // namespace tavix::cloud
