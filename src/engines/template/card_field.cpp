/*
 * Maps each card field and each free-designer element to a stable name for storage and a display
 * label, using two constant tables. Name and label lookups index the tables by the enumerator's
 * integer value, so each table must list its rows in exactly the enumeration's order, while the
 * reverse lookups scan the table. The list functions build their vectors from the tables on the
 * first call and return that same vector on every later call. The font family has one member, so
 * its name and parse functions ignore their argument.
 */
#include "engines/template/card_field.h"

using namespace Qt::StringLiterals;

namespace tavix::templates {

namespace {

// One row of the field table: the enumerator, its stored name and the label the studio shows.
struct FieldInfo {
    CardField field;
    QStringView name;
    QStringView label;
};

// Row k must hold the enumerator whose value is k, because info(CardField) reads
// kFields[int(field)]; a reordered or inserted row would hand back another field's name and label.
constexpr FieldInfo kFields[] = {
    {CardField::networkName, u"networkName", u"اسم الشبكة"},
    {CardField::username, u"username", u"اسم المستخدم"},
    {CardField::password, u"password", u"كلمة المرور"},
    {CardField::timeLimit, u"timeLimit", u"الزمن"},
    {CardField::dataQuota, u"dataQuota", u"السعة"},
    {CardField::logo, u"logo", u"الشعار"},
    {CardField::profile, u"profile", u"الباقة"},
    {CardField::price, u"price", u"السعر"},
    {CardField::expiry, u"expiry", u"الصلاحية"},
    {CardField::serial, u"serial", u"الرقم التسلسلي"},
    {CardField::cardId, u"cardId", u"معرّف الكارت"},
    {CardField::batchId, u"batchId", u"معرّف الدفعة"},
    {CardField::supportPhone, u"supportPhone", u"رقم الدعم"},
    {CardField::createdAt, u"createdAt", u"تاريخ الإنشاء"},
};

struct ElementInfo {
    CardElement element;
    QStringView name;
    QStringView label;
};

constexpr ElementInfo kElements[] = {
    {CardElement::networkName, u"networkName", u"اسم الشبكة"},
    {CardElement::username, u"username", u"اسم المستخدم"},
    {CardElement::password, u"password", u"كلمة المرور"},
    {CardElement::timeData, u"timeData", u"الزمن والسعة"},
    {CardElement::price, u"price", u"الباقة والسعر"},
    {CardElement::supportPhone, u"supportPhone", u"رقم الدعم"},
    {CardElement::cardId, u"cardId", u"المعرّف والتسلسل"},
};

// Plain index with no bounds check, so the enumerator must be one of the listed values.
const FieldInfo &info(CardField field) { return kFields[int(field)]; }
const ElementInfo &info(CardElement element) { return kElements[int(element)]; }

} // namespace

QString cardFieldName(CardField field) { return info(field).name.toString(); }
QString cardFieldLabel(CardField field) { return info(field).label.toString(); }
bool isFixedCardField(CardField field) { return field == CardField::username; }

// Exact, case-sensitive match: "username" yields CardField::username, but "Username" yields
// nothing.
std::optional<CardField> cardFieldFromName(QStringView name) {
    for (const FieldInfo &f : kFields) {
        if (f.name == name) {
            return f.field;
        }
    }
    return std::nullopt;
}

const std::vector<CardField> &allCardFields() {
    // A function-local static is initialised once, even under concurrent first calls, and later
    // calls return the same reference.
    static const std::vector<CardField> fields = [] {
        std::vector<CardField> all;
        for (const FieldInfo &f : kFields) {
            all.push_back(f.field);
        }
        return all;
    }();
    return fields;
}

const std::vector<CardField> &optionalCardFields() {
    static const std::vector<CardField> fields = [] {
        std::vector<CardField> optional;
        for (const FieldInfo &f : kFields) {
            // Only username is dropped, so this list holds 13 of the 14 fields, in table order.
            if (!isFixedCardField(f.field)) {
                optional.push_back(f.field);
            }
        }
        return optional;
    }();
    return fields;
}

QString cardElementName(CardElement element) { return info(element).name.toString(); }
QString cardElementLabel(CardElement element) { return info(element).label.toString(); }

std::optional<CardElement> cardElementFromName(QStringView name) {
    for (const ElementInfo &e : kElements) {
        if (e.name == name) {
            return e.element;
        }
    }
    return std::nullopt;
}

const std::vector<CardElement> &allCardElements() {
    static const std::vector<CardElement> elements = [] {
        std::vector<CardElement> all;
        for (const ElementInfo &e : kElements) {
            all.push_back(e.element);
        }
        return all;
    }();
    return elements;
}

// Every family gives the name "cairo", and any name, known or not, parses back to cairo.
QString cardFontFamilyName(CardFontFamily) { return u"cairo"_s; }
CardFontFamily cardFontFamilyFromName(QStringView) { return CardFontFamily::cairo; }

} // namespace tavix::templates
