#include "features/showcase/showcase_data.h"

#include "core/utils/formatters.h"
#include "engines/template/card_sheet_settings.h"
#include "features/showcase/showcase_random.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace tavix::showcase {

namespace {

constexpr qint64 hour = 3600;
constexpr qint64 day = 24 * hour;

struct BatchSpec {
    const char16_t *profile;
    int cards;
    int daysAgo;
    double unitPrice;
    double unitCost;
    const char16_t *dataQuota;
    qint64 byteLimit;
    const char16_t *timeLimit;
    const char16_t *uptimeLimit;
};

constexpr std::array<BatchSpec, 3> specs{{
    {u"5GB-7D", 60, 1, 2000.0, 900.0, u"5 GB", 5368709120LL, u"7 يوم", u"7d"},
    {u"1GB-1D", 40, 6, 500.0, 200.0, u"1 GB", 1073741824LL, u"1 يوم", u"1d"},
    {u"10GB-30D", 25, 13, 5000.0, 2300.0, u"10 GB", 10737418240LL, u"30 يوم", u"30d"},
}};

// The demo router reports these four users of the first batch as connected.
constexpr std::array<const char16_t *, 4> connectedNames{u"839210000", u"839210731", u"839211462",
                                                         u"839212193"};
constexpr int firstConnectedPosition = 20;

const QString demoNote = u"بيانات عرض"_s;
const QString nearReseller = u"SHOW-R1"_s;
const QString farReseller = u"SHOW-R2"_s;

cards::CardStatus statusAt(int position, int count) {
    const double t = double(position) / double(count);
    if (t < 0.15) {
        return cards::CardStatus::Used;
    }
    if (t < 0.30) {
        return cards::CardStatus::Active;
    }
    if (t < 0.55) {
        return cards::CardStatus::Sold;
    }
    if (t < 0.90) {
        return cards::CardStatus::Printed;
    }
    return cards::CardStatus::Generated;
}

bool isSold(cards::CardStatus status) {
    return status == cards::CardStatus::Sold || status == cards::CardStatus::Active ||
           status == cards::CardStatus::Used;
}

} // namespace

ShowcaseData::ShowcaseData(QDateTime anchor)
    : m_anchor(std::move(anchor))
    , m_today(m_anchor.toLocalTime().date().startOfDay()) {
    ShowcaseRandom random(seed);

    m_resellers = {
        {nearReseller, u"متجر النور"_s, u"0912345670"_s, 18500, 10, true, m_today.addSecs(-40 * day)},
        {farReseller, u"كافتيريا الشباب"_s, u"0923456781"_s, 0, 5, true, m_today.addSecs(-25 * day)},
    };

    const QString sheetJson = templates::CardSheetSettings().toJsonString();
    qint64 serial = 1;
    for (int i = 0; i < int(specs.size()); ++i) {
        const BatchSpec &spec = specs[size_t(i)];
        const QDateTime createdAt = m_today.addSecs(-spec.daysAgo * day + 10 * hour);

        cards::CardBatch batch;
        batch.id = u"B"_s + createdAt.toString(u"yyyyMMdd"_s) + u'-' +
                   QString::number(i + 1).rightJustified(3, u'0');
        batch.createdAt = createdAt;
        batch.cardCount = spec.cards;
        batch.profile = QString::fromUtf16(spec.profile);
        batch.dataQuota = QString::fromUtf16(spec.dataQuota);
        batch.timeLimit = QString::fromUtf16(spec.timeLimit);
        batch.unitPrice = spec.unitPrice;
        batch.unitCost = spec.unitCost;
        batch.limitBytesTotal = spec.byteLimit;
        batch.limitUptime = QString::fromUtf16(spec.uptimeLimit);
        batch.templateId = u"classic"_s;
        batch.settingsJson = sheetJson;
        batch.printStatus = cards::BatchPrintStatus::Printed;
        batch.printCount = 1;
        batch.lastPrintedAt = createdAt.addSecs(5 * 60);
        batch.routerSynced = true;
        batch.note = demoNote;
        batch.timeMode = CardTimeMode::Usage;
        batch.isDemo = true;
        batch.origin = u"app"_s;
        m_batches.append(batch);

        for (int j = 0; j < spec.cards; ++j) {
            cards::HotspotCard card;
            card.status = statusAt(j, spec.cards);
            if (isSold(card.status)) {
                const qint64 hours = random.draw(std::max(1, spec.daysAgo) * 20 + 4) + 2;
                card.soldAt = createdAt.addSecs(hours * hour);
                if (card.status != cards::CardStatus::Sold) {
                    card.activatedAt = card.soldAt->addSecs(hour);
                }
                card.resellerId = j % 2 == 1 ? farReseller : nearReseller;
                card.soldPrice = spec.unitPrice;
            }
            const int connected = j - firstConnectedPosition;
            if (i == 0 && connected >= 0 && connected < int(connectedNames.size())) {
                card.username = QString::fromUtf16(connectedNames[size_t(connected)]);
            } else {
                card.username = QString::number(i + 7) + QString::number(random.draw(8999999) + 1000000);
            }
            card.password = card.username;
            card.id = u"MO-"_s + QString::number(serial).rightJustified(6, u'0');
            card.serial = serial;
            card.batchId = batch.id;
            card.profile = batch.profile;
            card.dataQuota = batch.dataQuota;
            card.timeLimit = batch.timeLimit;
            card.price = spec.unitPrice;
            card.createdAt = createdAt;
            card.updatedAt = createdAt;
            m_cards.append(card);
            ++serial;
        }
    }

    int row = 1;
    auto nextId = [&row] { return u"SHOW-T"_s + QString::number(row++); };
    for (int j = 29; j >= 0; --j) {
        const QDateTime dayStart = m_today.addSecs(-j * day);
        const qint64 usageRows = (29 - j) / 10 + random.draw(2) + 1;
        for (qint64 k = 0; k < usageRows; ++k) {
            const BatchSpec &spec = specs[size_t(random.draw(3))];
            const qint64 count = random.draw(6) + 2;
            const qint64 minute = random.draw(50);
            ShowcaseTransaction sale;
            sale.id = nextId();
            sale.type = u"usage"_s;
            sale.resellerId = k % 2 == 1 ? farReseller : nearReseller;
            sale.profile = QString::fromUtf16(spec.profile);
            sale.cards = count;
            sale.amount = roundMoney(spec.unitPrice * double(count));
            sale.cost = roundMoney(spec.unitCost * double(count));
            sale.note = demoNote;
            sale.createdAt = dayStart.addSecs(9 * hour + k * 3 * hour + minute * 60);
            sale.deducted = true;
            m_transactions.append(sale);
        }
        if (j % 7 == 3) {
            ShowcaseTransaction topUp;
            topUp.id = nextId();
            topUp.type = u"topup"_s;
            topUp.resellerId = nearReseller;
            topUp.amount = 20000;
            topUp.note = demoNote;
            topUp.createdAt = dayStart.addSecs(8 * hour);
            m_transactions.append(topUp);
        }
    }
    std::stable_sort(
        m_transactions.begin(), m_transactions.end(),
        [](const ShowcaseTransaction &a, const ShowcaseTransaction &b) { return a.createdAt > b.createdAt; });
}

std::map<cards::CardStatus, qint64> ShowcaseData::statusCounts(const QList<cards::HotspotCard> &cards) {
    std::map<cards::CardStatus, qint64> counts;
    for (const cards::HotspotCard &card : cards) {
        ++counts[card.status];
    }
    return counts;
}

bool ShowcaseData::inRange(const QDateTime &time, const std::optional<QDateTime> &from,
                           const std::optional<QDateTime> &to) {
    if (from && time < *from) {
        return false;
    }
    return !to || time < *to;
}

} // namespace tavix::showcase
