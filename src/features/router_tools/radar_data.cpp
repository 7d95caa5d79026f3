/*
 * Builds one radar snapshot from the router and the card vault, then derives the screen's filtered
 * and sorted list from it. fetchRadar reads sessions, DHCP leases and TTL rule status in turn and
 * maps MACs to host names. It flags MACs seen under several host names and looks up cards for the
 * distinct session users and batches for their distinct batch ids. Finally it stamps each session
 * with its host name and card profile. radarView filters and orders those sessions, and deviceKind
 * and avatarLetters are text helpers for the tiles.
 */
#include "features/router_tools/radar_data.h"

#include "core/utils/app_clock.h"
#include "core/utils/formatters.h"
#include "domain/cards/cards_repository.h"
#include "infrastructure/mikrotik/mikrotik_client.h"

#include <QHash>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace tavix::router_tools {

const cards::HotspotCard *RadarData::cardOf(const QString &user) const {
    const auto found = cardsByUser.constFind(user);
    // Points into cardsByUser, so the pointer is valid only while that hash is unchanged; null for
    // a user without a vault card.
    return found == cardsByUser.cend() ? nullptr : &*found;
}

QString label(RadarSort sort) {
    switch (sort) {
    case RadarSort::uptime: return u"مدة الاتصال"_s;
    case RadarSort::download: return u"التنزيل"_s;
    case RadarSort::upload: return u"الرفع"_s;
    case RadarSort::name: return u"الاسم"_s;
    }
    // Reached only for a value outside the enum, giving an empty label.
    return {};
}

QCoro::Task<RadarData> fetchRadar(std::shared_ptr<mikrotik::MikroTikClient> client,
                                  std::shared_ptr<cards::CardsRepository> repository,
                                  std::shared_ptr<AppClock> clock) {
    RadarData data;
    // Not caught, so a failed session read fails the whole fetch.
    QList<mikrotik::ActiveHotspotUser> sessions = co_await client->getActiveUsers();
    QList<mikrotik::DhcpLease> leases;
    try {
        leases = co_await client->getDhcpLeases();
    } catch (...) {
        data.leaseError = std::current_exception();
    }
    try {
        data.ttl = co_await client->getTtlRuleStatus();
    } catch (...) {
        // Reset to a default status so no partial value sits beside the error.
        data.ttl = {};
        data.ttlError = std::current_exception();
    }

    QHash<QString, QString> hostByMac;
    QHash<QString, QSet<QString>> namesByMac;
    for (const mikrotik::DhcpLease &lease : std::as_const(leases)) {
        if (lease.hostName.isEmpty()) {
            continue;
        }
        // Upper-casing on both sides lets differently cased spellings of one MAC match; suspect()
        // upper-cases its argument the same way.
        const QString mac = lease.macAddress.toUpper();
        // With several leases on one MAC, the last one listed supplies the host name: leases "A"
        // then "B" give "B".
        hostByMac.insert(mac, lease.hostName);
        namesByMac[mac].insert(lease.hostName);
    }
    for (auto it = namesByMac.cbegin(); it != namesByMac.cend(); ++it) {
        // Two different host names on one MAC, e.g. "phone" and "laptop", make it suspect; the
        // same name twice does not, because the set collapses it.
        if (it.value().size() > 1) {
            data.suspectMacs.insert(it.key());
        }
    }

    QStringList users;
    QSet<QString> seenUsers;
    for (const mikrotik::ActiveHotspotUser &session : std::as_const(sessions)) {
        // Keeps distinct users in first-seen order, so a user with several sessions is queried
        // once.
        if (!seenUsers.contains(session.user)) {
            seenUsers.insert(session.user);
            users << session.user;
        }
    }
    data.cardsByUser = co_await repository->findByUsernames(users);
    QStringList batchIds;
    QSet<QString> seenBatches;
    for (const cards::HotspotCard &card : std::as_const(data.cardsByUser)) {
        if (!card.batchId.isEmpty() && !seenBatches.contains(card.batchId)) {
            seenBatches.insert(card.batchId);
            batchIds << card.batchId;
        }
    }
    data.batchesById = co_await repository->batchesByIds(batchIds);

    for (mikrotik::ActiveHotspotUser &session : sessions) {
        session.hostName = hostByMac.value(session.macAddress.toUpper());
        const cards::HotspotCard *card = data.cardOf(session.user);
        // A session without a vault card gets an empty profile, which the tile then leaves out of
        // its subtitle.
        session.cardProfile = card ? card->profile : QString();
    }
    data.sessions = std::move(sessions);
    data.fetchedAt = clock->now();
    co_return data;
}

QList<mikrotik::ActiveHotspotUser> radarView(const RadarData &data, const QString &query, RadarSort sort) {
    const QString needle = query.trimmed().toLower();
    QList<mikrotik::ActiveHotspotUser> kept;
    for (const mikrotik::ActiveHotspotUser &session : data.sessions) {
        // An empty or all-space query keeps every session.
        if (needle.isEmpty()) {
            kept << session;
            continue;
        }
        const cards::HotspotCard *card = data.cardOf(session.user);
        const QString texts[] = {session.user,       session.address,
                                 session.macAddress, session.hostName,
                                 session.cardProfile, card ? card->id : QString(),
                                 card ? card->batchId : QString()};
        // The match is a case-insensitive substring test, so "ab" matches a MAC "AB:CD:…" or the
        // card id "x-ab1".
        if (std::any_of(std::begin(texts), std::end(texts),
                        [&needle](const QString &text) { return text.toLower().contains(needle); })) {
            kept << session;
        }
    }
    auto key = [sort](const mikrotik::ActiveHotspotUser &session) -> qint64 {
        switch (sort) {
        // Uptime is compared as a parsed duration rather than as router text.
        case RadarSort::uptime: return parseRouterOsDuration(session.uptime).count();
        // Download is bytesOut and upload bytesIn, matching the arrows on the tile chips.
        case RadarSort::download: return session.bytesOut;
        case RadarSort::upload: return session.bytesIn;
        case RadarSort::name: return 0;
        }
        return 0;
    };
    if (sort == RadarSort::name) {
        // Plain code-unit order, capitals before small letters.
        std::stable_sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) {
            return QStringView(a.user).compare(QStringView(b.user), Qt::CaseSensitive) < 0;
        });
    } else {
        // Largest first, e.g. downloads of 5, 2 and 9 MB come out 9, 5, 2; stable_sort keeps
        // router order among equal keys.
        std::stable_sort(kept.begin(), kept.end(), [&key](const auto &a, const auto &b) { return key(a) > key(b); });
    }
    return kept;
}

DeviceKind deviceKind(const QString &hostName) {
    const QString name = hostName.toLower();
    auto any = [&name](std::initializer_list<const char16_t *> words) {
        return std::any_of(words.begin(), words.end(), [&name](const char16_t *word) {
            return name.contains(QString::fromUtf16(word));
        });
    };
    // Lists are checked in order phone, computer, tv, so "galaxy-tv" counts as a phone; matching
    // is by substring, so "pc" also hits inside longer names.
    if (any({u"iphone", u"android", u"galaxy", u"redmi", u"huawei"})) {
        return DeviceKind::phone;
    }
    if (any({u"desktop", u"pc", u"laptop", u"macbook"})) {
        return DeviceKind::computer;
    }
    if (any({u"tv"})) {
        return DeviceKind::tv;
    }
    return DeviceKind::other;
}

QString avatarLetters(const QString &user) {
    if (user.isEmpty()) {
        return u"?"_s;
    }
    // left(2) counts UTF-16 code units, so a one-character name yields one letter.
    return user.left(2).toUpper();
}

} // namespace tavix::router_tools
