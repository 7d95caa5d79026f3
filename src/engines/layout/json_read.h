#pragma once

#include "core/utils/app_exception.h"
#include "engines/layout/json_value.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace tavix::layout {

// A stored value of the wrong JSON type (a number where text belongs, and so on). The read of
// the whole design fails; a wrong type is never replaced by a default.
class JsonTypeException : public AppException {
public:
    JsonTypeException(QString key, QString expected);
    const QString &key() const { return m_key; }

private:
    QString m_key;
};

// Readers of one member of a JSON object. An absent member or JSON null gives nothing; a member
// of another type fails with JsonTypeException naming the key.
std::optional<QString> readString(const JsonValue &object, QStringView key);
std::optional<double> readNumber(const JsonValue &object, QStringView key);
std::optional<bool> readBool(const JsonValue &object, QStringView key);
const JsonValue *readObject(const JsonValue &object, QStringView key);
const JsonValue *readArray(const JsonValue &object, QStringView key);

// Fails with JsonTypeException unless `value` is an object.
void requireObject(const JsonValue &value, QStringView what);

// A present number, when finite, limited to [low, high]; otherwise `fallback`.
double finiteInRange(std::optional<double> value, double fallback, double low, double high);
// A present finite number truncated to a whole number and limited to [low, high]; otherwise
// `fallback`. The limits apply before the conversion, so huge numbers cannot overflow it.
int wholeInRange(std::optional<double> value, int fallback, int low, int high);

} // namespace tavix::layout
