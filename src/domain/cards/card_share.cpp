#include "domain/cards/card_share.h"

#include "core/settings/settings_store.h"
#include "core/utils/formatters.h"
#include "domain/cards/card_batch.h"
#include "domain/cards/hotspot_card.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace tavix::cards {

namespace {

struct UnitWords {
    qint64 seconds;
    QString singular;
    QString dual;
    QString plural;
};

QString countedWord(qint64 count, const UnitWords &unit) {
    if (count == 1) {
        return unit.singular;
    }
    if (count == 2) {
        return unit.dual;
    }
    return QString::number(count) + u' ' + (count <= 10 ? unit.plural : unit.singular);
}

} // namespace

QString CardShareFormatter::arabicDuration(const QString &text) {
    const QString trimmed = text.trimmed();
    qint64 left = parseRouterOsDuration(trimmed).count();
    if (left <= 0) {
        return trimmed;
    }
    static const std::array<UnitWords, 4> units{{
        {86'400, u"يوم"_s, u"يومان"_s, u"أيام"_s},
        {3'600, u"ساعة"_s, u"ساعتان"_s, u"ساعات"_s},
        {60, u"دقيقة"_s, u"دقيقتان"_s, u"دقائق"_s},
        {1, u"ثانية"_s, u"ثانيتان"_s, u"ثوانٍ"_s},
    }};
    QStringList parts;
    for (const UnitWords &unit : units) {
        const qint64 count = left / unit.seconds;
        left %= unit.seconds;
        if (count != 0) {
            parts.append(countedWord(count, unit));
        }
    }
    return parts.join(u" و"_s);
}

QString CardShareFormatter::timeLimitText(const HotspotCard &card, const CardBatch *batch) {
    const QString own = card.timeLimit.trimmed();
    if (!own.isEmpty()) {
        return own;
    }
    if (!batch) {
        return {};
    }
    QString duration = batch->limitUptime.value_or(QString()).trimmed();
    if (duration.isEmpty() && batch->validitySeconds && *batch->validitySeconds >= 1) {
        duration = QString::number(*batch->validitySeconds) + u's';
    }
    return duration.isEmpty() ? QString() : arabicDuration(duration);
}

QString CardShareFormatter::dataLimitText(const HotspotCard &card, const CardBatch *batch) {
    const QString own = card.dataQuota.trimmed();
    if (!own.isEmpty()) {
        return own;
    }
    if (batch && batch->limitBytesTotal && *batch->limitBytesTotal >= 1) {
        return fmtBytes(double(*batch->limitBytesTotal));
    }
    return {};
}

// Every value sits in a directional isolate: in the right-to-left line a Latin value keeps its
// own order ("MO-1234", "1.5 GB", "+20 100 123 4567", an address without a scheme) and an
// Arabic one its own.
QString CardShareFormatter::message(const HotspotCard &card, const settings::NetworkIdentity &identity,
                                    const CardBatch *batch) {
    QStringList lines;
    const QString network = identity.networkName.trimmed();
    if (!network.isEmpty()) {
        lines.append(u"شبكة "_s + isolated(network));
    }
    lines.append(u"اسم المستخدم: "_s + isolated(card.username));
    if (!card.password.isEmpty() && card.password != card.username) {
        lines.append(u"كلمة المرور: "_s + isolated(card.password));
    }
    const QString data = dataLimitText(card, batch);
    if (!data.isEmpty()) {
        lines.append(u"السعة: "_s + isolated(data));
    }
    const QString time = timeLimitText(card, batch);
    if (!time.isEmpty()) {
        QString line = u"المدة: "_s + isolated(time);
        if (batch) {
            line += u" ("_s + card_time_mode::detailLabel(batch->timeMode) + u')';
        }
        lines.append(line);
    }
    const QString expiry = card.expiry.trimmed();
    if (!expiry.isEmpty()) {
        lines.append(u"الصلاحية: "_s + isolated(expiry));
    }
    if (card.price > 0) {
        lines.append(u"السعر: "_s + isolated(fmtMoney(card.price, identity.currency)));
    }
    const QString login = identity.loginUrl.trimmed();
    if (!login.isEmpty()) {
        lines.append(u"رابط الدخول: "_s + isolated(login));
    }
    const QString phone = identity.phone.trimmed();
    if (!phone.isEmpty()) {
        lines.append(u"الدعم: "_s + isolated(phone));
    }
    return lines.join(u'\n');
}

QString CardShareFormatter::messages(const QList<HotspotCard> &cards, const settings::NetworkIdentity &identity,
                                     const QHash<QString, CardBatch> &batchesById) {
    QList<HotspotCard> sorted = cards;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const HotspotCard &a, const HotspotCard &b) { return a.serial < b.serial; });
    QStringList texts;
    for (const HotspotCard &card : sorted) {
        const auto batch = batchesById.constFind(card.batchId);
        texts.append(message(card, identity, batch == batchesById.cend() ? nullptr : &*batch));
    }
    return texts.join(u"\n──────────\n"_s);
}

} // namespace tavix::cards
