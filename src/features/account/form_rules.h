#pragma once

#include <QString>

// The field rules of the sign-in, password and account upgrade forms. Each answers the message
// shown under the field, or an empty text when the value is accepted.
namespace tavix::account::form_rules {

// At least 2 characters once trimmed.
QString name(const QString &text);
// At least 9 digits 0-9, whatever else the text holds.
QString whatsApp(const QString &text);
// Trimmed: not empty, with both "@" and ".".
QString email(const QString &text);
// At least 6 characters as typed.
QString password(const QString &text);
// Exactly the password.
QString confirmation(const QString &text, const QString &password);

// The account upgrade sheet's shorter rules: an e-mail needs only "@".
QString upgradeEmail(const QString &text);
QString upgradePassword(const QString &text);

} // namespace tavix::account::form_rules
