/*
 * Keeps registered readers in a function-local static, so registrations from other files' static
 * initializers find the list constructed whatever the initialization order.
 */
#include "core/utils/error_readers.h"

namespace tavix {

namespace {
std::vector<ErrorReader> &readers() {
    static std::vector<ErrorReader> list;
    return list;
}
} // namespace

void registerErrorReader(ErrorReader reader) {
    readers().push_back(std::move(reader));
}

const std::vector<ErrorReader> &errorReaders() {
    return readers();
}

} // namespace tavix
