#pragma once

// Phone numbers as the contact links of the application take them, and the build's own
// support number (see this folder's CMakeLists.txt).

#include <QString>

namespace tavix {

// A phone number as WhatsApp's click-to-chat address takes it: the digits only, a leading "00"
// dropped, a leading "0" replaced by the country code 249. May be empty.
QString waNumber(const QString &number);
// The address that a WhatsApp number is put after to open a chat with it.
QString whatsappChatBase();
// The click-to-chat address of a number; empty when the number has no digits.
QString whatsappChatUrl(const QString &number);
// The maker's support number: the account's support contact when the configuration gives none,
// and the phone of the credit line of the hotspot pages.
QString builtInSupportNumber();

} // namespace tavix
