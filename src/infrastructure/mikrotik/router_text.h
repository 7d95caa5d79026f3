#pragma once

#include <QString>
#include <exception>

namespace tavix::mikrotik {

// The text shown to the user for any failure of a router operation: the message of a router
// failure, the text of any other error; an HTML page is reduced to its visible text.
QString routerErrorText(std::exception_ptr error);
// HTML reduced to plain text: scripts and styles dropped, tags removed, the common entities
// decoded, white space collapsed, cut to `max` characters followed by "…".
QString plainRouterText(const QString &text, int max = 200);
// Whether a reply body is an HTML page.
bool looksLikeHtml(const QString &text);

} // namespace tavix::mikrotik
