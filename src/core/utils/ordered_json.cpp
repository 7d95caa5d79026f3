#include "core/utils/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <cmath>

namespace tavix {

namespace {

// One value in compact JSON, written by Qt's own writer inside a one-element array.
QString valueJson(const QJsonValue &value) {
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

QStringList OrderedJsonObject::memberOrder(const QByteArray &json) {
    QStringList keys;
    int depth = 0;
    bool expectKey = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        if (c == '"') {
            qsizetype end = i + 1;
            while (end < json.size() && json.at(end) != '"') {
                end += json.at(end) == '\\' ? 2 : 1;
            }
            if (end >= json.size()) {
                return {};
            }
            if (depth == 1 && expectKey) {
                const QJsonDocument doc = QJsonDocument::fromJson('[' + json.mid(i, end - i + 1) + ']');
                const QString key = doc.array().at(0).toString();
                if (!keys.contains(key)) {
                    keys << key;
                }
                expectKey = false;
            }
            i = end;
        } else if (c == '{' || c == '[') {
            ++depth;
            expectKey = depth == 1 && c == '{';
            if (depth == 1 && c == '[') {
                return {};
            }
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 1) {
            expectKey = true;
        }
    }
    return keys;
}

OrderedJsonObject &OrderedJsonObject::add(const QString &key, const QJsonValue &value) {
    addRaw(key, valueJson(value));
    return *this;
}

OrderedJsonObject &OrderedJsonObject::add(const QString &key, const OrderedJsonObject &object) {
    addRaw(key, object.toJson());
    return *this;
}

OrderedJsonObject &OrderedJsonObject::addReal(const QString &key, double value) {
    QString text = std::isfinite(value) ? QString::number(value, 'g', QLocale::FloatingPointShortest)
                                        : QStringLiteral("0");
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) {
        text += QStringLiteral(".0");
    }
    addRaw(key, text);
    return *this;
}

void OrderedJsonObject::addRaw(const QString &key, const QString &json) {
    if (!m_members.isEmpty()) {
        m_members += QLatin1Char(',');
    }
    m_members += valueJson(key) + QLatin1Char(':') + json;
}

QString OrderedJsonObject::toJson() const {
    return QLatin1Char('{') + m_members + QLatin1Char('}');
}

} // namespace tavix
