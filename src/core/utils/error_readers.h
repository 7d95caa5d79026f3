#pragma once

// How the failures of one layer read for the user. The error funnel (error_text.h) knows only
// the failures of the core; a layer above it registers a reader for its own failure types at
// start-up, from the file that defines them, so core never includes a header of that layer.

#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace tavix {

struct ErrorReader {
    // The user text of an error of this layer; none for an error the layer does not own.
    std::function<std::optional<QString>(const std::exception_ptr &)> text;
    // The technical text behind it (may be empty); none for an error the layer does not own.
    std::function<std::optional<QString>(const std::exception_ptr &)> details;
};

// Adds a reader, asked before the core's own kinds and after the readers added before it.
// Readers are added while the program starts (from a static registration), before any error
// is read.
void registerErrorReader(ErrorReader reader);
const std::vector<ErrorReader> &errorReaders();

// Registers a reader when the program starts: `static const ErrorReaderRegistration r{...};`
// in the file that defines the layer's exception types, so every program that can throw them
// also links their reader.
struct ErrorReaderRegistration {
    explicit ErrorReaderRegistration(ErrorReader reader) { registerErrorReader(std::move(reader)); }
};

} // namespace tavix
