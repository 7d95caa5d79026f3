#pragma once

// Lenient readers of cloud document values: a missing or ill-typed value falls back to a
// default instead of failing. Every record read from the cloud goes through them.

#include "core/cloud/document_value.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace tavix::cloud {

// The value of `key`, or null when the map has none.
const DocumentValue &fieldOf(const DocumentFields &map, const QString &key);

// Null gives the empty text, a text itself, anything else its text form (a number its decimal
// digits, a boolean "true" or "false", a timestamp its UTC text).
QString fieldString(const DocumentValue &value);
// fieldString(value) unless that is empty; white space counts as content.
QString fieldStringOr(const DocumentValue &value, const QString &fallback);
// A boolean itself; a number true unless 0; a text (trimmed, any case) "true", "1", "yes" or
// "false", "0", "no"; anything else the fallback.
bool fieldBool(const DocumentValue &value, bool fallback = false);
// A number; a text that is a decimal real number as a whole (white space around it and an
// exponent allowed); anything else the fallback.
double fieldNum(const DocumentValue &value, double fallback = 0);
// fieldNum truncated toward zero. Throws FormatError when the number is not finite.
int fieldWhole(const DocumentValue &value, int fallback);
// Null gives none; a timestamp, or an ISO-8601 text that parses, gives that instant in local
// time; anything else none.
std::optional<QDateTime> parseTime(const DocumentValue &value);

// How the cloud records write a date-time: ISO-8601 in UTC with milliseconds and a trailing "Z".
QString cloudTimeText(const QDateTime &time);
// The same, or a null value for none.
DocumentValue cloudTimeValue(const std::optional<QDateTime> &time);

} // namespace tavix::cloud
