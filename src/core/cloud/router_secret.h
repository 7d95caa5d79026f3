#pragma once

// One router login kept in the user's cloud account. The password is sealed with AES-256-GCM
// under a key derived from the key label and the user id: SHA-256 of label "|" uid. Whoever
// holds the label and a user id opens that user's passwords, so the store's access rules are
// what keeps them from other users.
//
// Sealed form: standard base64 of nonce (12 random bytes) || ciphertext || tag (16 bytes).

#include "core/cloud/document_value.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace tavix::cloud {

struct RouterSecret {
    QString id; // the application's router id, also the document id
    QString name;
    QString host;
    QString username;
    QString password; // in clear, in memory only; empty when opening it failed
    QString identity;
    std::optional<QDateTime> savedAt;

    // The key label of this build (every installation that reads the same accounts shares it).
    static QString keyLabel();

    // Seals afresh with a new nonce each time.
    static QString seal(const QString &uid, const QString &password);
    // Throws FormatError on text that is not base64, too short, fails the tag check or is not
    // UTF-8.
    static QString open(const QString &uid, const QString &sealed);

    // "name", "host", "username", "enc" (the password sealed afresh for `uid`), "identity" and
    // "savedAt" (`now` when none).
    DocumentFields toMap(const QString &uid, const QDateTime &now) const;
    // Never fails: a password that does not open (another user's, damaged, missing) is empty.
    static RouterSecret fromMap(const QString &id, const QString &uid, const DocumentFields &map);
};

} // namespace tavix::cloud
