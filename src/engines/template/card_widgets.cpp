/*
 * Builds the PDF blocks that card templates are made of: the framed card, the network header,
 * labelled value lines, the standard, table and box bodies, painted decorations and the QR code.
 * Every builder reads the card's values, design and font sizes from the CardRenderContext it is
 * given and returns a block, or nullptr when it has nothing to show; append drops those nulls.
 * Font sizes go through fontFor and placement through offset, each keyed by a CardElement. The QR
 * code is placed by qrBox, and qrCorner reports how much of the bottom-right corner a body must
 * leave free for it.
 */
#include "engines/template/card_widgets.h"

#include "core/utils/formatters.h"
#include "engines/template/card_body.h"
#include "engines/template/card_colors.h"
#include "engines/template/qr_code.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <algorithm>

using namespace Qt::StringLiterals;
using tavix::pdf::BlockPtr;

namespace tavix::templates {

namespace {

QPainterPath rounded(const QRectF &rect, double radius) {
    QPainterPath path;
    // The radius is kept between 0 and half the shorter side: a 20 by 10 rectangle asked for
    // radius 8 gets 5.
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    path.addRoundedRect(rect, r, r);
    return path;
}

// Keeps only the blocks that exist.
void append(std::vector<BlockPtr> &list, BlockPtr block) {
    if (block) {
        list.push_back(std::move(block));
    }
}

// Encodes a URL query component: letters, digits and - _ . ! ~ * ' ( ) stay, a blank becomes
// "+", every other byte of the UTF-8 text becomes %XX.
QString queryComponent(const QString &text) {
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    // For "a b/é" this gives "a+b%2F%C3%A9", since é is the two UTF-8 bytes C3 A9.
    for (const char byte : text.toUtf8()) {
        const auto u = static_cast<unsigned char>(byte);
        // Comparing the unsigned byte means no byte of a multi-byte character (0x80 and above)
        // ever counts as a letter.
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                           QByteArrayView("-_.!~*'()").contains(byte);
        if (plain) {
            out += QChar(char16_t(u));
        } else if (u == ' ') {
            out += u'+';
        } else {
            out += u'%';
            out += QLatin1Char(hex[u >> 4]);
            out += QLatin1Char(hex[u & 0xF]);
        }
    }
    return out;
}

} // namespace

pdf::TextSpan CardWidgets::ts(const CardRenderContext &c, const QString &text, std::optional<Argb> color,
                              double size, bool bold) {
    // Without a colour the span takes the context's text colour; the font is the context's regular
    // or bold one.
    return {text, c.pdfContext().font(bold), size, argbColor(color.value_or(c.textColor()))};
}

BlockPtr CardWidgets::frame(const CardRenderContext &c, BlockPtr child, const CardFrameOptions &options) {
    const CardStyle &style = c.style();
    const double r = style.cornerRadius;
    // Content is inset by the style's padding plus the context's safe inset.
    const double p = style.paddingPt + c.safeInset();
    BlockPtr content = pdf::box({.padding = QMarginsF(p, p, p, p)}, std::move(child));
    const QImage background = c.background();
    // A background image is stacked under the content, covering the card with the style's opacity
    // clamped to 0..1 and the same corner radius.
    if (!background.isNull()) {
        content = pdf::stack({pdf::image(background, pdf::ImageFit::cover, std::clamp(style.backgroundOpacity, 0.0, 1.0), r),
                              std::move(content)});
    }
    pdf::BoxStyle box{.width = c.width(), .height = c.height(), .radius = r};
    // A gradient replaces the plain fill; otherwise the options' background, or failing that the
    // style's background colour, fills the card.
    if (options.gradient) {
        box.gradient = options.gradient;
    } else {
        box.fill = argbColor(options.background.value_or(style.backgroundColor));
    }
    // The border needs both the caller's option and the style's showBorder.
    if (options.border && style.showBorder) {
        box.borderColor = argbColor(style.borderColor);
        box.borderWidth = style.borderWidth;
    }
    return pdf::box(std::move(box), std::move(content));
}

BlockPtr CardWidgets::header(const CardRenderContext &c, std::optional<Argb> color, std::optional<double> size) {
    const QString name = c.has(CardField::networkName) ? c.settings().networkName : QString();
    const QImage logo = c.logo();
    // With no network name shown and no logo there is no header at all.
    if (name.isEmpty() && logo.isNull()) {
        return nullptr;
    }
    // The default size is 1.05 times the base font, before fontFor applies the networkName
    // element's setting.
    const double s = c.fontFor(CardElement::networkName, size.value_or(c.baseFont() * 1.05));
    std::vector<pdf::RowChild> items;
    if (!logo.isNull()) {
        // The logo is 1.5 times the font size high with free width, followed by a 3 pt gap before
        // the name.
        items.push_back({pdf::sized(std::nullopt, 1.5 * s, pdf::image(logo))});
        items.push_back({pdf::sized(3, 0)});
    }
    if (!name.isEmpty()) {
        items.push_back({pdf::fit(pdf::text({ts(c, name, color.value_or(c.accent()), s, true)})), 1, false});
    }
    return pdf::row(std::move(items), pdf::MainAxis::center);
}

BlockPtr CardWidgets::labeled(const CardRenderContext &c, const QString &label, const QString &value,
                              std::optional<Argb> color, double size, bool boldValue, const QString &suffix) {
    // With size 10 the label is 8.2 and a suffix 7; the value keeps 10 and is passed through
    // isolated.
    std::vector<pdf::TextSpan> spans{ts(c, label + u": "_s, c.secondary(), 0.82 * size),
                                     ts(c, isolated(value), color, size, boldValue)};
    if (!suffix.isEmpty()) {
        spans.push_back(ts(c, u" ("_s + suffix + u")"_s, c.secondary(), 0.7 * size));
    }
    return pdf::fit(pdf::text(std::move(spans)));
}

BlockPtr CardWidgets::bigValue(const CardRenderContext &c, const QString &text, std::optional<Argb> color,
                               double size) {
    return pdf::fit(pdf::text({ts(c, text, color.value_or(c.accent()), size, true)}));
}

std::vector<BlockPtr> CardWidgets::customFields(const CardRenderContext &c, std::optional<Argb> color) {
    std::vector<BlockPtr> lines;
    for (const CustomField &field : c.settings().customFields) {
        // Hidden fields and fields with empty values print nothing.
        if (field.visible && !field.value.isEmpty()) {
            lines.push_back(labeled(c, field.label, field.value, color, 0.85 * c.baseFont(), false));
        }
    }
    return lines;
}

BlockPtr CardWidgets::timeDataLine(const CardRenderContext &c, std::optional<Argb> color) {
    const double size = c.fontFor(CardElement::timeData, c.baseFont() * 0.9);
    std::vector<BlockPtr> items;
    const QString time = c.v(u"time"_s);
    // Each part of the line appears only when its field is shown and the card has a value; with
    // neither, the whole line is nullptr.
    if (c.has(CardField::timeLimit) && !time.isEmpty()) {
        items.push_back(labeled(c, c.label(CardField::timeLimit), time, color, size, false, c.timeModeSuffix()));
    }
    const QString data = c.v(u"data"_s);
    if (c.has(CardField::dataQuota) && !data.isEmpty()) {
        items.push_back(labeled(c, c.label(CardField::dataQuota), data, color, size, false));
    }
    return items.empty() ? nullptr : pdf::wrap(std::move(items), 6, 1);
}

BlockPtr CardWidgets::metaLine(const CardRenderContext &c, std::optional<Argb> color) {
    // Profile and price share the price element's font setting.
    const double size = c.fontFor(CardElement::price, c.baseFont() * 0.8);
    std::vector<BlockPtr> items;
    const QString profile = c.v(u"profile"_s);
    if (c.has(CardField::profile) && !profile.isEmpty()) {
        items.push_back(labeled(c, c.label(CardField::profile), profile, color, size, false));
    }
    const QString price = c.priceText();
    if (c.has(CardField::price) && !price.isEmpty()) {
        items.push_back(labeled(c, c.label(CardField::price), price, color, size, false));
    }
    return items.empty() ? nullptr : pdf::wrap(std::move(items), 5, 1);
}

BlockPtr CardWidgets::footerLine(const CardRenderContext &c) {
    QStringList parts;
    if (c.has(CardField::serial)) {
        // The serial entry is written whenever the field is shown, as the label alone when the
        // card has no serial value.
        parts.append(c.label(CardField::serial) + u' ' + c.v(u"serial"_s));
    }
    if (c.has(CardField::cardId)) {
        parts.append(c.v(u"id"_s));
    }
    if (c.has(CardField::batchId)) {
        parts.append(c.v(u"batch_id"_s));
    }
    if (c.has(CardField::createdAt)) {
        parts.append(c.createdAtText());
    }
    // With no footer field shown the line is nullptr.
    if (parts.isEmpty()) {
        return nullptr;
    }
    const double size = c.fontFor(CardElement::cardId, c.baseFont() * 0.68);
    // Entries are joined with a bullet between spaces, in the secondary colour at 0.68 times the
    // base font before the cardId setting.
    return pdf::fit(pdf::text({ts(c, parts.join(u"  •  "_s), c.secondary(), size)}));
}

BlockPtr CardWidgets::offset(const CardRenderContext &c, CardElement element, BlockPtr child) {
    // A missing block stays missing, so offset can wrap builders that return nullptr.
    if (!child) {
        return nullptr;
    }
    const CardOffset o = c.offsetFor(element);
    // A zero offset returns the block itself, without a wrapper.
    if (o.dx == 0 && o.dy == 0) {
        return child;
    }
    return pdf::offset(std::move(child), o.dx, o.dy);
}

std::vector<BlockPtr> CardWidgets::standardBody(const CardRenderContext &c, BlockPtr header,
                                                const StandardBodyOptions &options) {
    const double base = c.baseFont();
    // Blocks go in this order: header, username, password, time and data, profile and price,
    // expiry, custom fields, support phone, footer. Expiry and custom fields get no element
    // offset.
    std::vector<BlockPtr> blocks;
    append(blocks, offset(c, CardElement::networkName, std::move(header)));

    const QString username = c.v(u"username"_s);
    // bigUsername shows the bare name in the accent colour at usernameScale times the base font;
    // otherwise it is a labelled line at 1.1 times the base font.
    BlockPtr user = options.bigUsername
                        ? bigValue(c, username, options.valueColor.value_or(c.accent()),
                                   c.fontFor(CardElement::username, options.usernameScale * base))
                        : labeled(c, c.label(CardField::username), username,
                                  options.valueColor.value_or(c.textColor()),
                                  c.fontFor(CardElement::username, 1.1 * base));
    append(blocks, offset(c, CardElement::username, std::move(user)));

    if (c.showPassword()) {
        append(blocks, offset(c, CardElement::password,
                              labeled(c, c.label(CardField::password), c.v(u"password"_s), options.textColor,
                                      c.fontFor(CardElement::password, 1.05 * base))));
    }
    append(blocks, offset(c, CardElement::timeData, timeDataLine(c, options.textColor)));
    append(blocks, offset(c, CardElement::price, metaLine(c, options.textColor)));
    const QString expiry = c.v(u"expiry"_s);
    if (c.has(CardField::expiry) && !expiry.isEmpty()) {
        append(blocks, labeled(c, c.label(CardField::expiry), expiry, options.textColor, 0.8 * base, false));
    }
    for (BlockPtr &line : customFields(c, options.textColor)) {
        append(blocks, std::move(line));
    }
    if (c.has(CardField::supportPhone) && !c.settings().supportPhone.isEmpty()) {
        const double size = c.fontFor(CardElement::supportPhone, 0.75 * base);
        const QString line = c.label(CardField::supportPhone) + u": "_s + isolated(c.settings().supportPhone);
        append(blocks, offset(c, CardElement::supportPhone, pdf::fit(pdf::text({ts(c, line, c.secondary(), size)}))));
    }
    append(blocks, offset(c, CardElement::cardId, footerLine(c)));
    return blocks;
}

BlockPtr CardWidgets::tableBody(const CardRenderContext &c) {
    const std::vector<CardRow> rows = c.rows();
    // A card without rows gets an empty block rather than nullptr.
    if (rows.empty()) {
        return pdf::sized(std::nullopt, std::nullopt);
    }
    // A base font of 10 gives b = 8.2, cells 11.89 high and a divider 9.84 high.
    const double b = c.baseFont() * 0.82;
    const QColor border = argbColor(c.borderColor());
    std::vector<BlockPtr> lines;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const CardRow &r = rows[i];
        BlockPtr label = pdf::align(pdf::fit(pdf::text({ts(c, r.label, c.secondary(), 0.86 * b)})),
                                    Qt::AlignRight | Qt::AlignVCenter);
        // An emphasised row shows its value bold in the accent colour at 1.15 times b.
        BlockPtr value =
            pdf::align(pdf::fit(pdf::text({r.emphasis ? ts(c, isolated(r.value), c.accent(), 1.15 * b, true)
                                                      : ts(c, isolated(r.value), std::nullopt, b)})),
                       Qt::AlignRight | Qt::AlignVCenter);
        BlockPtr divider = pdf::box({.width = 0.3, .height = 1.2 * b, .fill = border});
        BlockPtr cells = pdf::row(
            {{pdf::sized(std::nullopt, 1.45 * b, label), 2}, {divider}, {pdf::sized(std::nullopt, 1.45 * b, value), 3}});
        BlockPtr line = pdf::box({.padding = QMarginsF(0, 0.8, 0, 0.8)}, cells);
        // A 0.3 pt rule goes under every row but the last.
        if (i + 1 < rows.size()) {
            BlockPtr rule = pdf::sized(std::nullopt, 0.3, pdf::canvas([border](QPainter &painter, QSizeF size) {
                painter.fillRect(QRectF(QPointF(0, 0), size), border);
            }));
            line = pdf::column({line, rule}, {.fillWidth = true});
        }
        lines.push_back(std::move(line));
    }
    // qrCorner keeps the QR corner free and is empty when the card has no QR code.
    return cardBody(std::move(lines), pdf::MainAxis::center, qrCorner(c));
}

BlockPtr CardWidgets::boxesBody(const CardRenderContext &c) {
    const double base = c.baseFont();
    const std::vector<CardRow> rows = c.rows(false);
    const QColor boxColor = argbColor(lightenArgb(c.accent(), 0.86));
    std::vector<BlockPtr> blocks;
    append(blocks, offset(c, CardElement::username,
                          pdf::fit(pdf::text({ts(c, c.v(u"username"_s), c.accent(),
                                                 c.fontFor(CardElement::username, 1.3 * base), true)}))));
    // The small gap after the username appears only when boxes follow.
    if (!rows.empty()) {
        blocks.push_back(pdf::sized(std::nullopt, 0.25 * base));
    }
    std::vector<BlockPtr> boxes;
    for (const CardRow &r : rows) {
        // Labels are 0.78 of the value size: with base 10 the value is 7.2 and the label about
        // 5.6.
        BlockPtr cell = pdf::column({pdf::text({ts(c, r.label, c.secondary(), 0.78 * 0.72 * base)}),
                                     pdf::text({ts(c, isolated(r.value), std::nullopt, 0.72 * base, true)})});
        boxes.push_back(pdf::box({.padding = QMarginsF(2.5, 1.2, 2.5, 1.2), .fill = boxColor, .radius = 2},
                                 std::move(cell)));
    }
    blocks.push_back(pdf::wrap(std::move(boxes), 2.5, 2));
    return cardBody(std::move(blocks), pdf::MainAxis::center, qrCorner(c));
}

BlockPtr CardWidgets::dashedBorder(const CardRenderContext &c) {
    const QColor color = argbColor(c.accent());
    const double radius = c.style().cornerRadius;
    return pdf::canvas([color, radius](QPainter &painter, QSizeF size) {
        QPen pen(color, 0.5);
        // Dash lengths are in units of the pen width: 2 on, 1.6 off.
        pen.setDashPattern({2 / 0.5, 1.6 / 0.5});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The path is inset 1.2 from each edge, so the 0.5 pen stays inside the card outline.
        painter.drawPath(rounded(QRectF(1.2, 1.2, size.width() - 2.4, size.height() - 2.4), radius));
    });
}

BlockPtr CardWidgets::innerFrame(const CardRenderContext &c, Argb color) {
    const QColor line = argbColor(color);
    // The inner line sits 2.4 inside the edge and uses the card radius less 2.4, so its corners
    // follow the outer ones; the radius never goes below zero.
    const double radius = std::clamp(c.style().cornerRadius - 2.4, 0.0, 99.0);
    return pdf::canvas([line, radius](QPainter &painter, QSizeF size) {
        painter.setPen(QPen(line, 0.4));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(rounded(QRectF(2.4, 2.4, size.width() - 4.8, size.height() - 4.8), radius));
    });
}

BlockPtr CardWidgets::motifLayer(const CardRenderContext &c, CardMotif motif, Argb color) {
    const double radius = c.style().cornerRadius;
    return pdf::canvas([radius, motif, color](QPainter &painter, QSizeF size) {
        // Motifs are clipped to the card's rounded outline, so shapes near a corner do not show
        // past it.
        painter.setClipPath(rounded(QRectF(QPointF(0, 0), size), radius), Qt::IntersectClip);
        paintMotif(painter, size, motif, color);
    });
}

QPainterPath CardWidgets::motifPath(const MotifShape &shape, QSizeF size) {
    const double w = size.width();
    const double h = size.height();
    // Positions are fractions of width and height, radii fractions of the shorter side: on a 200
    // by 100 card, x 0.5, y 0.5, r 0.1 is a circle of radius 10 at (100, 50).
    const double m = std::min(w, h);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    switch (shape.kind) {
    case MotifShapeKind::circle:
        path.addEllipse(QPointF(shape.x * w, shape.y * h), shape.r * m, shape.r * m);
        break;
    case MotifShapeKind::crescent:
        // Even-odd filling cuts the second circle out of the first where they overlap, leaving the
        // crescent.
        path.setFillRule(Qt::OddEvenFill);
        path.addEllipse(QPointF(shape.x * w, shape.y * h), shape.r * m, shape.r * m);
        path.addEllipse(QPointF(shape.x2 * w, shape.y2 * h), shape.r2 * m, shape.r2 * m);
        break;
    case MotifShapeKind::star: {
        // The star's corners come as offsets in units of the shorter side, added to the centre.
        const auto offsets = MotifShape::starOffsets(shape.r);
        QPolygonF star;
        for (const auto &[ox, oy] : offsets) {
            star.append(QPointF(shape.x * w + ox * m, shape.y * h + oy * m));
        }
        path.addPolygon(star);
        path.closeSubpath();
        break;
    }
    case MotifShapeKind::polygon:
        // Points are x, y pairs; fewer than six numbers cannot make a triangle and leave the path
        // empty, and an odd last number is ignored.
        if (shape.points.size() > 5) {
            QPolygonF corners;
            for (std::size_t i = 0; i + 1 < shape.points.size(); i += 2) {
                corners.append(QPointF(shape.points[i] * w, shape.points[i + 1] * h));
            }
            path.addPolygon(corners);
            path.closeSubpath();
        }
        break;
    }
    return path;
}

void CardWidgets::paintMotif(QPainter &painter, QSizeF size, CardMotif motif, Argb color) {
    // A card with no area draws nothing.
    if (size.width() <= 0 || size.height() <= 0) {
        return;
    }
    for (const MotifShape &shape : motifShapes(motif)) {
        const QPainterPath path = motifPath(shape, size);
        // Empty paths, such as a polygon with too few points, are skipped.
        if (path.isEmpty()) {
            continue;
        }
        QColor fill = argbColor(color);
        // The shape's opacity, clamped to 0..1, replaces the colour's own alpha.
        fill.setAlphaF(float(std::clamp(shape.opacity, 0.0, 1.0)));
        // save and restore keep the pen and brush change from reaching later painting.
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawPath(path);
        painter.restore();
    }
}

std::optional<CardWidgets::Gradient> CardWidgets::gradientFor(const CardRenderContext &c,
                                                              const CardTemplateVisual &visual,
                                                              Argb defaultBackground) {
    // When the card has a background image there is no gradient.
    if (!c.background().isNull()) {
        return std::nullopt;
    }
    // The gradient runs from the card's background colour to the visual's end colour; without an
    // end colour the card gets a plain fill.
    const std::optional<Argb> to = visual.resolvedGradientTo(c.bgColor(), defaultBackground);
    if (!to) {
        return std::nullopt;
    }
    return Gradient{argbColor(c.bgColor()), argbColor(*to)};
}

QString CardWidgets::qrPayload(bool arabic, const QString &loginGateway, const QString &networkName,
                               const QString &password, const QString &username) {
    QString gateway = loginGateway.trimmed();
    if (!gateway.isEmpty()) {
        // A scheme written in capitals counts as a scheme: "HTTP://" gets no second one, and is
        // written in lower case, the canonical form scanners recognise.
        for (const QString &scheme : {u"http://"_s, u"https://"_s}) {
            if (gateway.startsWith(scheme, Qt::CaseInsensitive)) {
                gateway.replace(0, scheme.size(), scheme);
            }
        }
        if (!gateway.startsWith(u"http://"_s) && !gateway.startsWith(u"https://"_s)) {
            gateway.prepend(u"http://"_s);
        }
        while (gateway.endsWith(u'/')) {
            gateway.chop(1);
        }
        // An empty password is replaced by the username, so the login URL always carries both
        // values; user "u 1" with no password gives username=u+1&password=u+1.
        return gateway + u"/login?username="_s + queryComponent(username) + u"&password="_s +
               queryComponent(password.isEmpty() ? username : password);
    }
    // Without a gateway the code holds plain text lines, labelled in Arabic or English.
    QStringList lines;
    const QString network = networkName.trimmed();
    if (!network.isEmpty()) {
        lines.append((arabic ? u"الشبكة: "_s : u"Network: "_s) + network);
    }
    lines.append((arabic ? u"المستخدم: "_s : u"User: "_s) + username);
    // The password line is left out when it is empty or equal to the username.
    if (!password.isEmpty() && password != username) {
        lines.append((arabic ? u"كلمة السر: "_s : u"Pass: "_s) + password);
    }
    return lines.join(u'\n');
}

QRectF CardWidgets::qrBox(QSizeF card, const CardStyle &style, double safeInset) {
    // The code's side is 26% of the shorter card side, kept within 22..64: a 240 by 150 card gives
    // 39, and a 100 by 60 card gives 22.
    const double q = std::clamp(std::min(card.width(), card.height()) * 0.26, 22.0, 64.0);
    // With padding 2 and no safe inset the code sits 3 from the right and bottom edges: on 240 by
    // 150 the box is (198, 108, 39, 39).
    const double m = style.paddingPt + safeInset + 1;
    return QRectF(card.width() - m - q, card.height() - m - q, q, q);
}

QSizeF CardWidgets::qrCorner(const CardRenderContext &c, std::optional<double> right, std::optional<double> bottom) {
    // Without a QR code there is no corner to keep free.
    if (!c.settings().qrCard) {
        return QSizeF();
    }
    constexpr double gap = 1.5;
    const double inset = c.style().paddingPt + c.safeInset();
    const QRectF box = qrBox(QSizeF(c.width(), c.height()), c.style(), c.safeInset());
    // The corner reaches from the code's left and top edges plus a 1.5 gap, less the inset the
    // body already keeps; with the 240 by 150 example, padding 2 and no safe inset, both sides are
    // 240 − 198 + 1.5 − 2 = 41.5.
    return QSizeF(std::max(0.0, c.width() - box.left() + gap - right.value_or(inset)),
                  std::max(0.0, c.height() - box.top() + gap - bottom.value_or(inset)));
}

BlockPtr CardWidgets::qrOverlay(const CardRenderContext &c) {
    const CardSheetSettings &s = c.settings();
    // Any labels language other than "en" gives the Arabic text payload.
    const QString payload = qrPayload(s.labelsLanguage != u"en"_s, s.loginGateway, s.networkName,
                                      c.v(u"password"_s), c.v(u"username"_s));
    const QRectF at = qrBox(QSizeF(c.width(), c.height()), c.style(), c.safeInset());
    const double q = at.width();
    // A 7% white margin surrounds the code inside its bordered box.
    const double inner = q * 0.07;
    BlockPtr code = pdf::box({.width = q,
                              .height = q,
                              .padding = QMarginsF(inner, inner, inner, inner),
                              .fill = QColor(Qt::white),
                              .borderColor = argbColor(0xFFBDBDBD),
                              .borderWidth = 0.3,
                              .radius = 2},
                             qrCode(payload));
    // Right and bottom padding equal to the gaps between the box and the card edges, with
    // bottom-right alignment, put the code exactly at qrBox's position.
    return pdf::align(pdf::box({.padding = QMarginsF(0, 0, c.width() - at.right(), c.height() - at.bottom())},
                               std::move(code)),
                      Qt::AlignRight | Qt::AlignBottom);
}

} // namespace tavix::templates
