#pragma once

#include "engines/pdf/page_blocks.h"
#include "engines/template/card_render_context.h"
#include "engines/template/card_widgets.h"

#include <QColor>
#include <QSizeF>

#include <optional>

namespace tavix::templates {

// Pieces several built-in designs share.

// The card width inside the padding and the safe inset.
double innerWidth(const CardRenderContext &c);

// A filled bar `height` high and `fraction` of the inner width wide, `above` below the block
// before it, centred.
pdf::BlockPtr cardRule(const CardRenderContext &c, double height, double fraction, Argb color, double above);

// The header with a rule under it; without a header, the rule alone when `always`, else none.
pdf::BlockPtr headerWithRule(pdf::BlockPtr header, pdf::BlockPtr rule, bool always = false);

// The card box of the designs that draw their own: the card's size, the style's fill, its
// outline when shown, rounded corners; the child inset by `inset`, over the background image
// when `withImage` and the sheet has one.
struct OwnCardBox {
    double inset = 0;
    bool withImage = true;
};
pdf::BlockPtr ownCardBox(const CardRenderContext &c, pdf::BlockPtr child, OwnCardBox options);

// The standard composition's body: the standard body blocks under the header, spread evenly
// (or centred) over the height, clear of the QR code (`qrCorner`, the frame's by default).
pdf::BlockPtr standardColumn(const CardRenderContext &c, pdf::BlockPtr header,
                             const StandardBodyOptions &options = {},
                             pdf::MainAxis main = pdf::MainAxis::spaceEvenly,
                             std::optional<QSizeF> qrCorner = std::nullopt);

// A fill behind the child with only the top corners rounded, or only the right ones.
enum class RoundedSide { top, right };
pdf::BlockPtr partlyRounded(pdf::BlockPtr child, QColor fill, double radius, RoundedSide side);

} // namespace tavix::templates
