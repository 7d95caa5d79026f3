#include "domain/cards/card_lookup.h"

#include "core/db/app_database.h"
#include "core/utils/formatters.h"
#include "domain/cards/cards_providers.h"
#include "domain/cards/cards_repository.h"

#include <map>
#include <mutex>

using namespace Qt::StringLiterals;

namespace tavix::cards {

CardLookupService::CardLookupService(std::shared_ptr<db::Database> database) : m_db(std::move(database)) {}

QString CardLookupService::normalizeQuery(const QString &query) { return normalizeDigits(query.trimmed()); }

QString CardLookupService::escapeLike(const QString &text) {
    QString out = text;
    out.replace(u"\\"_s, u"\\\\"_s);
    out.replace(u"%"_s, u"\\%"_s);
    out.replace(u"_"_s, u"\\_"_s);
    return out;
}

QCoro::Task<QList<CardLookupResult>> CardLookupService::search(QString query) const {
    const QString text = normalizeQuery(query);
    if (text.isEmpty()) {
        co_return QList<CardLookupResult>();
    }
    const QString pattern = u"%"_s + escapeLike(text) + u"%"_s;
    bool isNumber = false;
    const qint64 number = text.toLongLong(&isNumber);

    QString sql = u"SELECT c.*, r.name AS lk_reseller_name, b.unit_price AS lk_batch_price, "
                  u"b.time_mode AS lk_batch_time_mode, "
                  u"(c.username = ? OR c.id = ? COLLATE NOCASE"_s;
    db::SqlArgs args{text, text};
    if (isNumber) {
        sql += u" OR c.serial = ?"_s;
        args.append(number);
    }
    sql += u") AS lk_exact FROM cards c LEFT JOIN resellers r ON r.id = c.reseller_id "
           u"LEFT JOIN batches b ON b.id = c.batch_id "
           u"WHERE c.username LIKE ? ESCAPE '\\' OR c.id LIKE ? ESCAPE '\\'"_s;
    args.append(pattern);
    args.append(pattern);
    if (isNumber) {
        sql += u" OR c.serial = ?"_s;
        args.append(number);
    }
    sql += u" ORDER BY lk_exact DESC, c.serial DESC LIMIT ?"_s;
    args.append(maxResults);

    const db::Rows rows = co_await m_db->query(sql, args);
    QList<CardLookupResult> results;
    results.reserve(rows.size());
    for (const db::Row &row : rows) {
        const QVariantMap map = rowToMap(row);
        CardLookupResult result;
        result.card = HotspotCard::fromRow(map);
        const QVariant reseller = map.value(u"lk_reseller_name"_s);
        if (!reseller.isNull()) {
            result.resellerName = reseller.toString();
        }
        const QVariant price = map.value(u"lk_batch_price"_s);
        if (!price.isNull()) {
            result.batchPrice = price.toDouble();
        }
        const QVariant exact = map.value(u"lk_exact"_s);
        result.exact = !exact.isNull() && exact.toLongLong() != 0;
        result.batchTimeMode = card_time_mode::fromName(map.value(u"lk_batch_time_mode"_s).toString());
        results.append(result);
    }
    co_return results;
}

std::shared_ptr<CardLookupService> buildCardLookupService(state::Ref &ref) {
    return std::make_shared<CardLookupService>(ref.watch(db::dbProvider));
}

const state::AsyncProvider<QList<CardLookupResult>> &cardLookupProvider(const QString &query) {
    static std::mutex mutex;
    static std::map<QString, std::unique_ptr<state::AsyncProvider<QList<CardLookupResult>>>> family;
    std::lock_guard lock(mutex);
    auto &slot = family[query];
    if (!slot) {
        slot = std::make_unique<state::AsyncProvider<QList<CardLookupResult>>>(
            u"cardLookup:"_s + query, [query](state::Ref &ref) -> QCoro::Task<QList<CardLookupResult>> {
                ref.watch(vaultVersionProvider);
                std::shared_ptr<CardLookupService> service = ref.watch(cardLookupServiceProvider);
                QList<CardLookupResult> results = co_await service->search(query);
                co_return results;
            });
    }
    return *slot;
}

} // namespace tavix::cards
