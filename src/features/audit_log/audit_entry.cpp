#include "features/audit_log/audit_entry.h"

#include "core/utils/formatters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace tavix::audit_log {

QString plainJson(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Null:
        return u"null"_s;
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Double: {
        const double number = value.toDouble();
        return QString::number(number, 'g', 17);
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array: {
        QStringList items;
        for (const QJsonValue &item : value.toArray()) {
            items << plainJson(item);
        }
        return u'[' + items.join(u", "_s) + u']';
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        QStringList entries;
        for (auto it = object.begin(); it != object.end(); ++it) {
            entries << it.key() + u": "_s + plainJson(it.value());
        }
        return u'{' + entries.join(u", "_s) + u'}';
    }
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

QString detailsText(const QString &detailsJson) {
    const QString trimmed = detailsJson.trimmed();
    if (trimmed.isEmpty()) {
        return {};
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(trimmed.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        // Not an object: one unreadable record must not hide the whole trail, so it shows as text.
        return trimmed;
    }
    if (document.object().isEmpty()) {
        return {};
    }
    return plainJson(document.object());
}

QString entryTitle(const AuditEntry &entry) {
    QString title = entry.actionLabel + u" — "_s + entry.entityType;
    if (!entry.entityId.isEmpty()) {
        title += u' ' + entry.entityId;
    }
    return title;
}

QString entrySubtitle(const AuditEntry &entry) {
    QString subtitle = fmtDateTime(entry.at) + u" • "_s + entry.actor;
    const QString details = detailsText(entry.detailsJson);
    if (!details.isEmpty()) {
        subtitle += u'\n' + details;
    }
    return subtitle;
}

} // namespace tavix::audit_log
