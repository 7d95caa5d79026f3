/*
 * Builds the map the details sheet of one hotspot user reads: router rows from the user, its
 * session and its limits, store rows from its card when one exists, and action chips. Each chip's
 * enabled flag follows the lock, the live session and whether the card was deleted from the
 * router. The two pills are empty strings when their condition is off, and any empty row value is
 * shown as a dash.
 */
#include "features/hotspot_users/user_details.h"

#include "core/utils/formatters.h"
#include "domain/cards/card_status.h"
#include "features/hotspot_users/users_look.h"

#include <QVariantList>

using namespace Qt::StringLiterals;

namespace tavix::hotspot {

namespace {

// Empty values are replaced by an em dash, so no row ever renders blank.
QVariantMap row(const QString &label, const QString &value) {
    return {{u"label"_s, label}, {u"value"_s, value.isEmpty() ? u"—"_s : value}};
}

// `danger` defaults to false; only the delete chip below sets it.
QVariantMap chip(const QString &key, const QString &label, bool enabled, bool danger = false) {
    return {{u"key"_s, key}, {u"label"_s, label}, {u"enabled"_s, enabled}, {u"danger"_s, danger}};
}

} // namespace

QVariantMap userDetails(const HotspotUserView &view, const QDateTime &now, bool locked) {
    const mikrotik::RouterHotspotUser &user = view.user();
    const std::optional<cards::HotspotCard> &card = view.card();
    // A card stamped with a router deletion time blocks the edit chip and raises the deleted pill.
    const bool deleted = card && card->routerDeletedAt.has_value();
    const bool online = view.session().has_value();
    // The state is taken once at `now`, so the label and the colour always agree.
    const HotspotUserState state = view.stateAt(now);

    QVariantList routerRows;
    routerRows << row(u"البروفايل"_s, user.profile) << row(u"الحالة"_s, user.disabled ? u"معطّل"_s : u"مفعّل"_s);
    const std::optional<std::chrono::seconds> limit = view.limitUptime();
    // Uptime reads as "used of limit", or "used (no limit)" when the router sets no limit.
    routerRows << row(u"الوقت المستخدم"_s,
                      fmtDuration(view.uptime()) + (limit ? u" من "_s + fmtDuration(*limit) : u" (بلا حد)"_s));
    // Each size keeps its number beside its unit inside the Arabic line, which the mark starts
    // from the right.
    const auto size = [](qint64 bytes) { return QChar(0x2066) + fmtBytes(double(bytes)) + QChar(0x2069); };
    // Starts with a right-to-left mark; the total comes from view.bytes(), while the arrows show
    // bytesOut then bytesIn.
    routerRows << row(u"البيانات"_s,
                      QChar(0x200F) + size(view.bytes()) + (user.limitBytesTotal ? u" من "_s + size(*user.limitBytesTotal) : u" (بلا حد)"_s) +
                          u"  ↓"_s + size(user.bytesOut) + u" ↑"_s + size(user.bytesIn));
    routerRows << row(u"الصلاحية"_s, expiryText(view, now));
    // For VuvaZuv cards the label marks the comment as minutes; the row is dropped when
    // readableComment yields nothing.
    const QString comment = readableComment(user.comment);
    if (!comment.isEmpty()) {
        routerRows << row(view.vuvazuvMinutes() ? u"التعليق (الدقائق)"_s : u"التعليق"_s, comment);
    }
    if (const std::optional<QDateTime> first = view.firstLoginAt()) {
        routerRows << row(u"أول دخول"_s, fmtDateTime(*first));
    }
    if (!user.email.isEmpty()) {
        routerRows << row(u"email"_s, user.email);
    }
    if (const auto &session = view.session()) {
        routerRows << row(u"متصل منذ"_s, fmtRouterDuration(session->uptime))
                   << row(u"IP / MAC"_s, session->address + u" • "_s + session->macAddress);
        if (!session->loginBy.isEmpty()) {
            routerRows << row(u"طريقة الدخول"_s, session->loginBy);
        }
    }

    QVariantList vaultRows;
    if (card) {
        // The card id is followed by its serial in parentheses, e.g. "abc (#17)".
        vaultRows << row(u"الكارت"_s, card->id + u" (#"_s + QString::number(card->serial) + u')')
                  << row(u"الدفعة"_s, card->batchId) << row(u"حالة الكارت"_s, cards::card_status::label(card->status))
                  << row(u"السعر"_s, fmtMoney(card->soldPrice.value_or(card->price)));
        QString reseller;
        // A named reseller wins; a reseller id with no name reads as a deleted reseller, and no id
        // reads as direct sale or unsold.
        if (view.resellerName() && !view.resellerName()->isEmpty()) {
            reseller = *view.resellerName();
        } else {
            reseller = card->resellerId ? u"موزّع محذوف"_s : u"بيع مباشر / غير مباع"_s;
        }
        vaultRows << row(u"الموزّع"_s, reseller);
        if (card->soldAt) {
            vaultRows << row(u"تاريخ البيع"_s, fmtDateTime(*card->soldAt));
        }
        if (card->routerDeletedAt) {
            vaultRows << row(u"حُذف من الراوتر"_s, fmtDateTime(*card->routerDeletedAt));
        }
    }

    // Extension is offered for the same three kinds extendValidity accepts: a validity marker,
    // VuvaZuv minutes, or a router uptime limit.
    const bool extendable = view.validitySeconds() || view.vuvazuvMinutes() || limit;
    QVariantList chips;
    // Editing also needs the card not to be deleted from the router.
    chips << chip(u"edit"_s, u"تعديل الكارت"_s, !locked && !deleted);
    // Only one of enable and disable appears, chosen by the user's current disabled flag.
    chips << (user.disabled ? chip(u"enable"_s, u"تفعيل"_s, !locked) : chip(u"disable"_s, u"تعطيل"_s, !locked));
    // Disconnect and MAC cookie reset need a live session; share is enabled even under the lock
    // and copies only the name when there is no card.
    chips << chip(u"disconnect"_s, u"فصل الجلسة"_s, !locked && online)
          << chip(u"reset"_s, u"تصفير العدّادات"_s, !locked) << chip(u"profile"_s, u"تغيير البروفايل"_s, !locked)
          << chip(u"extend"_s, u"تمديد الصلاحية"_s, !locked && extendable)
          << chip(u"cookie"_s, u"Reset MAC Cookie"_s, !locked && online)
          << chip(u"share"_s, card ? u"نسخ/مشاركة البيانات"_s : u"نسخ الاسم"_s, true);
    // Import is offered only for users that have no card in the store.
    if (!card) {
        chips << chip(u"import"_s, u"استيراد إلى المخزن"_s, !locked);
    }
    // Delete is the only chip flagged as dangerous.
    chips << chip(u"delete"_s, u"حذف من الراوتر"_s, !locked, true);

    return {{u"name"_s, user.name},
            {u"stateLabel"_s, stateLabel(state)},
            {u"stateColor"_s, stateColor(state)},
            {u"routerRows"_s, routerRows},
            {u"hasCard"_s, card.has_value()},
            {u"vaultRows"_s, vaultRows},
            {u"lockedPill"_s, locked ? u"قفل الطوارئ مفعّل — الإجراءات موقوفة"_s : QString()},
            {u"deletedPill"_s, deleted ? u"حُذف من الراوتر — لا يمكن تعديله"_s : QString()},
            {u"chips"_s, chips}};
}

} // namespace tavix::hotspot
