#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace tavix {

// A compact JSON object whose members keep the order they were added in (QJsonObject sorts
// its keys). For stored formats whose member order is part of the format.
class OrderedJsonObject {
public:
    OrderedJsonObject &add(const QString &key, const QJsonValue &value);
    OrderedJsonObject &add(const QString &key, const OrderedJsonObject &object);
    // A number written as a real even when whole ("0.0", "5.0", "1.5"); a value that is not
    // finite is written as 0.0.
    OrderedJsonObject &addReal(const QString &key, double value);
    bool isEmpty() const { return m_members.isEmpty(); }
    // The member names of the top-level object in `json`, in the order they stand in the text
    // (QJsonObject sorts them); empty when the text is not a JSON object. A repeated name
    // counts once, at its first place.
    static QStringList memberOrder(const QByteArray &json);
    // Compact text: no blanks between tokens.
    QString toJson() const;

private:
    void addRaw(const QString &key, const QString &json);
    QString m_members;
};

} // namespace tavix
