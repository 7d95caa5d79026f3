#pragma once

#include "core/cloud/document_value.h"

#include <QByteArray>

namespace tavix::cloud {

// A short key of a value whose byte order follows the store's order of values without
// contradicting it: a value that sorts before another never has the greater key. Equal keys do
// not make equal values (long texts and bytes are cut, and the values of the last types count
// as one), so a key narrows a query down to the documents worth comparing in full.
QByteArray documentOrderKey(const DocumentValue &value);

} // namespace tavix::cloud
