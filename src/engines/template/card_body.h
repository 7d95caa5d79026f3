#pragma once

#include "engines/pdf/page_blocks.h"

#include <QSizeF>

#include <vector>

namespace tavix::templates {

// How much a body whose children need `naturalHeight` must shrink to fit `availableHeight`:
// 1 when it fits (within 0.01 pt) or the height is unbounded, else the ratio.
double overflowFactor(double naturalHeight, double availableHeight);

// The body column of a card: its children spread evenly (or centred) over the card's height,
// or, when they would not fit, laid out in a proportionally wider box scaled down as a whole,
// so no line is lost. `corner` is the part of the body's bottom-right corner that something is
// drawn over (the QR code): a child reaching into it is laid out in the width left of it and
// centred there, so none of its text is hidden.
pdf::BlockPtr cardBody(std::vector<pdf::BlockPtr> children, pdf::MainAxis main = pdf::MainAxis::spaceEvenly,
                       QSizeF corner = QSizeF());

} // namespace tavix::templates
