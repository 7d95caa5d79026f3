/*
 * Builds the sample cards and design that the sheet tests print. Every value comes from the card
 * number, so any single card can be rebuilt on its own.
 */
#include "card_sheet_fixture.h"

using namespace Qt::StringLiterals;

namespace tavix::test {

templates::CardValues sampleCard(int n) {
    // The id pads n to six digits. The user name is n × 7919 mod 100000 in five digits and the
    // password is n × 104729 mod 1000000 in six. So card 1 is u07919k with p104729, and card 103
    // is u15657k, since 815657 mod 100000 is 15657.
    return {
        {u"id"_s, u"TVX-%1"_s.arg(n, 6, 10, QLatin1Char('0'))},
        {u"serial"_s, QString::number(n)},
        {u"batch_id"_s, u"B20250301-001"_s},
        {u"username"_s, u"u%1k"_s.arg(n * 7919 % 100000, 5, 10, QLatin1Char('0'))},
        {u"password"_s, u"p%1"_s.arg(n * 104729 % 1000000, 6, 10, QLatin1Char('0'))},
        {u"profile"_s, u"يومي"_s},
        {u"data"_s, u"1 GB"_s},
        {u"time"_s, u"1h"_s},
        {u"time_mode"_s, u"usage"_s},
        {u"price"_s, u"5"_s},
        {u"created_at"_s, u"2025-03-01T10:20:30.000"_s},
    };
}

std::vector<templates::CardValues> sampleCards(int count) {
    std::vector<templates::CardValues> cards;
    for (int n = 1; n <= count; ++n) {
        cards.push_back(sampleCard(n));
    }
    return cards;
}

templates::CardSheetSettings sampleSettings() {
    return templates::CardSheetSettings().copyWith({.networkName = u"شبكة النور"_s});
}

} // namespace tavix::test
