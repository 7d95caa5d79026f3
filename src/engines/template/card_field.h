#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace tavix::templates {

// The fields a card can print, in the order of the studio's field chips.
enum class CardField {
    networkName,
    username,
    password,
    timeLimit,
    dataQuota,
    logo,
    profile,
    price,
    expiry,
    serial,
    cardId,
    batchId,
    supportPhone,
    createdAt,
};

QString cardFieldName(CardField field);
QString cardFieldLabel(CardField field);
// A fixed field always prints and cannot be switched off (only the user name).
bool isFixedCardField(CardField field);
std::optional<CardField> cardFieldFromName(QStringView name);
const std::vector<CardField> &allCardFields();
// Every field that is not fixed, in enumeration order.
const std::vector<CardField> &optionalCardFields();

// The parts of a printed card the free designer moves and resizes one by one.
enum class CardElement { networkName, username, password, timeData, price, supportPhone, cardId };

QString cardElementName(CardElement element);
QString cardElementLabel(CardElement element);
std::optional<CardElement> cardElementFromName(QStringView name);
const std::vector<CardElement> &allCardElements();

enum class CardFontFamily { cairo };

QString cardFontFamilyName(CardFontFamily family);
// The family with that name, else cairo.
CardFontFamily cardFontFamilyFromName(QStringView name);

} // namespace tavix::templates
