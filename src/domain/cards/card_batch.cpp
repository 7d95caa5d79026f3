#include "domain/cards/card_batch.h"

#include "domain/cards/card_time_unit.h"

using namespace Qt::StringLiterals;

namespace tavix::cards {

namespace rv = record_values;

namespace {
const QString table = u"batches"_s;
}

CardBatch CardBatch::fromRow(const QVariantMap &row) {
    CardBatch b;
    b.id = rv::requiredText(row, u"id"_s, table);
    b.routerId = rv::optionalText(row, u"router_id"_s);
    b.createdAt = rv::requiredTime(row, u"created_at"_s, table);
    b.cardCount = rv::requiredInteger(row, u"card_count"_s, table);
    b.profile = rv::requiredText(row, u"profile"_s, table);
    b.dataQuota = rv::textOrEmpty(row, u"data_quota"_s);
    b.timeLimit = rv::textOrEmpty(row, u"time_limit"_s);
    b.expiry = rv::textOrEmpty(row, u"expiry"_s);
    b.unitPrice = rv::realOrZero(row, u"unit_price"_s);
    b.unitCost = rv::realOrZero(row, u"unit_cost"_s);
    b.templateId = rv::requiredText(row, u"template_id"_s, table);
    b.settingsJson = rv::requiredText(row, u"settings_json"_s, table);
    b.printStatus = batch_print_status::fromValue(rv::textOrEmpty(row, u"print_status"_s));
    b.printCount = rv::optionalInteger(row, u"print_count"_s).value_or(0);
    b.lastPrintedAt = rv::optionalTime(row, u"last_printed_at"_s);
    // A row without the column (older callers' maps) counts as synced.
    b.routerSynced = rv::isNull(row, u"router_synced"_s) || rv::isOne(row, u"router_synced"_s);
    b.note = rv::textOrEmpty(row, u"note"_s);
    b.limitBytesTotal = rv::optionalInteger(row, u"limit_bytes_total"_s);
    b.limitUptime = rv::optionalText(row, u"limit_uptime"_s);
    b.timeMode = card_time_mode::fromName(rv::textOrEmpty(row, u"time_mode"_s));
    b.validitySeconds = rv::optionalInteger(row, u"validity_seconds"_s);
    b.isDemo = rv::isOne(row, u"is_demo"_s);
    b.origin = rv::optionalText(row, u"origin"_s).value_or(u"app"_s);
    b.commandsExportedAt = rv::optionalTime(row, u"commands_exported_at"_s);
    return b;
}

RowValues CardBatch::toRow() const {
    RowValues row;
    row.append({u"id"_s, id});
    if (routerId) {
        row.append({u"router_id"_s, *routerId});
    }
    row.append({u"created_at"_s, rv::toMs(createdAt)});
    row.append({u"card_count"_s, cardCount});
    row.append({u"profile"_s, profile});
    row.append({u"data_quota"_s, dataQuota});
    row.append({u"time_limit"_s, timeLimit});
    row.append({u"expiry"_s, expiry});
    row.append({u"unit_price"_s, unitPrice});
    row.append({u"unit_cost"_s, unitCost});
    row.append({u"template_id"_s, templateId});
    row.append({u"settings_json"_s, settingsJson});
    row.append({u"print_status"_s, batch_print_status::value(printStatus)});
    row.append({u"print_count"_s, printCount});
    row.append({u"last_printed_at"_s, rv::msOrNull(lastPrintedAt)});
    row.append({u"router_synced"_s, routerSynced ? 1 : 0});
    row.append({u"note"_s, note});
    row.append({u"limit_bytes_total"_s, rv::integerOrNull(limitBytesTotal)});
    row.append({u"limit_uptime"_s, rv::textOrNull(limitUptime)});
    row.append({u"time_mode"_s, card_time_mode::name(timeMode)});
    row.append({u"validity_seconds"_s, rv::integerOrNull(validitySeconds)});
    row.append({u"is_demo"_s, isDemo ? 1 : 0});
    row.append({u"origin"_s, origin});
    row.append({u"commands_exported_at"_s, rv::msOrNull(commandsExportedAt)});
    return row;
}

CardBatch CardBatch::withRouter(const QString &router) const {
    CardBatch copy = *this;
    copy.routerId = router;
    return copy;
}

QString CardBatch::windowLabel() const {
    if (timeMode != CardTimeMode::UsageWindow || !validitySeconds || *validitySeconds <= 0) {
        return {};
    }
    return card_time_unit::labelOfSeconds(*validitySeconds);
}

} // namespace tavix::cards
