#include "features/print_studio/widgets/card_live_preview.h"

#include "domain/cards/record_values.h"
#include "engines/layout/page_geometry.h"
#include "engines/template/card_colors.h"
#include "engines/template/card_widgets.h"
#include "engines/template/templates/template_registry.h"

#include <algorithm>
#include <cmath>
#include <deque>

using namespace Qt::StringLiterals;

namespace tavix::print_studio {

using templates::CardElement;
using templates::CardField;

namespace {

// Rich text is laid out at this many times its size and the view scales it back down, so that
// sizes below a pixel survive the whole-pixel sizes of rich text.
constexpr double kOversample = 4;

QString rgba(const QColor &color) {
    return u"rgba(%1,%2,%3,%4)"_s.arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alphaF());
}

QString span(const QString &text, const QColor &color, double size, bool bold) {
    return u"<span style=\"color:%1;font-size:%2px;font-weight:%3\">%4</span>"_s.arg(
        rgba(color), QString::number(std::max(1L, std::lround(size * kOversample))),
        bold ? u"bold"_s : u"normal"_s, text.toHtmlEscaped());
}

QVariantMap offsetOf(const QPointF &off) {
    return {{u"dx"_s, off.x()}, {u"dy"_s, off.y()}};
}

QVariantMap merged(QVariantMap map, const QVariantMap &more) {
    for (auto it = more.cbegin(); it != more.cend(); ++it) {
        map.insert(it.key(), it.value());
    }
    return map;
}

QByteArray pictureBytes(const QVariant &value) {
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
}

// False when `next` holds the picture already (the same shared bytes, or equal ones).
bool replacePicture(QByteArray &held, const QByteArray &next) {
    if (held.constData() == next.constData() && held.size() == next.size()) {
        return false;
    }
    if (held == next) {
        return false;
    }
    held = next;
    return true;
}

double positiveOrOne(double v) {
    return (std::isfinite(v) && v > 0) ? v : 1.0;
}

} // namespace

CardPreview::CardPreview(CardPreviewInput input)
    : m_in(std::move(input))
    , m_design(&templates::TemplateRegistry::byId(m_in.settings.templateId))
    , m_visual(m_design->visual())
    , m_sizePt(cardSizePt(m_in.settings, m_in.width, m_in.height)) {}

QSizeF CardPreview::cardSizePt(const templates::CardSheetSettings &settings, double width, double height) {
    try {
        const layout::PageGeometry geometry = layout::PageGeometry::compute(settings.layout);
        return {geometry.cardWidthPt(), geometry.cardHeightPt()};
    } catch (const layout::GridDoesNotFitException &) {
        return {positiveOrOne(width), positiveOrOne(height)};
    }
}

bool CardPreview::showsPassword() const {
    const cards::HotspotCard &c = m_in.card;
    return m_in.settings.has(CardField::password) && !c.password.isEmpty() && c.password != c.username;
}
bool CardPreview::showsNetworkName() const {
    return m_in.settings.has(CardField::networkName) && !m_in.settings.networkName.isEmpty();
}
bool CardPreview::showsTime() const {
    return m_in.settings.has(CardField::timeLimit) && !m_in.card.timeLimit.isEmpty();
}
bool CardPreview::showsData() const {
    return m_in.settings.has(CardField::dataQuota) && !m_in.card.dataQuota.isEmpty();
}
bool CardPreview::showsProfile() const {
    return m_in.settings.has(CardField::profile) && !m_in.card.profile.isEmpty();
}
bool CardPreview::showsPrice() const {
    return m_in.settings.has(CardField::price) && m_in.card.price > 0;
}
bool CardPreview::showsExpiry() const {
    return m_in.settings.has(CardField::expiry) && !m_in.card.expiry.isEmpty();
}
bool CardPreview::showsSupportPhone() const {
    return m_in.settings.has(CardField::supportPhone) && !m_in.settings.supportPhone.isEmpty();
}
bool CardPreview::printsMeta() const {
    const auto &s = m_in.settings;
    return s.has(CardField::serial) || s.has(CardField::cardId) || s.has(CardField::batchId) ||
           s.has(CardField::createdAt);
}
bool CardPreview::showsLogo() const {
    return m_in.settings.has(CardField::logo) && m_in.hasLogo;
}

std::vector<templates::CustomField> CardPreview::shownCustomFields() const {
    std::vector<templates::CustomField> shown;
    for (const templates::CustomField &field : m_in.settings.customFields) {
        if (field.visible && !field.value.isEmpty()) {
            shown.push_back(field);
        }
    }
    return shown;
}

int CardPreview::lineCount() const {
    const auto &s = m_in.settings;
    int lines = 1;
    lines += showsPassword() ? 1 : 0;
    lines += showsNetworkName() ? 1 : 0;
    lines += (showsTime() || showsData()) ? 1 : 0;
    lines += (s.has(CardField::profile) || s.has(CardField::price)) ? 1 : 0;
    lines += showsExpiry() ? 1 : 0;
    lines += showsSupportPhone() ? 1 : 0;
    lines += printsMeta() ? 1 : 0;
    for (const templates::CustomField &field : s.customFields) {
        lines += field.visible ? 1 : 0;
    }
    return std::max(lines, 2);
}

double CardPreview::padding() const {
    return m_in.settings.style.paddingPt;
}
double CardPreview::safeArea() const {
    return m_in.settings.layout.safeAreaPt;
}

double CardPreview::baseSize() const {
    const double inner = m_in.height - 2 * (padding() + safeArea());
    const double size = inner / (lineCount() * 1.42) * m_in.settings.style.fontScale;
    return std::isfinite(size) ? std::clamp(size, 5.0, 22.0) : 5.0;
}

double CardPreview::fs(CardElement element, double size) const {
    return m_in.settings.tweak(element).fontSize(size);
}

QPointF CardPreview::off(CardElement element) const {
    const templates::CardOffset o = templates::previewOffset(m_in.settings.tweak(element), m_sizePt.width(),
                                                             m_sizePt.height(), m_in.width);
    return {o.dx, o.dy};
}

QString CardPreview::lbl(CardField field) const {
    return templates::cardLabel(field, m_in.settings.labelsLanguage);
}

bool CardPreview::english() const {
    return m_in.settings.labelsLanguage == u"en"_s;
}

QString CardPreview::timeSuffix() const {
    if (!m_in.settings.showTimeMode) {
        return QString();
    }
    if (m_in.timeMode == CardTimeMode::UsageWindow && !m_in.windowLabel.isEmpty()) {
        return (english() ? u"usage within "_s : u"استخدام خلال "_s) + m_in.windowLabel;
    }
    return english() ? card_time_mode::cardTextEn(m_in.timeMode) : card_time_mode::cardText(m_in.timeMode);
}

QString CardPreview::priceText() const {
    const double price = m_in.card.price;
    const QString amount = (std::isfinite(price) && std::trunc(price) == price && std::fabs(price) < 1e15)
                               ? QString::number(qint64(price))
                               : QString::number(price, 'f', 2);
    return amount + u' ' + m_in.settings.currency;
}

QString CardPreview::metaText() const {
    const auto &s = m_in.settings;
    const cards::HotspotCard &c = m_in.card;
    QStringList items;
    if (s.has(CardField::serial)) {
        items.append((english() ? u"No. "_s : u"رقم "_s) + QString::number(c.serial));
    }
    if (s.has(CardField::cardId)) {
        items.append(c.id);
    }
    if (s.has(CardField::batchId)) {
        items.append(c.batchId);
    }
    if (s.has(CardField::createdAt)) {
        items.append(c.createdAt.toString(Qt::ISODate).left(10));
    }
    return items.join(u"  •  "_s);
}

std::vector<templates::CardRow> CardPreview::rows(bool includeUsername) const {
    const cards::HotspotCard &c = m_in.card;
    templates::CardRowValues values;
    values.username = c.username;
    values.password = c.password;
    const QString suffix = timeSuffix();
    values.time =
        (c.timeLimit.isEmpty() || suffix.isEmpty()) ? c.timeLimit : c.timeLimit + u" ("_s + suffix + u")"_s;
    values.data = c.dataQuota;
    values.profile = c.profile;
    values.price = c.price > 0 ? priceText() : QString();
    values.expiry = c.expiry;
    return templates::cardRows(
        m_in.settings, values, [this](CardField f) { return lbl(f); }, includeUsername);
}

bool CardPreview::showsHeader() const {
    return !m_visual.topBar && !m_visual.sideBand && (showsNetworkName() || showsLogo());
}

CardContentLayout CardPreview::contentLayout() const {
    if (m_visual.topBar) {
        return CardContentLayout::headerBand;
    }
    if (m_visual.ticketStub) {
        return CardContentLayout::ticketStub;
    }
    return m_visual.sideBand ? CardContentLayout::sideBand : CardContentLayout::plain;
}

double CardPreview::headerBandHeight() const {
    // On boxes too low for both limits the upper one wins.
    return std::min(std::max(1.8 * baseSize(), 8.0), 0.26 * m_in.height);
}
double CardPreview::ticketStubWidth() const {
    return std::clamp(0.13 * m_in.width, 10.0, 46.0);
}
double CardPreview::sideBandWidth() const {
    return std::clamp(0.16 * m_in.width, 10.0, 52.0);
}

QString CardPreview::ticketStubText() const {
    if (m_in.settings.has(CardField::serial)) {
        return QString::number(m_in.card.serial);
    }
    return m_in.settings.has(CardField::cardId) ? m_in.card.id : QString();
}

QColor CardPreview::textColor() const {
    return templates::argbColor(m_in.settings.style.textColor);
}
QColor CardPreview::accentColor() const {
    return templates::argbColor(m_in.settings.style.accentColor);
}
QColor CardPreview::secondaryColor() const {
    return templates::argbColor(m_in.settings.style.secondaryTextColor);
}
QColor CardPreview::borderColor() const {
    return templates::argbColor(m_in.settings.style.borderColor);
}
QColor CardPreview::backgroundColor() const {
    return templates::argbColor(m_in.settings.style.backgroundColor);
}

QColor CardPreview::headerColor() const {
    if (m_visual.ruleColor) {
        return templates::argbColor(*m_visual.ruleColor);
    }
    return m_visual.ruleInSecondary ? secondaryColor() : accentColor();
}

QColor CardPreview::usernameColor() const {
    return m_visual.usernameInTextColor ? textColor() : accentColor();
}

QColor CardPreview::metaColor() const {
    return m_visual.ruleColor ? templates::argbColor(*m_visual.ruleColor) : secondaryColor();
}

std::optional<QColor> CardPreview::gradientTo() const {
    if (m_in.hasBackground) {
        return std::nullopt;
    }
    const auto to = m_visual.resolvedGradientTo(m_in.settings.style.backgroundColor,
                                                m_design->defaultStyle().backgroundColor);
    return to ? std::optional<QColor>(templates::argbColor(*to)) : std::nullopt;
}

double CardPreview::borderWidth() const {
    return std::clamp(m_in.settings.style.borderWidth, 0.5, 4.0);
}

QString CardPreview::qrPayload() const {
    const auto &s = m_in.settings;
    return templates::CardWidgets::qrPayload(!english(), s.loginGateway, s.networkName, m_in.card.password,
                                             m_in.card.username);
}

double CardPreview::qrSide() const {
    return std::clamp(0.26 * std::min(m_in.width, m_in.height), 18.0, 60.0);
}

namespace {

// A value keeps its own direction inside the right-to-left line ("2 GB" stays "2 GB").
QString isolated(const QString &value) {
    return QChar(0x2068) + value + QChar(0x2069);
}

// "label: value (suffix)" as one line of rich text.
QString lv(const CardPreview &p, const QString &label, const QString &value, double size, bool bold = true,
           std::optional<QColor> color = std::nullopt, const QString &suffix = QString()) {
    QString html = span(label + u": "_s, p.secondaryColor(), 0.82 * size, false) +
                   span(isolated(value), color.value_or(p.textColor()), size, bold);
    if (!suffix.isEmpty()) {
        html += span(u" ("_s + suffix + u")"_s, p.secondaryColor(), 0.7 * size, false);
    }
    return html;
}

QVariantMap textPiece(const QString &html, const QPointF &off) {
    return merged({{u"kind"_s, u"text"_s}, {u"html"_s, html}}, offsetOf(off));
}

QVariantMap headerPiece(const CardPreview &p) {
    const double nameSize = p.fs(CardElement::networkName, p.visual().headerScale * p.baseSize());
    const QString name = p.showsNetworkName() ? p.input().settings.networkName : QString();
    return merged({{u"kind"_s, u"header"_s},
                   {u"logo"_s, p.showsLogo()},
                   {u"logoHeight"_s, 1.5 * nameSize},
                   {u"name"_s, name.isEmpty() ? QString() : span(name, p.headerColor(), nameSize, true)}},
                  offsetOf(p.off(CardElement::networkName)));
}

QVariantMap metaPiece(const CardPreview &p) {
    const double size = p.fs(CardElement::cardId, 0.65 * p.baseSize());
    return textPiece(span(p.metaText(), p.metaColor(), size, false), p.off(CardElement::cardId));
}

QVariantMap wrapPiece(const QStringList &items, const QPointF &off) {
    return merged({{u"kind"_s, u"wrap"_s}, {u"items"_s, items}, {u"spacing"_s, 6}}, offsetOf(off));
}

void stackedPieces(const CardPreview &p, QVariantList &pieces) {
    const double base = p.baseSize();
    const cards::HotspotCard &card = p.input().card;
    const templates::CardTemplateVisual &v = p.visual();
    if (v.headerRule && !v.topBar) {
        pieces.append(QVariantMap{{u"kind"_s, u"rule"_s},
                                  {u"width"_s, 0.45 * p.input().width},
                                  {u"height"_s, 0.8},
                                  {u"color"_s, p.headerColor()}});
    }
    if (v.bigUsername) {
        pieces.append(merged({{u"kind"_s, u"big"_s},
                              {u"text"_s, card.username},
                              {u"size"_s, p.fs(CardElement::username, v.usernameScale * base) * kOversample},
                              {u"letterSpacing"_s, 0.5 * kOversample},
                              {u"color"_s, p.usernameColor()}},
                             offsetOf(p.off(CardElement::username))));
    } else {
        pieces.append(textPiece(
            lv(p, p.lbl(CardField::username), card.username, p.fs(CardElement::username, 1.1 * base)),
            p.off(CardElement::username)));
    }
    if (p.showsPassword()) {
        pieces.append(textPiece(
            lv(p, p.lbl(CardField::password), card.password, p.fs(CardElement::password, 1.05 * base)),
            p.off(CardElement::password)));
    }
    if (p.showsTime() || p.showsData()) {
        const double size = p.fs(CardElement::timeData, 0.9 * base);
        QStringList items;
        if (p.showsTime()) {
            items.append(lv(p, p.lbl(CardField::timeLimit), card.timeLimit, size, false, std::nullopt,
                            p.timeSuffix()));
        }
        if (p.showsData()) {
            items.append(lv(p, p.lbl(CardField::dataQuota), card.dataQuota, size, false));
        }
        pieces.append(wrapPiece(items, p.off(CardElement::timeData)));
    }
    if (p.showsProfile() || p.showsPrice()) {
        const double size = p.fs(CardElement::price, 0.8 * base);
        QStringList items;
        if (p.showsProfile()) {
            items.append(lv(p, p.lbl(CardField::profile), card.profile, size, false));
        }
        if (p.showsPrice()) {
            items.append(lv(p, p.lbl(CardField::price), p.priceText(), size, false));
        }
        pieces.append(wrapPiece(items, p.off(CardElement::price)));
    }
    if (p.showsExpiry()) {
        pieces.append(textPiece(lv(p, p.lbl(CardField::expiry), card.expiry, 0.8 * base, false), {}));
    }
    for (const templates::CustomField &field : p.shownCustomFields()) {
        pieces.append(textPiece(lv(p, field.label, field.value, 0.8 * base, false), {}));
    }
    if (p.showsSupportPhone()) {
        pieces.append(
            textPiece(span(p.lbl(CardField::supportPhone) + u": "_s + p.input().settings.supportPhone,
                           p.secondaryColor(), p.fs(CardElement::supportPhone, 0.75 * base), false),
                      p.off(CardElement::supportPhone)));
    }
}

QVariantMap tablePiece(const CardPreview &p) {
    const double valueSize = 0.82 * p.baseSize();
    const std::vector<templates::CardRow> rows = p.rows(true);
    QVariantList out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const templates::CardRow &row = rows[i];
        const double size = row.emphasis ? 1.15 * valueSize : valueSize;
        out.append(QVariantMap{
            {u"label"_s, span(row.label, p.secondaryColor(), 0.86 * size, false)},
            {u"value"_s,
             span(isolated(row.value), row.emphasis ? p.usernameColor() : p.textColor(), size, row.emphasis)},
            {u"last"_s, i + 1 == rows.size()},
            {u"divider"_s, 1.2 * size},
        });
    }
    return {{u"kind"_s, u"table"_s}, {u"rows"_s, out}, {u"border"_s, p.borderColor()}};
}

QVariantMap boxesPiece(const CardPreview &p) {
    const double base = p.baseSize();
    const std::vector<templates::CardRow> rows = p.rows(false);
    QVariantList boxes;
    for (const templates::CardRow &row : rows) {
        boxes.append(QVariantMap{{u"label"_s, span(row.label, p.secondaryColor(), 0.78 * 0.72 * base, false)},
                                 {u"value"_s, span(isolated(row.value), p.textColor(), 0.72 * base, true)}});
    }
    const double nameSize = p.fs(CardElement::username, p.visual().usernameScale * base);
    return merged({{u"kind"_s, u"boxes"_s},
                   {u"name"_s, span(p.input().card.username, p.usernameColor(), nameSize, true)},
                   {u"gap"_s, rows.empty() ? 0.0 : 0.25 * base},
                   {u"boxes"_s, boxes},
                   {u"fill"_s, templates::argbColor(
                                   templates::lightenArgb(p.input().settings.style.accentColor, 0.86))}},
                  offsetOf(p.off(CardElement::username)));
}

} // namespace

QVariantList cardPreviewPieces(const CardPreview &p) {
    QVariantList pieces;
    if (p.showsHeader()) {
        pieces.append(headerPiece(p));
    }
    switch (p.visual().body) {
    case templates::CardBodyStyle::stacked:
        stackedPieces(p, pieces);
        break;
    case templates::CardBodyStyle::table:
        if (!p.rows(true).empty()) {
            pieces.append(tablePiece(p));
        }
        break;
    case templates::CardBodyStyle::boxes:
        pieces.append(boxesPiece(p));
        break;
    }
    if (p.printsMeta()) {
        pieces.append(metaPiece(p));
    }
    return pieces;
}

namespace {

QVariantMap bandOf(const CardPreview &p) {
    const double base = p.baseSize();
    const QString name = p.showsNetworkName() ? p.input().settings.networkName : QString();
    const QColor white(Qt::white);
    switch (p.contentLayout()) {
    case CardContentLayout::headerBand: {
        const double height = p.headerBandHeight();
        return merged(
            {{u"height"_s, height},
             {u"name"_s,
              name.isEmpty() ? QString() : span(name, white, p.fs(CardElement::networkName, base), true)},
             {u"logo"_s, p.showsLogo()},
             {u"logoHeight"_s, 0.8 * height}},
            offsetOf(p.off(CardElement::networkName)));
    }
    case CardContentLayout::ticketStub: {
        const QString text = p.ticketStubText();
        return {{u"width"_s, p.ticketStubWidth()},
                {u"fill"_s,
                 templates::argbColor(templates::lightenArgb(p.input().settings.style.accentColor, 0.84))},
                {u"name"_s, text.isEmpty()
                                ? QString()
                                : span(text, p.accentColor(), p.fs(CardElement::cardId, 0.72 * base), true)}};
    }
    case CardContentLayout::sideBand: {
        const double width = p.sideBandWidth();
        return {{u"width"_s, width},
                {u"name"_s, name.isEmpty()
                                ? QString()
                                : span(name, white, p.fs(CardElement::networkName, 0.95 * base), true)},
                {u"logo"_s, name.isEmpty() && p.showsLogo()},
                {u"logoWidth"_s, 0.7 * width}};
    }
    case CardContentLayout::plain:
        break;
    }
    return {};
}

QVariantMap boxOf(const CardPreview &p) {
    const templates::CardStyle &style = p.input().settings.style;
    const std::optional<QColor> to = p.gradientTo();
    return {{u"fill"_s, p.backgroundColor()},
            {u"gradient"_s, to.has_value()},
            {u"gradientTo"_s, to.value_or(p.backgroundColor())},
            {u"radius"_s, style.cornerRadius},
            {u"border"_s, p.borderColor()},
            {u"borderWidth"_s, p.borderWidth()},
            {u"showBorder"_s, style.showBorder},
            {u"padding"_s, p.padding()},
            {u"safeArea"_s, p.safeArea()},
            {u"backgroundOpacity"_s, style.backgroundOpacity},
            {u"innerRadius"_s, std::clamp(style.cornerRadius - 3, 0.0, 99.0)},
            {u"dividerColor"_s, p.borderColor()}};
}

} // namespace

templates::CardSheetSettings readDesign(const QString &json) {
    // Every card of a page preview reads the same text, and the carousel's pages a few more: the
    // last texts read are kept with their designs. Views live on the UI thread only.
    struct Read {
        QString json;
        templates::CardSheetSettings settings;
    };
    constexpr std::size_t kKept = 8;
    thread_local std::deque<Read> kept;
    for (const Read &read : kept) {
        if (read.json == json) {
            return read.settings;
        }
    }
    templates::CardSheetSettings settings;
    try {
        if (!json.isEmpty()) {
            settings = templates::CardSheetSettings::fromJsonString(json);
        }
    } catch (const std::exception &) {
        settings = templates::CardSheetSettings();
    }
    kept.push_front({json, settings});
    if (kept.size() > kKept) {
        kept.pop_back();
    }
    return settings;
}

CardPreviewModel::CardPreviewModel(QObject *parent)
    : QObject(parent) {
    rebuild();
}

void CardPreviewModel::setSettingsJson(const QString &json) {
    if (json == m_settingsJson) {
        return;
    }
    m_settingsJson = json;
    m_settings = readDesign(json);
    rebuild();
}

void CardPreviewModel::setCard(const QVariantMap &card) {
    // A page preview gives every card again whenever its page is laid out anew.
    if (card == m_card) {
        return;
    }
    m_card = card;
    rebuild();
}

void CardPreviewModel::setBoxWidth(qreal width) {
    if (width != m_width) {
        m_width = width;
        rebuild();
    }
}

void CardPreviewModel::setBoxHeight(qreal height) {
    if (height != m_height) {
        m_height = height;
        rebuild();
    }
}

void CardPreviewModel::setBackgroundImage(const QVariant &bytes) {
    if (replacePicture(m_background, pictureBytes(bytes))) {
        rebuild();
    }
}

void CardPreviewModel::setLogoImage(const QVariant &bytes) {
    if (replacePicture(m_logo, pictureBytes(bytes))) {
        rebuild();
    }
}

void CardPreviewModel::setTimeMode(const QString &mode) {
    if (mode != m_timeMode) {
        m_timeMode = mode;
        rebuild();
    }
}

void CardPreviewModel::setWindowLabel(const QString &label) {
    if (label != m_windowLabel) {
        m_windowLabel = label;
        rebuild();
    }
}

QString CardPreviewModel::contentLayout() const {
    switch (m_preview->contentLayout()) {
    case CardContentLayout::headerBand:
        return u"headerBand"_s;
    case CardContentLayout::ticketStub:
        return u"ticketStub"_s;
    case CardContentLayout::sideBand:
        return u"sideBand"_s;
    case CardContentLayout::plain:
        break;
    }
    return u"plain"_s;
}

QString CardPreviewModel::frameStyle() const {
    switch (m_preview->visual().frame) {
    case templates::CardFrameStyle::dashed:
        return u"dashed"_s;
    case templates::CardFrameStyle::doubleLine:
        return u"doubleLine"_s;
    case templates::CardFrameStyle::normal:
        break;
    }
    return u"normal"_s;
}

void CardPreviewModel::rebuild() {
    CardPreviewInput input;
    input.settings = m_settings;
    input.card = cardFromMap(m_card);
    input.width = m_width;
    input.height = m_height;
    input.hasBackground = !m_background.isEmpty();
    input.hasLogo = !m_logo.isEmpty();
    input.timeMode = card_time_mode::fromName(m_timeMode);
    input.windowLabel = m_windowLabel;
    m_preview.emplace(std::move(input));
    m_pieces = cardPreviewPieces(*m_preview);
    m_band = bandOf(*m_preview);
    m_box = boxOf(*m_preview);
    Q_EMIT inputChanged();
    Q_EMIT changed();
}

cards::HotspotCard CardPreviewModel::cardFromMap(const QVariantMap &map) {
    cards::HotspotCard card;
    card.id = map.value(u"id"_s).toString();
    card.serial = map.value(u"serial"_s).toLongLong();
    card.batchId = map.value(u"batch_id"_s).toString();
    card.username = map.value(u"username"_s).toString();
    card.password = map.value(u"password"_s).toString();
    card.profile = map.value(u"profile"_s).toString();
    card.dataQuota = map.value(u"data_quota"_s).toString();
    card.timeLimit = map.value(u"time_limit"_s).toString();
    card.expiry = map.value(u"expiry"_s).toString();
    card.price = map.value(u"price"_s).toDouble();
    const QVariant created = map.value(u"created_at"_s);
    if (created.typeId() == QMetaType::QDateTime) {
        card.createdAt = created.toDateTime();
    } else if (created.isValid()) {
        card.createdAt = cards::record_values::fromMs(created.toLongLong());
    }
    return card;
}

QVariantMap CardPreviewModel::cardToMap(const cards::HotspotCard &card) {
    QVariantMap map;
    const cards::RowValues row = card.toRow();
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        map.insert(it->first, it->second);
    }
    return map;
}

} // namespace tavix::print_studio
