#pragma once

// How every failure reads for the user: one Arabic sentence, and the technical text behind it
// when there is one worth showing. Screens catch once and show these.

#include <QString>
#include <exception>
#include <optional>

namespace tavix {

QString userErrorText(std::exception_ptr error);
// None when there is nothing beyond the user text; at most 600 characters and "…".
std::optional<QString> errorDetails(std::exception_ptr error);

} // namespace tavix
