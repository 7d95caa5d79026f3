#pragma once

#include <QByteArray>

#include <vector>

namespace tavix::pdf {

// Joins the parts that several workers built of one document (buildPdfPart) into one PDF file.
// Each part starts with a page to drop; after it, part j holds the pages j, j + k, j + 2k, ... of
// the document, k being the number of parts, so page i of the result is page i / k + 1 of part
// i % k. Fonts that came out the same in several parts are kept once, shared by all their pages.
// The document's metadata (title, creator, XMP) come from part 0; compressed streams are copied
// as they are, never compressed again. Fails with AppException when a part is no readable PDF or
// the page counts do not add up.
QByteArray joinInterleavedParts(const std::vector<QByteArray> &parts, int pageCount);

} // namespace tavix::pdf
