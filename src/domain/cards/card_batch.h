#pragma once

#include "core/settings/card_time_mode.h"
#include "domain/cards/card_status.h"
#include "domain/cards/record_values.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace tavix::cards {

// One generated, imported or delivered batch of cards: a row of `batches`.
struct CardBatch {
    QString id;
    std::optional<QString> routerId;
    QDateTime createdAt;
    qint64 cardCount = 0;
    QString profile;
    QString dataQuota;
    QString timeLimit;
    QString expiry;
    double unitPrice = 0;
    double unitCost = 0;
    QString templateId;
    QString settingsJson;
    BatchPrintStatus printStatus = BatchPrintStatus::NotPrinted;
    qint64 printCount = 0;
    std::optional<QDateTime> lastPrintedAt;
    bool routerSynced = false;
    QString note;
    std::optional<qint64> limitBytesTotal;
    std::optional<QString> limitUptime;
    CardTimeMode timeMode = CardTimeMode::Usage;
    std::optional<qint64> validitySeconds;
    bool isDemo = false;
    QString origin = QStringLiteral("app");
    std::optional<QDateTime> commandsExportedAt;

    static CardBatch fromRow(const QVariantMap &row);
    // The columns in table order; router_id only when the batch has one.
    RowValues toRow() const;

    CardBatch withRouter(const QString &router) const;
    bool isFromAdmin() const { return origin == QStringLiteral("admin"); }
    bool isImported() const { return origin == QStringLiteral("import"); }
    bool hasValidityWindow() const {
        return timeMode == CardTimeMode::Continuous || timeMode == CardTimeMode::UsageWindow;
    }
    // The usage window as shown on cards ("2 يوم", "90 دقيقة"); empty unless a usage-window batch
    // with positive validity seconds.
    QString windowLabel() const;

    bool operator==(const CardBatch &) const = default;
};

} // namespace tavix::cards
