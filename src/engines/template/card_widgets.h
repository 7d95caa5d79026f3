#pragma once

#include "engines/pdf/page_blocks.h"
#include "engines/template/card_motif.h"
#include "engines/template/card_render_context.h"
#include "engines/template/templates/card_template.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace tavix::templates {

using CardGradient = std::pair<QColor, QColor>;

struct CardFrameOptions {
    std::optional<Argb> background = std::nullopt;
    bool border = true;
    std::optional<CardGradient> gradient = std::nullopt;
};

struct StandardBodyOptions {
    bool bigUsername = true;
    std::optional<Argb> textColor = std::nullopt;
    double usernameScale = 1.25;
    std::optional<Argb> valueColor = std::nullopt;
};

// The kit the built-in card designs are composed from. Every operation draws for one card of
// the size its context gives; rows run right to left and every text is fitted (scaled down,
// never up, to the space it gets).
class CardWidgets {
public:
    using Gradient = CardGradient;

    // The card box: fill (or gradient), background image, outline, rounded corners and the
    // inner padding around the child.
    static pdf::BlockPtr frame(const CardRenderContext &c, pdf::BlockPtr child, const CardFrameOptions &options = {});

    // The network name (bold) and logo in one centred row; none without either.
    static pdf::BlockPtr header(const CardRenderContext &c, std::optional<Argb> color = std::nullopt,
                                std::optional<double> size = std::nullopt);

    // The body blocks of most designs, top to bottom.
    static std::vector<pdf::BlockPtr> standardBody(const CardRenderContext &c, pdf::BlockPtr header,
                                                   const StandardBodyOptions &options = {});
    // The card's rows as a two-column table (label at the right).
    static pdf::BlockPtr tableBody(const CardRenderContext &c);
    // The user name large over coloured boxes of the other rows.
    static pdf::BlockPtr boxesBody(const CardRenderContext &c);

    // "label: value (suffix)" on one fitted line.
    static pdf::BlockPtr labeled(const CardRenderContext &c, const QString &label, const QString &value,
                                 std::optional<Argb> color, double size, bool boldValue = true,
                                 const QString &suffix = QString());
    // One bold value alone (accent colour by default), fitted.
    static pdf::BlockPtr bigValue(const CardRenderContext &c, const QString &text, std::optional<Argb> color,
                                  double size);
    static pdf::BlockPtr fit(pdf::BlockPtr child) { return pdf::fit(std::move(child)); }
    // A text span in the document's regular or bold font (text colour by default).
    static pdf::TextSpan ts(const CardRenderContext &c, const QString &text, std::optional<Argb> color, double size,
                            bool bold = false);

    static std::vector<pdf::BlockPtr> customFields(const CardRenderContext &c, std::optional<Argb> color);
    static pdf::BlockPtr timeDataLine(const CardRenderContext &c, std::optional<Argb> color);
    static pdf::BlockPtr metaLine(const CardRenderContext &c, std::optional<Argb> color);
    static pdf::BlockPtr footerLine(const CardRenderContext &c);

    // The child moved by the element's free-designer offset (unchanged when there is none).
    static pdf::BlockPtr offset(const CardRenderContext &c, CardElement element, pdf::BlockPtr child);

    // Full-card overlays: a dashed rounded outline, a second inset outline.
    static pdf::BlockPtr dashedBorder(const CardRenderContext &c);
    static pdf::BlockPtr innerFrame(const CardRenderContext &c, Argb color);
    // The design's motif over the area the layer is given, cut to the card's rounded corners.
    static pdf::BlockPtr motifLayer(const CardRenderContext &c, CardMotif motif, Argb color);
    // Paints the motif's shapes into an area of `size` at the painter's origin, each with its
    // own alpha in the red, green and blue of `color`; nothing for none or an empty area.
    static void paintMotif(QPainter &painter, QSizeF size, CardMotif motif, Argb color);
    // The outline of one motif shape in an area of `size`: a crescent's two discs fill even-odd,
    // a polygon needs three points (an empty path otherwise).
    static QPainterPath motifPath(const MotifShape &shape, QSizeF size);
    // The background gradient of a design (top right to bottom left), or none.
    static std::optional<Gradient> gradientFor(const CardRenderContext &c, const CardTemplateVisual &visual,
                                               Argb defaultBackground);

    // The QR code box for the card's bottom-right corner, over the finished card.
    static pdf::BlockPtr qrOverlay(const CardRenderContext &c);
    // Where that box stands on a card of `card` points with this style and safe inset, in the
    // card's own coordinates.
    static QRectF qrBox(QSizeF card, const CardStyle &style, double safeInset);
    // The corner of a body block that the QR box (and a small gap) is drawn over, for a body
    // whose bottom-right corner stands `right` and `bottom` points in from the card's (by
    // default the padding and the safe inset); empty when the card has no QR code.
    static QSizeF qrCorner(const CardRenderContext &c, std::optional<double> right = std::nullopt,
                           std::optional<double> bottom = std::nullopt);
    // The text of a card's QR code: the hotspot login address with the user's credentials, or,
    // without a gateway, the network, user and password as lines.
    static QString qrPayload(bool arabic, const QString &loginGateway, const QString &networkName,
                             const QString &password, const QString &username);
};

} // namespace tavix::templates
