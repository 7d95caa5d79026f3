#pragma once

#include "core/settings/card_time_mode.h"
#include "core/state/provider_container.h"
#include "domain/cards/hotspot_card.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace tavix::db {
class Database;
}

namespace tavix::cards {

// One card a search found.
struct CardLookupResult {
    HotspotCard card;
    std::optional<QString> resellerName;
    std::optional<double> batchPrice; // none when the batch row is gone
    // The query is the card's user name, its id in any letter case, or its serial.
    bool exact = false;
    CardTimeMode batchTimeMode = CardTimeMode::Usage;
};

// One search over every card of every router, by user name, card id or serial; exact matches
// first, then the newest serial. Reads only.
class CardLookupService {
public:
    static constexpr int maxResults = 100;

    explicit CardLookupService(std::shared_ptr<db::Database> database);

    // Trimmed, digits made ASCII, blanks, group separators and direction marks taken out.
    static QString normalizeQuery(const QString &query);
    // The text as a literal part of a LIKE pattern with ESCAPE '\'.
    static QString escapeLike(const QString &text);
    QCoro::Task<QList<CardLookupResult>> search(QString query) const;

private:
    std::shared_ptr<db::Database> m_db;
};

std::shared_ptr<CardLookupService> buildCardLookupService(state::Ref &ref);
inline const state::Provider<std::shared_ptr<CardLookupService>> cardLookupServiceProvider{
    QStringLiteral("cardLookupService"), buildCardLookupService};

// The results of one query; searched again after every change of the vault.
const state::AsyncProvider<QList<CardLookupResult>> &cardLookupProvider(const QString &query);

} // namespace tavix::cards
