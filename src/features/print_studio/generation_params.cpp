/*
 * Turns the studio's batch parameters into labels and router limits, and into a stored JSON form
 * that it can read back. copyWith lays the set members of a Changes over a copy. The label and
 * router helpers derive their text and limits from the time, data and window members. toJson
 * writes all members in a fixed order; fromJson reads each member on its own, so one bad value
 * never spoils the rest. parseTimeInput removes commas, asks parseDurationInput for seconds, and
 * hands them to normalizeSeconds to pick days, hours or minutes.
 */
#include "features/print_studio/generation_params.h"

#include "core/utils/formatters.h"
#include "core/utils/ordered_json.h"

#include <QJsonValue>
#include <QLocale>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace tavix::studio {

namespace ctu = cards::card_time_unit;

namespace {

// A JSON number cut toward zero, or a string holding a whole number; none for anything else.
// Values beyond what the field can hold are held at its bounds.
std::optional<qint64> wholeNumber(const QJsonValue &value) {
    // A JSON number is cut toward zero first, so 2.9 gives 2 and -2.9 gives -2; NaN and infinities
    // give none.
    if (value.isDouble()) {
        const double d = std::trunc(value.toDouble());
        if (!std::isfinite(d)) {
            return std::nullopt;
        }
        // 9e15 is below 2^53, so every held value is a whole double that converts to qint64
        // exactly and cannot overflow.
        constexpr double limit = 9.0e15;
        return static_cast<qint64>(std::clamp(d, -limit, limit));
    }
    if (value.isString()) {
        bool ok = false;
        // A string must hold an integer once trimmed: " 12 " gives 12, while "12.5" fails
        // toLongLong and gives none.
        const qint64 n = value.toString().trimmed().toLongLong(&ok);
        if (ok) {
            return n;
        }
    }
    return std::nullopt;
}

// Narrows to int by holding at int's bounds, so 5000000000 becomes 2147483647 instead of wrapping.
int asInt(qint64 n) {
    return static_cast<int>(std::clamp<qint64>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A JSON number or a string holding a real number.
std::optional<double> realNumber(const QJsonValue &value) {
    // Unlike wholeNumber, a JSON number is kept with its fraction.
    if (value.isDouble()) {
        return value.toDouble();
    }
    if (value.isString()) {
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(d)) {
            return d;
        }
    }
    return std::nullopt;
}

// Only JSON strings count, so a number in a text member gives none and the member keeps its
// default.
std::optional<QString> text(const QJsonValue &value) {
    if (value.isString()) {
        return value.toString();
    }
    return std::nullopt;
}

} // namespace

// Starts from a full copy; each member takes the change's value when set and keeps its own
// otherwise, so an empty Changes returns an equal copy.
GenerationParams GenerationParams::copyWith(const Changes &c) const {
    GenerationParams p = *this;
    p.count = c.count.value_or(count);
    p.profile = c.profile.value_or(profile);
    p.timeAmount = c.timeAmount.value_or(timeAmount);
    p.timeUnit = c.timeUnit.value_or(timeUnit);
    p.windowAmount = c.windowAmount.value_or(windowAmount);
    p.windowUnit = c.windowUnit.value_or(windowUnit);
    p.dataGb = c.dataGb.value_or(dataGb);
    p.unitPrice = c.unitPrice.value_or(unitPrice);
    p.unitCost = c.unitCost.value_or(unitCost);
    p.usernameLength = c.usernameLength.value_or(usernameLength);
    p.passwordLength = c.passwordLength.value_or(passwordLength);
    p.usernameCharset = c.usernameCharset.value_or(usernameCharset);
    p.passwordCharset = c.passwordCharset.value_or(passwordCharset);
    p.prefix = c.prefix.value_or(prefix);
    p.codeMode = c.codeMode.value_or(codeMode);
    p.pushToRouter = c.pushToRouter.value_or(pushToRouter);
    p.timeMode = c.timeMode.value_or(timeMode);
    return p;
}

QString GenerationParams::timeLabel() const {
    return ctu::labelOf(timeAmount, timeUnit);
}

QString GenerationParams::dataLabel() const {
    // The negated comparison also catches NaN, which fails every comparison. Zero, negative and
    // NaN quotas therefore give an empty label, and the isfinite test rejects infinity.
    if (!(dataGb > 0) || !std::isfinite(dataGb)) {
        return {};
    }
    // FloatingPointShortest prints the fewest digits that read back to the same value: 1.5 gives
    // "1.5 GB" and 5.0 gives "5 GB".
    return QString::number(dataGb, 'g', QLocale::FloatingPointShortest) + u" GB"_s;
}

QString GenerationParams::windowLabel() const {
    // The window is tested by its length in seconds, so a zero or negative amount hides the label
    // even in usage-window mode.
    if (timeMode != CardTimeMode::UsageWindow || windowAmount * ctu::seconds(windowUnit) <= 0) {
        return {};
    }
    return ctu::labelOf(windowAmount, windowUnit);
}

std::optional<qint64> GenerationParams::routerBytes() const {
    if (!(dataGb > 0) || !std::isfinite(dataGb)) {
        return std::nullopt;
    }
    // Gigabytes are taken as 1024³ bytes: 1.5 gives 1.5 × 1073741824 = 1610612736, rounded to the
    // nearest byte.
    return std::llround(dataGb * 1024.0 * 1024.0 * 1024.0);
}

std::optional<QString> GenerationParams::routerUptime() const {
    // A zero or negative amount gives none, so no uptime limit goes to the router.
    if (timeAmount < 1) {
        return std::nullopt;
    }
    // The amount is joined to the unit's router suffix with no space between them.
    return QString::number(timeAmount) + ctu::routerSuffix(timeUnit);
}

QString GenerationParams::toJson() const {
    OrderedJsonObject out;
    // The money and data members go through addReal, so they are written as reals even when whole.
    // Units, charsets and modes are written by name, and fromJson reads them back by name.
    out.add(u"count"_s, count)
        .add(u"profile"_s, profile)
        .add(u"timeAmount"_s, QJsonValue(timeAmount))
        .add(u"timeUnit"_s, ctu::name(timeUnit))
        .add(u"windowAmount"_s, QJsonValue(windowAmount))
        .add(u"windowUnit"_s, ctu::name(windowUnit))
        .addReal(u"dataGb"_s, dataGb)
        .addReal(u"unitPrice"_s, unitPrice)
        .addReal(u"unitCost"_s, unitCost)
        .add(u"usernameLength"_s, usernameLength)
        .add(u"passwordLength"_s, passwordLength)
        .add(u"usernameCharset"_s, ids::codeCharsetName(usernameCharset))
        .add(u"passwordCharset"_s, ids::codeCharsetName(passwordCharset))
        .add(u"prefix"_s, prefix)
        .add(u"codeMode"_s, batch::card_code_mode::name(codeMode))
        .add(u"pushToRouter"_s, pushToRouter)
        .add(u"timeMode"_s, card_time_mode::name(timeMode));
    return out.toJson();
}

GenerationParams GenerationParams::fromJson(const QJsonObject &o) {
    GenerationParams p;
    // Count is held to 1..1000 on reading: 0 becomes 1 and 5000 becomes 1000.
    if (const auto n = wholeNumber(o.value(u"count"))) {
        p.count = asInt(std::clamp<qint64>(*n, 1, 1000));
    }
    if (const auto s = text(o.value(u"profile"))) {
        p.profile = *s;
    }
    if (const auto n = wholeNumber(o.value(u"timeAmount"))) {
        // Time and window amounts are taken as read, negatives included; nothing here checks their
        // range.
        p.timeAmount = *n;
    }
    // An unknown unit name keeps the default unit instead of failing the whole read.
    if (const auto s = text(o.value(u"timeUnit")); s && ctu::fromName(*s)) {
        p.timeUnit = *ctu::fromName(*s);
    }
    if (const auto n = wholeNumber(o.value(u"windowAmount"))) {
        p.windowAmount = *n;
    }
    if (const auto s = text(o.value(u"windowUnit")); s && ctu::fromName(*s)) {
        p.windowUnit = *ctu::fromName(*s);
    }
    if (const auto d = realNumber(o.value(u"dataGb"))) {
        p.dataGb = *d;
    }
    if (const auto d = realNumber(o.value(u"unitPrice"))) {
        p.unitPrice = *d;
    }
    if (const auto d = realNumber(o.value(u"unitCost"))) {
        p.unitCost = *d;
    }
    if (const auto n = wholeNumber(o.value(u"usernameLength"))) {
        p.usernameLength = asInt(*n);
    }
    if (const auto n = wholeNumber(o.value(u"passwordLength"))) {
        p.passwordLength = asInt(*n);
    }
    if (const auto s = text(o.value(u"usernameCharset"))) {
        // An unknown charset name keeps the value already in p, which is the default.
        p.usernameCharset = ids::codeCharsetFromName(*s).value_or(p.usernameCharset);
    }
    if (const auto s = text(o.value(u"passwordCharset"))) {
        p.passwordCharset = ids::codeCharsetFromName(*s).value_or(p.passwordCharset);
    }
    if (const auto s = text(o.value(u"prefix"))) {
        p.prefix = *s;
    }
    if (const auto s = text(o.value(u"codeMode"))) {
        p.codeMode = batch::card_code_mode::fromName(*s).value_or(p.codeMode);
    }
    // Only a real JSON boolean is taken; the string "true" or the number 1 keeps the default.
    if (const QJsonValue v = o.value(u"pushToRouter"); v.isBool()) {
        p.pushToRouter = v.toBool();
    }
    if (const auto s = text(o.value(u"timeMode"))) {
        // Unlike the other names, whatever fromName returns is assigned directly, with no value_or
        // fallback.
        p.timeMode = card_time_mode::fromName(*s);
    }
    return p;
}

TimeInput GenerationParams::normalizeSeconds(qint64 seconds, cards::CardTimeUnit unit) {
    // Zero or negative seconds give an amount of 0 in the caller's own unit.
    if (seconds < 1) {
        return {0, unit};
    }
    // Whole days come first: 172800 seconds gives 2 days.
    if (seconds % 86400 == 0) {
        return {seconds / 86400, cards::CardTimeUnit::Days};
    }
    // Anything that is not whole hours is rounded up to whole minutes: 5430 seconds gives
    // (5430+59)/60 = 91 minutes, and 7200 falls through to 2 hours.
    if (seconds % 3600 != 0) {
        return {(seconds + 59) / 60, cards::CardTimeUnit::Minutes};
    }
    return {seconds / 3600, cards::CardTimeUnit::Hours};
}

std::optional<TimeInput> GenerationParams::parseTimeInput(const QString &input, cards::CardTimeUnit unit) {
    // The time field reads a comma as a thousands separator ("1,5" hours is 15 hours), so it is
    // dropped before the duration reader, which would take it for a decimal point.
    QString text = input;
    text.remove(QLatin1Char(','));
    // The duration reader gets the unit's length in seconds along with the text. If it finds no
    // duration, the result is none.
    const std::optional<qint64> seconds = parseDurationInput(text, ctu::seconds(unit));
    if (!seconds) {
        return std::nullopt;
    }
    return normalizeSeconds(*seconds, unit);
}

} // namespace tavix::studio
