#include "features/financials/financials_service.h"

#include "core/audit/audit_log.h"
#include "core/ids/id_generator.h"
#include "core/security/emergency_lock.h"
#include "core/utils/app_clock.h"
#include "core/utils/app_exception.h"
#include "core/utils/formatters.h"
#include "domain/cards/cards_repository.h"
#include "features/financials/financials_repository.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tavix::financials {

using cards::CardBatch;
using cards::CardStatus;
using cards::HotspotCard;

namespace {

constexpr int listedIds = 5;

bool isSellable(CardStatus status) { return status == CardStatus::Generated || status == CardStatus::Printed; }

void sortBySerial(QList<HotspotCard> &cards) {
    std::stable_sort(cards.begin(), cards.end(),
                     [](const HotspotCard &a, const HotspotCard &b) { return a.serial < b.serial; });
}

QJsonValue jsonOrNull(const std::optional<QString> &value) { return value ? QJsonValue(*value) : QJsonValue(); }

StateError shortBalance(const Reseller &reseller, double balance, double amount) {
    return StateError(u"رصيد الموزّع "_s + reseller.name + u" غير كافٍ ("_s + fmtMoney(balance) + u" < "_s +
                      fmtMoney(amount) + u")"_s);
}

// A money amount from outside: a value that is not finite counts as 0.
double cleanAmount(double amount) { return std::isfinite(amount) ? roundMoney(amount) : 0.0; }

struct RefundGroup {
    std::optional<QString> resellerId;
    std::optional<QString> saleId;
    QList<HotspotCard> cards;
};

struct UsageGroup {
    QString batchId;
    std::optional<QString> resellerId;
    QList<HotspotCard> cards;
};

} // namespace

FinancialsService::FinancialsService(Collaborators collaborators)
    : m_with(std::move(collaborators)) {}

double FinancialsService::effectiveUnitPrice(double batchPrice, double commissionPct) {
    if (commissionPct > 0) {
        return roundMoney(batchPrice * (1 - commissionPct / 100));
    }
    return roundMoney(batchPrice);
}

// ---- selling -----------------------------------------------------------------------------------

QCoro::Task<SaleResult> FinancialsService::sellCards(SellRequest request) {
    const Collaborators with = m_with;
    co_await with.lock->ensureUnlocked(u"بيع كروت"_s);

    std::optional<QStringList> specific;
    if (request.specificCardIds && !request.specificCardIds->isEmpty()) {
        QStringList unique;
        QSet<QString> seen;
        for (const QString &id : *request.specificCardIds) {
            if (!seen.contains(id)) {
                seen.insert(id);
                unique.append(id);
            }
        }
        specific = unique;
    }
    if (!specific && request.count < 1) {
        throw ArgumentError(u"العدد يجب أن يكون 1 على الأقل"_s);
    }
    if (request.unitPrice && (!std::isfinite(*request.unitPrice) || roundMoney(*request.unitPrice) <= 0)) {
        throw ArgumentError(u"سعر الوحدة يجب أن يكون رقماً أكبر من صفر"_s);
    }
    const std::optional<CardBatch> found = co_await with.cards->getBatch(request.batchId);
    if (!found) {
        throw StateError(u"الدفعة غير موجودة"_s);
    }
    const CardBatch batch = *found;
    const QDateTime at = with.clock->now();

    auto work = [with, request, specific, batch, at](db::Transaction txn) -> QCoro::Task<SaleResult> {
        QList<HotspotCard> chosen;
        if (!specific) {
            chosen = co_await with.cards->pickAvailable(batch.id, request.count, txn);
            if (chosen.isEmpty()) {
                throw StateError(u"لا توجد كروت متاحة للبيع في هذه الدفعة"_s);
            }
            if (chosen.size() < request.count) {
                throw StateError(u"المتاح "_s + QString::number(chosen.size()) + u" كارت فقط من أصل "_s +
                                 QString::number(request.count) + u" المطلوبة"_s);
            }
        } else {
            const QList<HotspotCard> read = co_await with.cards->cardsByIds(*specific, txn);
            QHash<QString, HotspotCard> byId;
            for (const HotspotCard &card : read) {
                byId.insert(card.id, card);
            }
            QStringList foreign;
            for (const QString &id : *specific) {
                auto it = byId.constFind(id);
                if (it == byId.constEnd() || it->batchId != batch.id) {
                    foreign.append(id);
                } else {
                    chosen.append(*it);
                }
            }
            if (!foreign.isEmpty()) {
                throw ArgumentError(u"كروت لا تنتمي للدفعة "_s + batch.id + u": "_s +
                                    foreign.mid(0, listedIds).join(u"، "_s) +
                                    (foreign.size() > listedIds ? u"…"_s : QString()));
            }
            sortBySerial(chosen);
            QStringList unavailable;
            for (const HotspotCard &card : chosen) {
                if (!isSellable(card.status)) {
                    unavailable.append(card.id + u" ("_s + cards::card_status::label(card.status) + u")"_s);
                }
            }
            if (!unavailable.isEmpty()) {
                throw StateError(u"كروت غير متاحة للبيع: "_s + unavailable.mid(0, listedIds).join(u"، "_s));
            }
        }

        std::optional<Reseller> reseller;
        if (request.resellerId) {
            reseller = co_await with.ledger->getReseller(*request.resellerId, txn);
            if (!reseller) {
                throw StateError(u"الموزّع غير موجود"_s);
            }
        }
        const double unitPrice = request.unitPrice
                                     ? roundMoney(*request.unitPrice)
                                     : effectiveUnitPrice(batch.unitPrice, reseller ? reseller->commissionPct : 0);
        const qint64 n = chosen.size();
        const double amount = roundMoney(double(n) * unitPrice);
        const double cost = roundMoney(batch.unitCost * double(n));

        const bool deducted = reseller && request.deductFromBalance;
        if (deducted) {
            const double balance = roundMoney(reseller->balance);
            if (amount > balance) {
                throw shortBalance(*reseller, balance, amount);
            }
            co_await with.ledger->adjustBalance(reseller->id, -amount, txn);
        }

        FinTransaction sale;
        sale.id = with.ids->shortId(u"TX");
        sale.type = TransactionType::sale;
        sale.resellerId = request.resellerId;
        sale.batchId = batch.id;
        sale.profile = batch.profile;
        sale.cardCount = n;
        sale.amount = amount;
        sale.cost = cost;
        sale.note = request.note;
        sale.createdAt = at;
        sale.deducted = deducted;
        co_await with.ledger->insertTransaction(sale, txn);

        QStringList ids;
        for (const HotspotCard &card : chosen) {
            ids.append(card.id);
        }
        cards::CardsRepository::SaleDetails details{request.resellerId, unitPrice, sale.id};
        const qint64 changed = co_await with.cards->transition(ids, CardStatus::Sold, at, details, txn);
        if (changed != n) {
            throw StateError(u"تغيّرت حالة بعض الكروت أثناء البيع ("_s + QString::number(changed) + u" من "_s +
                             QString::number(n) + u") — أعد المحاولة"_s);
        }

        QJsonObject audited{
            {u"count"_s, n},
            {u"unitPrice"_s, unitPrice},
            {u"amount"_s, amount},
            {u"reseller"_s, jsonOrNull(request.resellerId)},
            {u"deducted"_s, deducted},
            {u"transaction"_s, sale.id},
            {u"cards"_s, chosen.first().id + u".."_s + chosen.last().id},
        };
        co_await with.audit->record(audit::AuditAction::cardsSold, u"batch"_s, batch.id, audited, txn);
        co_return SaleResult{sale, chosen};
    };
    QCoro::Task<SaleResult> selling = with.ledger->database()->transaction(std::move(work));
    co_return co_await std::move(selling);
}

// ---- cancelling --------------------------------------------------------------------------------

QCoro::Task<qint64> FinancialsService::cancelCards(QStringList cardIds, bool refund, QString reason) {
    const Collaborators with = m_with;
    co_await with.lock->ensureUnlocked(u"إلغاء كروت"_s);
    const QDateTime at = with.clock->now();

    auto work = [with, cardIds, refund, reason, at](db::Transaction txn) -> QCoro::Task<qint64> {
        QList<HotspotCard> found = co_await with.cards->cardsByIds(cardIds, txn);
        if (found.isEmpty()) {
            co_return 0;
        }
        sortBySerial(found);

        QList<RefundGroup> groups;
        if (refund) {
            for (const HotspotCard &card : found) {
                if (card.status != CardStatus::Sold) {
                    continue;
                }
                auto it = std::find_if(groups.begin(), groups.end(), [&card](const RefundGroup &g) {
                    return g.resellerId == card.resellerId && g.saleId == card.transactionId;
                });
                if (it == groups.end()) {
                    groups.append(RefundGroup{card.resellerId, card.transactionId, {}});
                    it = groups.end() - 1;
                }
                it->cards.append(card);
            }
        }

        QStringList ids;
        for (const HotspotCard &card : found) {
            ids.append(card.id);
        }
        const qint64 changed =
            co_await with.cards->transition(ids, CardStatus::Cancelled, at, cards::CardsRepository::SaleDetails{}, txn);

        QHash<QString, double> unitCosts;
        QJsonArray refunds;
        for (const RefundGroup &group : groups) {
            std::optional<FinTransaction> saleRow;
            if (group.saleId) {
                std::optional<db::Row> row =
                    co_await txn.queryFirst(u"SELECT * FROM transactions WHERE id = ? LIMIT 1"_s, *group.saleId);
                if (row) {
                    saleRow = FinTransaction::fromRow(cards::rowToMap(*row));
                }
            }
            std::optional<double> saleUnit;
            if (saleRow && saleRow->cardCount > 0) {
                saleUnit = saleRow->amount / double(saleRow->cardCount);
            }
            double amountSum = 0;
            double costSum = 0;
            for (const HotspotCard &card : group.cards) {
                amountSum += card.soldPrice ? *card.soldPrice : saleUnit ? *saleUnit : card.price;
                if (!unitCosts.contains(card.batchId)) {
                    const QVariant unitCost =
                        co_await txn.queryValue(u"SELECT unit_cost FROM batches WHERE id = ?"_s, card.batchId);
                    unitCosts.insert(card.batchId, unitCost.isNull() ? 0.0 : unitCost.toDouble());
                }
                costSum += unitCosts.value(card.batchId);
            }
            const double refundAmount = roundMoney(amountSum);
            const double refundCost = roundMoney(costSum);
            bool credited = false;
            if (group.resellerId) {
                if (!saleRow) {
                    credited = true;
                } else if (saleRow->type == TransactionType::sale && saleRow->resellerId == group.resellerId) {
                    credited = saleRow->deducted.value_or(true);
                }
            }

            FinTransaction adjustment;
            adjustment.id = with.ids->shortId(u"TX");
            adjustment.type = TransactionType::adjustment;
            adjustment.resellerId = group.resellerId;
            adjustment.batchId = saleRow && saleRow->batchId ? saleRow->batchId : group.cards.first().batchId;
            adjustment.profile = saleRow ? saleRow->profile : group.cards.first().profile;
            adjustment.cardCount = -qint64(group.cards.size());
            adjustment.amount = -refundAmount;
            adjustment.cost = -refundCost;
            adjustment.note = reason;
            adjustment.createdAt = at;
            adjustment.deducted = credited;
            co_await with.ledger->insertTransaction(adjustment, txn);
            if (group.resellerId && credited && refundAmount != 0) {
                co_await with.ledger->adjustBalance(*group.resellerId, refundAmount, txn);
            }
            refunds.append(QJsonObject{
                {u"transaction"_s, adjustment.id},
                {u"sale"_s, jsonOrNull(group.saleId)},
                {u"reseller"_s, jsonOrNull(group.resellerId)},
                {u"count"_s, qint64(group.cards.size())},
                {u"amount"_s, refundAmount},
                {u"credited"_s, credited},
            });
        }

        QJsonObject audited{{u"count"_s, changed}, {u"refund"_s, refund}, {u"reason"_s, reason}};
        if (!refunds.isEmpty()) {
            audited.insert(u"refunds"_s, refunds);
        }
        co_await with.audit->record(audit::AuditAction::cardsCancelled, u"batch"_s, found.first().batchId, audited,
                                    txn);
        co_return changed;
    };
    QCoro::Task<qint64> cancelling = with.ledger->database()->transaction(std::move(work));
    co_return co_await std::move(cancelling);
}

// ---- card use and extra charges ----------------------------------------------------------------

QCoro::Task<> FinancialsService::recordUsageRevenue(QList<HotspotCard> used, QHash<QString, CardBatch> batches,
                                                    QDateTime at, db::Executor txn) {
    const Collaborators with = m_with;
    if (used.isEmpty()) {
        co_return;
    }
    QList<UsageGroup> groups;
    for (const HotspotCard &card : used) {
        auto it = std::find_if(groups.begin(), groups.end(), [&card](const UsageGroup &g) {
            return g.batchId == card.batchId && g.resellerId == card.resellerId;
        });
        if (it == groups.end()) {
            groups.append(UsageGroup{card.batchId, card.resellerId, {}});
            it = groups.end() - 1;
        }
        it->cards.append(card);
    }
    for (const UsageGroup &group : groups) {
        const std::optional<CardBatch> batch =
            batches.contains(group.batchId) ? std::optional<CardBatch>(batches.value(group.batchId)) : std::nullopt;
        double sum = 0;
        for (const HotspotCard &card : group.cards) {
            if (card.soldPrice) {
                sum += *card.soldPrice;
            } else if (card.price > 0) {
                sum += card.price;
            } else if (batch && batch->unitPrice > 0) {
                sum += batch->unitPrice;
            }
        }
        const double amount = roundMoney(sum);
        const qint64 n = group.cards.size();
        if (!(amount > 0)) {
            qInfo("%s", qUtf8Printable(u"recordUsageRevenue: تخطّي "_s + QString::number(n) + u" كرت بسعر 0 (دفعة "_s +
                                       group.batchId + u")"_s));
            continue;
        }
        FinTransaction usage;
        usage.id = with.ids->shortId(u"TX");
        usage.type = TransactionType::usage;
        usage.resellerId = group.resellerId;
        usage.batchId = group.batchId;
        usage.profile = batch ? batch->profile : group.cards.first().profile;
        usage.cardCount = n;
        usage.amount = amount;
        usage.cost = batch ? roundMoney(batch->unitCost * double(n)) : 0.0;
        usage.note = u"استخدام كروت"_s;
        usage.createdAt = at;
        co_await with.ledger->insertTransaction(usage, txn);
    }
}

QCoro::Task<FinTransaction> FinancialsService::recordExtraCharge(double amount, std::optional<QString> batchId,
                                                                 bool deductFromBalance, QString note,
                                                                 QString profile, std::optional<QString> resellerId) {
    const Collaborators with = m_with;
    co_await with.lock->ensureUnlocked(u"تسجيل مبلغ إضافي"_s);
    const double value = cleanAmount(amount);
    if (!(value > 0)) {
        throw ArgumentError(u"المبلغ يجب أن يكون أكبر من صفر"_s);
    }
    const QDateTime at = with.clock->now();

    auto work = [with, value, batchId, deductFromBalance, note, profile, resellerId,
                 at](db::Transaction txn) -> QCoro::Task<FinTransaction> {
        const bool deducted = resellerId && deductFromBalance;
        if (deducted) {
            const std::optional<Reseller> reseller = co_await with.ledger->getReseller(*resellerId, txn);
            if (!reseller) {
                throw StateError(u"الموزّع غير موجود"_s);
            }
            const double balance = roundMoney(reseller->balance);
            if (balance < value) {
                throw shortBalance(*reseller, balance, value);
            }
            co_await with.ledger->adjustBalance(reseller->id, -value, txn);
        }
        FinTransaction charge;
        charge.id = with.ids->shortId(u"TX");
        charge.type = TransactionType::usage;
        charge.resellerId = resellerId;
        charge.batchId = batchId;
        charge.profile = profile;
        charge.amount = value;
        const QString trimmed = note.trimmed();
        charge.note = trimmed.isEmpty() ? u"مبلغ إضافي (تعديل كارت)"_s : trimmed;
        charge.createdAt = at;
        charge.deducted = deducted;
        co_await with.ledger->insertTransaction(charge, txn);
        QJsonObject audited{
            {u"extra"_s, true},           {u"amount"_s, value},       {u"reseller"_s, jsonOrNull(resellerId)},
            {u"deducted"_s, deducted},    {u"transaction"_s, charge.id}, {u"note"_s, charge.note},
        };
        co_await with.audit->record(audit::AuditAction::cardsSold, u"card"_s, batchId.value_or(QString()), audited,
                                    txn);
        co_return charge;
    };
    QCoro::Task<FinTransaction> charging = with.ledger->database()->transaction(std::move(work));
    co_return co_await std::move(charging);
}

// ---- resellers ---------------------------------------------------------------------------------

QCoro::Task<> FinancialsService::topUp(QString resellerId, double amount) {
    const Collaborators with = m_with;
    co_await with.lock->ensureUnlocked(u"شحن رصيد"_s);
    const double value = cleanAmount(amount);
    if (!(value > 0)) {
        throw ArgumentError(u"المبلغ يجب أن يكون موجباً"_s);
    }
    const QDateTime at = with.clock->now();
    // An unknown reseller changes no balance, and its row fails the reference check: all rolls back.
    auto work = [with, resellerId, value, at](db::Transaction txn) -> QCoro::Task<> {
        co_await with.ledger->adjustBalance(resellerId, value, txn);
        FinTransaction topUp;
        topUp.id = with.ids->shortId(u"TX");
        topUp.type = TransactionType::topUp;
        topUp.resellerId = resellerId;
        topUp.amount = value;
        topUp.createdAt = at;
        co_await with.ledger->insertTransaction(topUp, txn);
        QJsonObject audited{{u"amount"_s, value}};
        co_await with.audit->record(audit::AuditAction::resellerTopUp, u"reseller"_s, resellerId, audited, txn);
    };
    QCoro::Task<> toppingUp = with.ledger->database()->transaction(std::move(work));
    co_await std::move(toppingUp);
}

QCoro::Task<Reseller> FinancialsService::createReseller(QString name, QString phone, double commissionPct,
                                                        double openingBalance) {
    const Collaborators with = m_with;
    co_await with.lock->ensureUnlocked(u"إضافة موزّع"_s);
    if (name.trimmed().isEmpty()) {
        throw ArgumentError(u"اسم الموزّع مطلوب"_s);
    }
    ensureCommissionInRange(commissionPct);
    if (!std::isfinite(openingBalance) || openingBalance < 0) {
        throw ArgumentError(u"الرصيد الافتتاحي لا يمكن أن يكون سالباً"_s);
    }
    const double opening = roundMoney(openingBalance);
    const QDateTime at = with.clock->now();
    Reseller reseller;
    reseller.id = with.ids->shortId(u"RS");
    reseller.name = name.trimmed();
    reseller.phone = phone.trimmed();
    reseller.balance = opening;
    reseller.commissionPct = commissionPct;
    reseller.active = true;
    reseller.createdAt = at;

    auto work = [with, reseller, opening, at](db::Transaction txn) -> QCoro::Task<> {
        co_await with.ledger->insertReseller(reseller, txn);
        if (opening != 0) {
            FinTransaction topUp;
            topUp.id = with.ids->shortId(u"TX");
            topUp.type = TransactionType::topUp;
            topUp.resellerId = reseller.id;
            topUp.amount = opening;
            topUp.note = u"رصيد افتتاحي"_s;
            topUp.createdAt = at;
            co_await with.ledger->insertTransaction(topUp, txn);
        }
        QJsonObject audited{{u"name"_s, reseller.name}, {u"opening"_s, opening}};
        co_await with.audit->record(audit::AuditAction::resellerCreated, u"reseller"_s, reseller.id, audited, txn);
    };
    QCoro::Task<> creating = with.ledger->database()->transaction(std::move(work));
    co_await std::move(creating);
    co_return reseller;
}

} // namespace tavix::financials
