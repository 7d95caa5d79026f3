// Router users made outside the application become vault batches: one batch per hotspot
// profile, each stored in its own transaction.

#include "features/hotspot_users/hotspot_users_service.h"

#include "core/audit/audit_log.h"
#include "core/db/database.h"
#include "core/ids/id_generator.h"
#include "core/security/guest_guard.h"
#include "core/utils/app_clock.h"
#include "core/utils/formatters.h"
#include "domain/cards/cards_repository.h"
#include "engines/template/card_sheet_settings.h"
#include "features/hotspot_users/hotspot_labels.h"
#include "features/hotspot_users/most_frequent.h"
#include "infrastructure/mikrotik/comment_markers.h"
#include "infrastructure/mikrotik/mikrotik_client.h"

#include <QJsonObject>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using tavix::cards::CardStatus;

namespace tavix::hotspot {

namespace {

QString secondsText(qint64 seconds) { return QString::number(seconds) + u's'; }

bool positiveLimit(const mikrotik::RouterHotspotUser &user) {
    return user.limitUptime && parseRouterOsDuration(*user.limitUptime).count() > 0;
}

// The time label of one imported card.
QString cardTimeLabel(const HotspotUserView &view) {
    if (const auto v = view.validitySeconds()) {
        return timeLabelOf(secondsText(*v));
    }
    if (positiveLimit(view.user())) {
        return timeLabelOf(view.user().limitUptime);
    }
    if (const auto m = view.vuvazuvMinutes()) {
        return timeLabelOf(secondsText(qint64(*m) * 60));
    }
    return {};
}

} // namespace

QSet<QString> HotspotUsersService::vuvazuvProfilesOf(const QList<HotspotUserView> &views) {
    QSet<QString> profiles;
    for (const HotspotUserView &view : views) {
        if (view.vuvazuvMinutes()) {
            profiles.insert(view.user().profile);
        }
    }
    return profiles;
}

std::optional<double> HotspotUsersService::priceFromComment(const QString &comment) {
    const QString text = mikrotik::ValidityMarkers::strip(comment).trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const QString word = normalizeDigits(mikrotik::VuvazuvMarkers::firstToken(text));
    bool ok = false;
    const double value = word.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0) {
        return std::nullopt;
    }
    return value;
}

CardStatus HotspotUsersService::statusOf(const HotspotUserView &view, const QDateTime &now) {
    if (view.validityExpiredAt(now)) {
        return CardStatus::Expired;
    }
    if (view.quotaExhausted()) {
        return CardStatus::Used;
    }
    return view.neverUsed() ? CardStatus::Generated : CardStatus::Active;
}

QCoro::Task<HotspotImportResult> HotspotUsersService::importToVault(QStringList names, QString cardPrefix,
                                                                    QHash<QString, double> pricesByProfile,
                                                                    Progress progress) {
    m_with.guard->ensureNotGuest(u"استيراد مستخدمين إلى المخزن"_s);
    HotspotImportResult result;
    const QSet<QString> wanted(names.cbegin(), names.cend());
    if (wanted.isEmpty()) {
        co_return result;
    }
    const QDateTime now = m_with.clock->now();
    const QList<mikrotik::RouterHotspotUser> users = co_await m_with.client->listHotspotUsers(true);
    const QStringList wantedList(wanted.cbegin(), wanted.cend());
    const QHash<QString, cards::HotspotCard> known = co_await m_with.cards->findByUsernames(wantedList);

    QStringList profiles;
    QHash<QString, QList<mikrotik::RouterHotspotUser>> groups;
    int candidates = 0;
    QSet<QString> taken;
    for (const mikrotik::RouterHotspotUser &user : users) {
        if (!wanted.contains(user.name) || known.contains(user.name) || taken.contains(user.name)) {
            continue;
        }
        taken.insert(user.name);
        ++candidates;
        if (!groups.contains(user.profile)) {
            profiles.append(user.profile);
        }
        groups[user.profile].append(user);
    }
    result.skipped = int(wanted.size()) - candidates;

    for (const QString &profile : std::as_const(profiles)) {
        QList<mikrotik::RouterHotspotUser> group = groups.value(profile);
        std::sort(group.begin(), group.end(), [](const mikrotik::RouterHotspotUser &a,
                                                  const mikrotik::RouterHotspotUser &b) { return a.name < b.name; });
        const int n = int(group.size());
        try {
            const QStringList created = co_await importGroup(group, cardPrefix, pricesByProfile, now);
            result.batchIds.append(created);
        } catch (...) {
            throw ImportStoppedError(result.batchIds, std::current_exception());
        }
        result.imported += n;
        if (progress) {
            progress(int(result.batchIds.size()), int(profiles.size()));
        }
    }
    co_return result;
}

QCoro::Task<QStringList> HotspotUsersService::importGroup(QList<mikrotik::RouterHotspotUser> group, QString cardPrefix,
                                                          QHash<QString, double> prices, QDateTime now) {
    const QString profile = group.first().profile;
    const std::optional<double> profilePrice =
        prices.contains(profile) ? std::optional<double>(prices.value(profile)) : std::nullopt;

    QList<HotspotUserView> views;
    QList<std::optional<double>> ownPrices;
    QList<std::optional<qint64>> dataLimits;
    QList<std::optional<QString>> uptimeTexts;
    QList<std::optional<qint64>> vuvazuvSeconds;
    QList<std::optional<qint64>> validities;
    for (const mikrotik::RouterHotspotUser &user : std::as_const(group)) {
        const HotspotUserView view(user, now);
        const auto minutes = view.vuvazuvMinutes();
        // A VuvaZuv comment holds minutes, not a price.
        std::optional<double> own = minutes ? std::nullopt : priceFromComment(user.comment);
        ownPrices.append(own ? own : profilePrice);
        dataLimits.append(user.limitBytesTotal && *user.limitBytesTotal >= 1 ? user.limitBytesTotal : std::nullopt);
        uptimeTexts.append(positiveLimit(user) ? user.limitUptime : std::nullopt);
        // A card with no minutes left says nothing about the batch's time.
        vuvazuvSeconds.append(minutes && *minutes > 0 ? std::optional<qint64>(qint64(*minutes) * 60) : std::nullopt);
        validities.append(view.validitySeconds());
        views.append(view);
    }

    const double groupPrice = mostFrequent(ownPrices).value_or(0);
    const std::optional<qint64> dataLimit = mostFrequent(dataLimits);
    const std::optional<QString> uptimeText = mostFrequent(uptimeTexts);
    const std::optional<qint64> vuvazuv = mostFrequent(vuvazuvSeconds);
    const std::optional<qint64> marked = mostFrequent(validities);
    const bool continuous = marked.has_value() || vuvazuv.has_value();
    const std::optional<qint64> validity = marked ? marked : vuvazuv;
    const CardTimeMode mode =
        continuous ? CardTimeMode::Continuous : uptimeText ? CardTimeMode::Usage : CardTimeMode::Profile;
    QString timeLabel;
    if (mode == CardTimeMode::Continuous) {
        timeLabel = timeLabelOf(secondsText(*validity));
    } else if (mode == CardTimeMode::Usage) {
        timeLabel = timeLabelOf(uptimeText);
    }

    cards::CardBatch batch;
    batch.createdAt = now;
    batch.cardCount = group.size();
    batch.profile = profile;
    batch.dataQuota = dataLabelOf(dataLimit);
    batch.timeLimit = timeLabel;
    batch.unitPrice = groupPrice;
    batch.unitCost = 0;
    batch.templateId = u"classic"_s;
    batch.settingsJson = templates::CardSheetSettings().toJsonString();
    batch.printStatus = cards::BatchPrintStatus::NotPrinted;
    batch.routerSynced = true;
    batch.note = u"مستورد من الراوتر"_s;
    batch.limitBytesTotal = dataLimit;
    if (mode == CardTimeMode::Usage) {
        batch.limitUptime = uptimeText;
    }
    batch.timeMode = mode;
    if (continuous) {
        batch.validitySeconds = validity;
    }
    batch.isDemo = m_with.client->isDemo();
    batch.origin = u"import"_s;
    // Resolved before the transaction: the store would otherwise look the router up through
    // the database, which waits for the transaction to end.
    const QString router = co_await m_with.cards->activeRouterId();
    batch.routerId = router;

    std::shared_ptr<cards::CardsRepository> store = m_with.cards;
    std::shared_ptr<ids::IdGenerator> ids = m_with.ids;
    auto work = [store, ids, batch, views, ownPrices, groupPrice, cardPrefix,
                 now](db::Transaction txn) mutable -> QCoro::Task<QString> {
        const db::Executor in = txn;
        const ids::Reservation reserved = co_await ids->reserve(in, int(views.size()));
        batch.id = reserved.batchId;
        QList<cards::HotspotCard> made;
        made.reserve(views.size());
        for (qsizetype i = 0; i < views.size(); ++i) {
            const HotspotUserView &view = views.at(i);
            cards::HotspotCard card;
            card.serial = reserved.firstSerial + i;
            card.id = ids::IdGenerator::cardId(cardPrefix, card.serial);
            card.batchId = batch.id;
            card.username = view.user().name;
            card.password = view.user().password;
            card.profile = view.user().profile;
            card.dataQuota = dataLabelOf(view.user().limitBytesTotal);
            card.timeLimit = cardTimeLabel(view);
            card.price = ownPrices.at(i).value_or(groupPrice);
            card.status = statusOf(view, now);
            if (card.status != CardStatus::Generated) {
                card.activatedAt = now;
            }
            card.createdAt = now;
            card.updatedAt = now;
            made.append(card);
        }
        co_await store->insertBatchWithCards(batch, made, in);
        co_return batch.id;
    };
    QCoro::Task<QString> storing = m_with.database->transaction(std::move(work));
    const QString batchId = co_await std::move(storing);

    if (m_with.audit) {
        const QJsonObject details{{u"imported"_s, true},
                                  {u"count"_s, qint64(group.size())},
                                  {u"profile"_s, profile},
                                  {u"timeMode"_s, card_time_mode::name(mode)}};
        co_await m_with.audit->record(audit::AuditAction::batchCreated, u"batch"_s, batchId, details);
    }
    const QStringList created{batchId};
    co_return created;
}

} // namespace tavix::hotspot
