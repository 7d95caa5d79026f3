#pragma once

#include "core/settings/card_time_mode.h"
#include "domain/cards/card_status.h"
#include "domain/cards/record_values.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace tavix::cards {

// One card, that is one hotspot user: a row of `cards`.
struct HotspotCard {
    QString id;
    qint64 serial = 0;
    QString batchId;
    QString username;
    QString password;
    QString profile;
    QString dataQuota;
    QString timeLimit;
    QString expiry;
    double price = 0;
    CardStatus status = CardStatus::Generated;
    std::optional<QString> resellerId;
    std::optional<QString> transactionId;
    std::optional<QDateTime> soldAt;
    std::optional<QDateTime> activatedAt;
    std::optional<double> soldPrice;
    bool routerRemovalPending = false;
    std::optional<QDateTime> editedAt;
    std::optional<QDateTime> routerDeletedAt;
    QDateTime createdAt;
    QDateTime updatedAt;

    static HotspotCard fromRow(const QVariantMap &row);
    // All 21 columns in table order.
    RowValues toRow() const;

    // The texts the card sheet draws, keyed "id", "serial", "batch_id", "username", "password",
    // "profile", "data", "time", "time_mode", "time_window", "expiry", "price", "created_at".
    QMap<QString, QString> toPrintMap(CardTimeMode timeMode, const QString &timeWindow) const;

    bool operator==(const HotspotCard &) const = default;
};

// A price as printed: empty for 0, whole numbers without decimals, otherwise the shortest text
// that reads back as the same number.
QString printedPrice(double price);

} // namespace tavix::cards
