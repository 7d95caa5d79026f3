/*
 * Maps card code modes to stored names, Arabic labels and hints, and derives a batch request's
 * time limits and checks. `validitySeconds` turns the card time, or else the router uptime text,
 * into seconds; `windowSeconds`, `routerLimitUptime` and `storedValiditySeconds` choose among
 * these by time mode; `validationError` checks the user name length and the time each mode needs.
 */
#include "engines/batch/batch_request.h"

#include "core/utils/formatters.h"

using namespace Qt::StringLiterals;

namespace tavix::batch {

namespace {
struct CodeModeInfo {
    const char16_t *name;
    const char16_t *label;
    const char16_t *hint;
};
// In the order of CardCodeMode.
constexpr CodeModeInfo codeModes[] = {
    {u"usernameOnly", u"اسم مستخدم فقط", u"كود واحد بلا كلمة مرور — أسهل للزبون"},
    {u"sameCode", u"المستخدم = كلمة المرور", u"كود واحد يُكتب في الخانتين"},
    {u"separate", u"مستخدم + كلمة مرور", u"كودان مختلفان — أعلى أماناً"},
};
} // namespace

namespace card_code_mode {
// Indexes the table by `int(mode)`, so the mode must be one of the three enum values.
QString name(CardCodeMode mode) {
    return QString::fromUtf16(codeModes[int(mode)].name);
}
// Compares the text with each mode's name; unknown or empty text gives none.
std::optional<CardCodeMode> fromName(const QString &text) {
    for (CardCodeMode mode : {CardCodeMode::usernameOnly, CardCodeMode::sameCode, CardCodeMode::separate}) {
        if (name(mode) == text) {
            return mode;
        }
    }
    return std::nullopt;
}
QString label(CardCodeMode mode) {
    return QString::fromUtf16(codeModes[int(mode)].label);
}
QString hint(CardCodeMode mode) {
    return QString::fromUtf16(codeModes[int(mode)].hint);
}
} // namespace card_code_mode

namespace {
// The window amount times the seconds of one window unit, whatever the time mode.
qint64 windowInUnits(const BatchRequest &r) {
    return r.windowAmount * cards::card_time_unit::seconds(r.windowUnit);
}
} // namespace

// A positive card time wins; otherwise the trimmed router uptime is parsed, and a result that is
// not positive gives none.
std::optional<qint64> BatchRequest::validitySeconds() const {
    if (timeAmount > 0) {
        return timeAmount * cards::card_time_unit::seconds(timeUnit);
    }
    if (routerUptime) {
        const qint64 parsed = parseRouterOsDuration(routerUptime->trimmed()).count();
        if (parsed > 0) {
            return parsed;
        }
    }
    return std::nullopt;
}

qint64 BatchRequest::windowSeconds() const {
    return timeMode == CardTimeMode::UsageWindow ? windowInUnits(*this) : 0;
}

// Only the usage modes limit uptime on the router. The request's own router text is passed on
// unchanged before one is built from the amount and the unit's suffix.
std::optional<QString> BatchRequest::routerLimitUptime() const {
    if (timeMode != CardTimeMode::Usage && timeMode != CardTimeMode::UsageWindow) {
        return std::nullopt;
    }
    if (routerUptime) {
        return routerUptime;
    }
    if (timeAmount > 0) {
        return QString::number(timeAmount) + cards::card_time_unit::routerSuffix(timeUnit);
    }
    return std::nullopt;
}

// Usage stores no validity, and UsageWindow stores its window rather than the usage time.
std::optional<qint64> BatchRequest::storedValiditySeconds() const {
    switch (timeMode) {
    case CardTimeMode::Usage:
        return std::nullopt;
    case CardTimeMode::UsageWindow: {
        const qint64 window = windowInUnits(*this);
        return window > 0 ? std::optional<qint64>(window) : std::nullopt;
    }
    case CardTimeMode::Continuous:
    case CardTimeMode::Profile:
        break;
    }
    return validitySeconds();
}

// Returns the first failed check's message. With a prefix of 3 and a length of 7, 10 characters
// are checked against `maxUsernameChars`.
std::optional<QString> BatchRequest::validationError() const {
    if (usernameLength + usernamePrefix.size() > maxUsernameChars) {
        return u"اسم المستخدم (البادئة + الطول) لا يتجاوز 9 خانات"_s;
    }
    const std::optional<qint64> validity = validitySeconds();
    const bool timed = validity && *validity >= 1;
    if (timeMode == CardTimeMode::Continuous && !timed) {
        return u"طريقة \"متواصل من أول دخول\" تحتاج مدة — أدخل زمن الكارت (أكبر من صفر)"_s;
    }
    if (timeMode == CardTimeMode::UsageWindow) {
        if (!timed) {
            return u"طريقة \"استخدام فعلي خلال مدة\" تحتاج زمن استخدام فعلي أكبر من صفر"_s;
        }
        if (windowInUnits(*this) < 1) {
            return u"أدخل نافذة الصلاحية (المدة التي يُستخدم الكارت خلالها)"_s;
        }
        // A window shorter than the usage time is refused; for example, a window of 3600 with a
        // usage of 7200.
        if (windowInUnits(*this) < *validity) {
            return u"نافذة الصلاحية يجب أن تكون أطول من زمن الاستخدام الفعلي"_s;
        }
    }
    return std::nullopt;
}

} // namespace tavix::batch
