/*
 * Turns the automatic backup settings into stored JSON text and back, and decides when a backup is
 * due. Reading is forgiving: each flag takes its default unless the stored value is one exact
 * literal. Numbers are truncated and clamped, and text that cannot be read gives the defaults.
 * copyWith is the one place that forces the day count and the keep count into their ranges, and
 * fromJson goes through it.
 */
#include "features/router_backup/router_auto_backup_settings.h"

#include "core/utils/app_exception.h"
#include "core/utils/ordered_json.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tavix::router_backup {

namespace {

// Absent or null gives none and a non-number throws FormatError. Otherwise the value is truncated
// toward zero and clamped to ±1e9 so the int conversion cannot overflow; for example 3.9 gives 3,
// -2.5 gives -2 and 1e12 gives 1000000000.
std::optional<int> wholeNumber(const QJsonObject &object, const QString &key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    if (!value.isDouble()) {
        throw FormatError(u"routerBackup.auto: "_s + key + u" is not a number"_s);
    }
    const double number = std::trunc(value.toDouble());
    return int(std::clamp(number, -1e9, 1e9));
}

} // namespace

RouterAutoBackupSettings RouterAutoBackupSettings::copyWith(const Changes &changes) const {
    RouterAutoBackupSettings next = *this;
    next.enabled = changes.enabled.value_or(enabled);
    next.everyDays = std::clamp(changes.everyDays.value_or(everyDays), minEveryDays, maxEveryDays);
    next.keep = std::clamp(changes.keep.value_or(keep), minKeep, maxKeep);
    next.config = changes.config.value_or(config);
    next.users = changes.users.value_or(users);
    next.includeSensitive = changes.includeSensitive.value_or(includeSensitive);
    return next;
}

QString RouterAutoBackupSettings::toJson() const {
    OrderedJsonObject object;
    object.add(u"enabled"_s, enabled)
        .add(u"everyDays"_s, everyDays)
        .add(u"keep"_s, keep)
        .add(u"config"_s, config)
        .add(u"users"_s, users)
        .add(u"sensitive"_s, includeSensitive);
    return object.toJson();
}

RouterAutoBackupSettings RouterAutoBackupSettings::fromJson(const QJsonObject &object) {
    Changes changes;
    // enabled and sensitive are on only for a literal true, while config and users are off only
    // for a literal false. So a missing or mistyped value turns the first pair off and leaves the
    // second pair on.
    changes.enabled = object.value(u"enabled"_s) == QJsonValue(true);
    changes.everyDays = wholeNumber(object, u"everyDays"_s);
    changes.keep = wholeNumber(object, u"keep"_s);
    changes.config = object.value(u"config"_s) != QJsonValue(false);
    changes.users = object.value(u"users"_s) != QJsonValue(false);
    changes.includeSensitive = object.value(u"sensitive"_s) == QJsonValue(true);
    // Applying the read values to the defaults through copyWith clamps them; for example everyDays
    // 0 becomes 1 and keep 120 becomes 50, and a missing number keeps its default.
    return RouterAutoBackupSettings{}.copyWith(changes);
}

RouterAutoBackupSettings RouterAutoBackupSettings::fromStoredText(const std::optional<QString> &text) {
    if (!text || text->trimmed().isEmpty()) {
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return {};
    }
    try {
        // A FormatError from a non-numeric everyDays or keep gives the defaults like any other
        // text that cannot be read.
        return fromJson(document.object());
    } catch (const FormatError &) {
        return {};
    }
}

bool RouterAutoBackupSettings::isDue(const std::optional<QDateTime> &last, const QDateTime &now) const {
    if (!enabled) {
        return false;
    }
    if (!last) {
        return true;
    }
    const qint64 elapsed = last->msecsTo(now);
    // A negative elapsed time, where last lies after now, counts as due. Otherwise at least
    // everyDays whole days must have passed; for example 7 days is 604800000 ms.
    return elapsed < 0 || elapsed >= qint64(everyDays) * 86'400'000LL;
}

} // namespace tavix::router_backup
