#pragma once

#include "domain/cards/card_batch.h"
#include "domain/cards/hotspot_card.h"
#include "infrastructure/mikrotik/hotspot_records.h"
#include "infrastructure/mikrotik/system_records.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <exception>
#include <memory>

namespace tavix {
class AppClock;
}
namespace tavix::mikrotik {
class MikroTikClient;
}
namespace tavix::cards {
class CardsRepository;
}

namespace tavix::router_tools {

// One completed read of the radar: the sessions in router order, each with the device name of
// its MAC and the profile of its vault card; the rule state; the MACs the DHCP server knows
// under several names; the vault's cards and batches of the session users.
struct RadarData {
    QList<mikrotik::ActiveHotspotUser> sessions;
    mikrotik::TtlRuleStatus ttl;
    QSet<QString> suspectMacs; // upper case
    QHash<QString, cards::HotspotCard> cardsByUser;
    QHash<QString, cards::CardBatch> batchesById;
    std::exception_ptr ttlError;
    std::exception_ptr leaseError;
    QDateTime fetchedAt;

    const cards::HotspotCard *cardOf(const QString &user) const;
    bool suspect(const QString &mac) const { return suspectMacs.contains(mac.toUpper()); }
};

enum class RadarSort { uptime, download, upload, name };

QString label(RadarSort sort);
inline constexpr RadarSort radarSorts[] = {RadarSort::uptime, RadarSort::download, RadarSort::upload,
                                           RadarSort::name};

// The three router reads and the two vault queries of one refresh, one after the other. A
// failed session read or vault query fails it; failed lease or rule reads are kept in the data.
QCoro::Task<RadarData> fetchRadar(std::shared_ptr<mikrotik::MikroTikClient> client,
                                  std::shared_ptr<cards::CardsRepository> repository,
                                  std::shared_ptr<AppClock> clock);

// The sessions of `data` that hold the query (trimmed, any case) in one of their texts or their
// card's ids, in the order asked for.
QList<mikrotik::ActiveHotspotUser> radarView(const RadarData &data, const QString &query, RadarSort sort);

enum class DeviceKind { phone, computer, tv, other };
DeviceKind deviceKind(const QString &hostName);
// The first two characters of the name in upper case; "?" for an empty one.
QString avatarLetters(const QString &user);

} // namespace tavix::router_tools
