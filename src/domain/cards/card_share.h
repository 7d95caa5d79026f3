#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace tavix::settings {
struct NetworkIdentity;
}

namespace tavix::cards {

struct CardBatch;
struct HotspotCard;

// The Arabic text that is copied or shared for cards. Holds no state.
class CardShareFormatter {
public:
    static QString message(const HotspotCard &card, const settings::NetworkIdentity &identity,
                           const CardBatch *batch = nullptr);
    // The cards by serial, one message each, a line of box-drawing signs between two.
    static QString messages(const QList<HotspotCard> &cards, const settings::NetworkIdentity &identity,
                            const QHash<QString, CardBatch> &batchesById);

    static QString timeLimitText(const HotspotCard &card, const CardBatch *batch);
    static QString dataLimitText(const HotspotCard &card, const CardBatch *batch);
    // A RouterOS duration in Arabic words ("1d2h" → "يوم وساعتان"); text it cannot read unchanged.
    static QString arabicDuration(const QString &text);
};

} // namespace tavix::cards
