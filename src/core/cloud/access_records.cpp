#include "core/cloud/access_records.h"

#include "core/cloud/field_readers.h"
#include "core/utils/app_exception.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace tavix::cloud {

namespace {

// A text field that must be text when it is there.
QString strictText(const DocumentFields &map, const QString &key, const QString &fallback) {
    const auto found = map.constFind(key);
    if (found == map.cend()) {
        return fallback;
    }
    if (!found->isString()) {
        throw FormatError(u"الحقل «"_s + key + u"» ليس نصاً"_s);
    }
    return found->string();
}

int wholeOr0(const DocumentValue &value) {
    const double number = fieldNum(value, 0);
    return std::isfinite(number) ? int(std::trunc(number)) : 0;
}

} // namespace

DocumentFields SealedBox::toMap() const {
    return {{u"alg"_s, alg}, {u"keyId"_s, keyId}, {u"encKey"_s, encKey}, {u"iv"_s, iv}, {u"ct"_s, ct}};
}

SealedBox SealedBox::fromMap(const DocumentFields &map) {
    SealedBox box;
    box.alg = strictText(map, u"alg"_s, scheme);
    box.keyId = strictText(map, u"keyId"_s, {});
    box.encKey = strictText(map, u"encKey"_s, {});
    box.iv = strictText(map, u"iv"_s, {});
    box.ct = strictText(map, u"ct"_s, {});
    return box;
}

QString RouterAccessGrant::label() const {
    const QString name = displayName.trimmed();
    return name.isEmpty() ? email : name;
}

DocumentFields RouterAccessGrant::toMap() const {
    DocumentFields map = box.toMap();
    map.insert(u"uid"_s, uid);
    map.insert(u"email"_s, email);
    map.insert(u"displayName"_s, displayName);
    map.insert(u"routerName"_s, routerName);
    map.insert(u"routerId"_s, routerId);
    map.insert(u"createdAt"_s, cloudTimeText(createdAt));
    map.insert(u"updatedAt"_s, cloudTimeText(updatedAt.value_or(createdAt)));
    map.insert(u"lastUsedAt"_s, cloudTimeValue(lastUsedAt));
    map.insert(u"lastDeliveryAt"_s, cloudTimeValue(lastDeliveryAt));
    map.insert(u"lastDeliveryCards"_s, lastDeliveryCards);
    map.insert(u"scope"_s, manage ? u"manage"_s : u"cards"_s);
    return map;
}

RouterAccessGrant RouterAccessGrant::fromMap(const QString &uid, const DocumentFields &map, const QDateTime &now) {
    RouterAccessGrant grant;
    grant.uid = strictText(map, u"uid"_s, uid);
    grant.email = fieldString(fieldOf(map, u"email"_s));
    grant.displayName = fieldString(fieldOf(map, u"displayName"_s));
    grant.routerName = fieldString(fieldOf(map, u"routerName"_s));
    grant.routerId = fieldString(fieldOf(map, u"routerId"_s));
    grant.box = SealedBox::fromMap(map);
    grant.createdAt = parseTime(fieldOf(map, u"createdAt"_s)).value_or(now);
    grant.updatedAt = parseTime(fieldOf(map, u"updatedAt"_s));
    grant.lastUsedAt = parseTime(fieldOf(map, u"lastUsedAt"_s));
    grant.lastDeliveryAt = parseTime(fieldOf(map, u"lastDeliveryAt"_s));
    grant.lastDeliveryCards = wholeOr0(fieldOf(map, u"lastDeliveryCards"_s));
    grant.manage = fieldString(fieldOf(map, u"scope"_s)) == u"manage"_s;
    return grant;
}

namespace {

struct StatusText {
    CardRequestStatus status;
    const char16_t *name;
    const char16_t *label;
};
// In the order of the enumeration.
constexpr StatusText statusTexts[] = {
    {CardRequestStatus::pending, u"pending", u"بانتظار الإدارة"},
    {CardRequestStatus::done, u"done", u"نُفِّذ"},
    {CardRequestStatus::rejected, u"rejected", u"مرفوض"},
};

} // namespace

CardRequestStatus CardRequestStatuses::parse(const DocumentValue &value) {
    if (value.isString()) {
        for (const StatusText &text : statusTexts) {
            if (value.string() == QStringView(text.name)) {
                return text.status;
            }
        }
    }
    return CardRequestStatus::pending;
}

QString CardRequestStatuses::name(CardRequestStatus status) {
    return QString::fromUtf16(statusTexts[int(status)].name);
}

QString CardRequestStatuses::label(CardRequestStatus status) {
    return QString::fromUtf16(statusTexts[int(status)].label);
}

QString CardRequest::label() const {
    const QString name = displayName.trimmed();
    return name.isEmpty() ? email : name;
}

DocumentFields CardRequest::toMap() const {
    return {{u"uid"_s, uid},
            {u"email"_s, email},
            {u"displayName"_s, displayName},
            {u"count"_s, count},
            {u"profile"_s, profile},
            {u"note"_s, note},
            {u"status"_s, CardRequestStatuses::name(status)},
            {u"createdAt"_s, cloudTimeText(createdAt)},
            {u"reviewedAt"_s, cloudTimeValue(reviewedAt)},
            {u"adminNote"_s, adminNote},
            {u"delivered"_s, delivered}};
}

CardRequest CardRequest::fromMap(const QString &id, const DocumentFields &map, const QDateTime &now) {
    CardRequest request;
    request.id = id;
    request.uid = fieldString(fieldOf(map, u"uid"_s));
    request.email = fieldString(fieldOf(map, u"email"_s));
    request.displayName = fieldString(fieldOf(map, u"displayName"_s));
    request.count = wholeOr0(fieldOf(map, u"count"_s));
    request.profile = fieldString(fieldOf(map, u"profile"_s));
    request.note = fieldString(fieldOf(map, u"note"_s));
    request.status = CardRequestStatuses::parse(fieldOf(map, u"status"_s));
    request.createdAt = parseTime(fieldOf(map, u"createdAt"_s)).value_or(now);
    request.reviewedAt = parseTime(fieldOf(map, u"reviewedAt"_s));
    request.adminNote = fieldString(fieldOf(map, u"adminNote"_s));
    request.delivered = wholeOr0(fieldOf(map, u"delivered"_s));
    return request;
}

} // namespace tavix::cloud
