#include "engines/batch/router_user_format.h"

#include "core/settings/settings_store.h"
#include "core/utils/formatters.h"
#include "domain/cards/card_batch.h"
#include "domain/cards/hotspot_card.h"
#include "infrastructure/mikrotik/comment_markers.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tavix::batch {

using mikrotik::ValidityMarkers;
using mikrotik::VuvazuvMarkers;

namespace {

const QString batchCardTemplate = u"{batch} {card}"_s;

QString collapseSpaces(const QString &text) {
    static const QRegularExpression runs(u"\\s+"_s);
    QString out = text;
    out.replace(runs, u" "_s);
    return out.trimmed();
}

// Rounded to two decimals, halves away from zero; whole values without a decimal part.
QString twoDecimals(double value) {
    const double rounded = std::round(value * 100.0) / 100.0;
    if (rounded == std::floor(rounded)) {
        return QString::number(static_cast<qint64>(rounded));
    }
    return QString::number(rounded, 'g', QLocale::FloatingPointShortest);
}

bool hasPositive(const std::optional<qint64> &seconds) {
    return seconds && *seconds > 0;
}

} // namespace

QString RouterUserValues::minutesText() const {
    if (!hasPositive(durationSeconds)) {
        return {};
    }
    return QString::number((*durationSeconds + 59) / 60);
}

QString RouterUserValues::hoursText() const {
    return hasPositive(durationSeconds) ? twoDecimals(double(*durationSeconds) / 3600.0) : QString();
}

QString RouterUserValues::daysText() const {
    return hasPositive(durationSeconds) ? twoDecimals(double(*durationSeconds) / 86400.0) : QString();
}

QString RouterUserValues::priceText() const {
    return price > 0 ? cards::printedPrice(price) : QString();
}

RouterUserValues RouterUserValues::ofBatch(const cards::CardBatch &batch, const QString &cardId,
                                           const QString &profile) {
    return {batch.id, cardId, batch.unitPrice, batch.note, profile, durationOf(batch), batch.timeMode};
}

std::optional<qint64> RouterUserValues::durationOf(const cards::CardBatch &batch) {
    const bool validity = batch.validitySeconds && *batch.validitySeconds >= 1;
    if (validity && batch.timeMode != CardTimeMode::Usage) {
        return batch.validitySeconds;
    }
    if (batch.limitUptime) {
        const qint64 parsed = parseRouterOsDuration(batch.limitUptime->trimmed()).count();
        if (parsed > 0) {
            return parsed;
        }
    }
    return validity ? batch.validitySeconds : std::nullopt;
}

namespace router_time_counting {
QString label(RouterTimeCounting counting) {
    return counting == RouterTimeCounting::vuvazuvCounter ? u"عدّادي الحالي (التعليق = الدقائق)"_s
                                                          : u"محرك تافكس برو (ZQV)"_s;
}
QString explanation(RouterTimeCounting counting) {
    return counting == RouterTimeCounting::vuvazuvCounter
               ? u"سكربت العدّاد على راوترك يفصل الكارت — التطبيق لا يكتب ZQV ولا limit-uptime للكروت المتواصلة"_s
               : u"التطبيق يكتب ZQV= ويثبّت سكربت tavix-validity الذي يعطّل الكارت عند انتهاء مدته"_s;
}
RouterTimeCounting of() {
    return RouterUserFormat::vuvazuv().isVuvazuvCompat() ? RouterTimeCounting::vuvazuvCounter
                                                         : RouterTimeCounting::tavixEngine;
}
} // namespace router_time_counting

RouterUserFormat RouterUserFormat::vuvazuv() {
    return {u"{minutes}"_s, VuvazuvMarkers::markerEmail};
}

RouterUserFormat RouterUserFormat::defaultFormat() {
    return {batchCardTemplate, QString()};
}

QString RouterUserFormat::commentTemplateInForce() const {
    const QString trimmed = commentTemplate.trimmed();
    return trimmed.isEmpty() ? batchCardTemplate : trimmed;
}

bool RouterUserFormat::commentHoldsOwnership() const {
    const QString t = commentTemplateInForce();
    return t.contains(u"{batch}"_s) && t.contains(u"{card}"_s);
}

bool RouterUserFormat::isVuvazuvCompat() const {
    const QString email = emailTemplate.trimmed();
    return commentTemplateInForce().contains(u"{minutes}"_s) && !email.isEmpty() && !email.contains(u'{') &&
           !validateVirginEmail(email);
}

QString RouterUserFormat::effectiveEmailTemplate() const {
    const QString email = emailTemplate.trimmed();
    if (!email.isEmpty()) {
        return email;
    }
    return commentHoldsOwnership() ? QString() : u"{card}@"_s + defaultEmailDomain;
}

QString RouterUserFormat::render(const QString &text, const RouterUserValues &values) const {
    QString out = text;
    out.replace(u"{price}"_s, values.priceText());
    out.replace(u"{minutes}"_s, values.minutesText());
    out.replace(u"{hours}"_s, values.hoursText());
    out.replace(u"{days}"_s, values.daysText());
    out.replace(u"{batch}"_s, values.batchId);
    out.replace(u"{card}"_s, values.cardId);
    out.replace(u"{note}"_s, ValidityMarkers::strip(values.note));
    out.replace(u"{profile}"_s, values.profile);
    return collapseSpaces(out);
}

QString RouterUserFormat::baseComment(const RouterUserValues &values) const {
    RouterUserValues shown = values;
    if (isVuvazuvCompat() && values.timeMode == CardTimeMode::Usage) {
        shown.durationSeconds = usageDurationSeconds;
    }
    const QString templ = commentTemplateInForce();
    QString out = render(templ, shown);
    const QString note = collapseSpaces(ValidityMarkers::strip(values.note));
    if (commentHoldsOwnership() && !templ.contains(u"{note}"_s) && !note.isEmpty()) {
        out += u' ' + note;
    }
    return ValidityMarkers::strip(out);
}

QString RouterUserFormat::comment(const RouterUserValues &values, std::optional<qint64> validitySeconds) const {
    QString out = baseComment(values);
    if (!isVuvazuvCompat()) {
        out += ValidityMarkers::validityToken(validitySeconds);
    }
    return out.trimmed();
}

QString RouterUserFormat::email(const RouterUserValues &values) const {
    QString out = render(effectiveEmailTemplate(), values);
    out.remove(u' ');
    return out;
}

std::optional<QString> RouterUserFormat::limitUptimeFor(CardTimeMode mode, const std::optional<QString> &limitText,
                                                        std::optional<qint64> capSeconds) const {
    if (mode == CardTimeMode::Usage || mode == CardTimeMode::UsageWindow) {
        return limitText;
    }
    if (!capSeconds || *capSeconds < 1) {
        return isVuvazuvCompat() ? std::optional<QString>(u"00:00:00"_s) : std::nullopt;
    }
    return toRouterOsDuration(std::chrono::seconds(*capSeconds));
}

bool RouterUserFormat::isOwn(const QString &routerComment, const QString &routerEmail, const QString &routerName,
                             const RouterUserValues &values) const {
    const QString stripped = ValidityMarkers::strip(routerComment);
    const QString key = values.batchId + u' ' + values.cardId;
    if (stripped == key || stripped.startsWith(key + u' ')) {
        return true;
    }
    if (commentHoldsOwnership() && stripped == baseComment(values)) {
        return true;
    }
    const QString ownEmail = email(values);
    if (!ownEmail.isEmpty() && ownEmail.compare(routerEmail.trimmed(), Qt::CaseInsensitive) == 0) {
        return true;
    }
    if (!isVuvazuvCompat() || !VuvazuvMarkers::isStamp(routerEmail)) {
        return false;
    }
    const std::optional<QString> user = VuvazuvMarkers::stampUser(routerEmail);
    return !user || user->compare(routerName, Qt::CaseInsensitive) == 0;
}

std::optional<QString> validateVirginEmail(const QString &text) {
    const QString email = text.trimmed();
    if (email.isEmpty()) {
        return std::nullopt;
    }
    if (email.size() > 120) {
        return u"بريد طويل جداً (120 خانة كحد أقصى)"_s;
    }
    static const QRegularExpression unsafe(u"[\\s\"'\\\\$;?]"_s);
    if (email.contains(unsafe)) {
        return u"بريد غير صالح (بلا مسافات ولا علامات اقتباس)"_s;
    }
    static const QRegularExpression shape(u"^[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+$"_s);
    if (!shape.match(email).hasMatch()) {
        return u"بريد غير صالح — اكتبه بحروف إنجليزية وأرقام ونطاق فيه نقطة، مثل "_s + VuvazuvMarkers::markerEmail;
    }
    return std::nullopt;
}

QCoro::Task<RouterUserFormat> readRouterUserFormat() {
    co_return RouterUserFormat::vuvazuv();
}

QCoro::Task<RouterUserFormat> buildRouterUserFormat(state::Ref &ref) {
    ref.watch(settings::settingsStoreProvider);
    return readRouterUserFormat();
}

} // namespace tavix::batch
