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

// A run's text is laid out at this many times its size and the view scales it back down, so
// that sizes below a pixel survive the whole-pixel sizes of fonts.
constexpr double kOversample = 4;

// One run of a line: text in one colour, pixel size (at the reference base size, laid out at
// kOversample times) and weight. Sizes and colours are values the view sets on its text items,
// so a change of either never lays a text out again.
struct Run {
    QString text;
    QColor color;
    double size = 0;
    bool bold = false;
    // A value keeps its own direction inside the line ("2 GB" stays "2 GB"): it is a text item
    // of its own, and does not decide which way the line reads.
    bool isolated = false;
};

// A line of runs in reading order, and the direction it reads in: that of its first strong
// letter outside the isolated runs.
QVariantMap line(const std::vector<Run> &runs) {
    QString reading;
    QVariantList out;
    for (const Run &r : runs) {
        reading += r.isolated ? QChar(0x2068) + r.text + QChar(0x2069) : r.text;
        out.append(QVariantMap{{u"t"_s, r.text},
                               {u"c"_s, r.color},
                               {u"px"_s, double(std::max(1L, std::lround(r.size * kOversample)))},
                               {u"b"_s, r.bold}});
    }
    return {{u"runs"_s, out}, {u"rtl"_s, reading.isRightToLeft()}};
}

QVariantMap line(const QString &text, const QColor &color, double size, bool bold) {
    return line({{text, color, size, bold}});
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

// "label: value (suffix)" as one line.
QVariantMap lv(const CardPreview &p, const QString &label, const QString &value, double size,
               bool bold = true, std::optional<QColor> color = std::nullopt,
               const QString &suffix = QString()) {
    std::vector<Run> runs{{label + u": "_s, p.secondaryColor(), 0.82 * size, false},
                          {value, color.value_or(p.textColor()), size, bold, true}};
    if (!suffix.isEmpty()) {
        runs.push_back({u" ("_s + suffix + u")"_s, p.secondaryColor(), 0.7 * size, false});
    }
    return line(runs);
}

QVariantMap textPiece(const QVariantMap &line, const QPointF &off) {
    return merged({{u"kind"_s, u"text"_s}, {u"line"_s, line}}, offsetOf(off));
}

// The pieces are worked out at the reference base size: their texts and lengths stay the same
// whatever the card's base size, which the view applies as a scale (see CardPreviewModel::unit).
constexpr double base = CardPreviewModel::kReferenceBase;

QVariantMap headerPiece(const CardPreview &p) {
    const double nameSize = p.fs(CardElement::networkName, p.visual().headerScale * base);
    const QString name = p.showsNetworkName() ? p.input().settings.networkName : QString();
    return merged({{u"kind"_s, u"header"_s},
                   {u"logo"_s, p.showsLogo()},
                   {u"logoHeight"_s, 1.5 * nameSize},
                   {u"name"_s, name.isEmpty() ? QVariantMap() : line(name, p.headerColor(), nameSize, true)}},
                  offsetOf(p.off(CardElement::networkName)));
}

QVariantMap metaPiece(const CardPreview &p) {
    const double size = p.fs(CardElement::cardId, 0.65 * base);
    return textPiece(line(p.metaText(), p.metaColor(), size, false), p.off(CardElement::cardId));
}

QVariantMap wrapPiece(const QVariantList &items, const QPointF &off) {
    return merged({{u"kind"_s, u"wrap"_s}, {u"items"_s, items}, {u"spacing"_s, 6}}, offsetOf(off));
}

void stackedPieces(const CardPreview &p, QVariantList &pieces) {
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
                              {u"line"_s, line(card.username, p.usernameColor(),
                                               p.fs(CardElement::username, v.usernameScale * base), true)},
                              {u"letterSpacing"_s, 0.5 * kOversample}},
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
        QVariantList items;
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
        QVariantList items;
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
            textPiece(line(p.lbl(CardField::supportPhone) + u": "_s + p.input().settings.supportPhone,
                           p.secondaryColor(), p.fs(CardElement::supportPhone, 0.75 * base), false),
                      p.off(CardElement::supportPhone)));
    }
}

QVariantMap tablePiece(const CardPreview &p) {
    const double valueSize = 0.82 * base;
    const std::vector<templates::CardRow> rows = p.rows(true);
    QVariantList out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const templates::CardRow &row = rows[i];
        const double size = row.emphasis ? 1.15 * valueSize : valueSize;
        out.append(QVariantMap{
            {u"label"_s, line(row.label, p.secondaryColor(), 0.86 * size, false)},
            {u"value"_s,
             line({{row.value, row.emphasis ? p.usernameColor() : p.textColor(), size, row.emphasis, true}})},
            {u"last"_s, i + 1 == rows.size()},
            {u"divider"_s, 1.2 * size},
        });
    }
    return {{u"kind"_s, u"table"_s}, {u"rows"_s, out}, {u"border"_s, p.borderColor()}};
}

QVariantMap boxesPiece(const CardPreview &p) {
    const std::vector<templates::CardRow> rows = p.rows(false);
    QVariantList boxes;
    for (const templates::CardRow &row : rows) {
        boxes.append(QVariantMap{{u"label"_s, line(row.label, p.secondaryColor(), 0.78 * 0.72 * base, false)},
                                 {u"value"_s, line({{row.value, p.textColor(), 0.72 * base, true, true}})}});
    }
    const double nameSize = p.fs(CardElement::username, p.visual().usernameScale * base);
    return merged({{u"kind"_s, u"boxes"_s},
                   {u"name"_s, line(p.input().card.username, p.usernameColor(), nameSize, true)},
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

// The band's lengths are the card's own; its name, like the pieces, is at the reference size.
QVariantMap bandOf(const CardPreview &p) {
    const QString name = p.showsNetworkName() ? p.input().settings.networkName : QString();
    const QColor white(Qt::white);
    switch (p.contentLayout()) {
    case CardContentLayout::headerBand: {
        const double height = p.headerBandHeight();
        return merged(
            {{u"height"_s, height},
             {u"name"_s,
              name.isEmpty() ? QVariantMap() : line(name, white, p.fs(CardElement::networkName, base), true)},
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
                                ? QVariantMap()
                                : line(text, p.accentColor(), p.fs(CardElement::cardId, 0.72 * base), true)}};
    }
    case CardContentLayout::sideBand: {
        const double width = p.sideBandWidth();
        return {{u"width"_s, width},
                {u"name"_s, name.isEmpty()
                                ? QVariantMap()
                                : line(name, white, p.fs(CardElement::networkName, 0.95 * base), true)},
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
    // Every card of a page preview reads the same text, and each of the carousel's pages one of
    // its own: the texts read last are kept with their designs, enough for a change of the design
    // to be read once by every view. Views live on the UI thread only.
    struct Read {
        QString json;
        templates::CardSheetSettings settings;
    };
    constexpr std::size_t kKept = 48;
    thread_local std::deque<Read> kept;
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->json == json) {
            if (it != kept.begin()) {
                Read found = std::move(*it);
                kept.erase(it);
                kept.push_front(std::move(found));
            }
            return kept.front().settings;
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
    Q_EMIT inputChanged();
}

void CardPreviewModel::setCard(const QVariantMap &card) {
    // A page preview gives every card again whenever its page is laid out anew.
    if (card == m_card) {
        return;
    }
    m_card = card;
    m_cardRecord = cardFromMap(card);
    rebuild();
    Q_EMIT inputChanged();
}

void CardPreviewModel::setBoxWidth(qreal width) {
    if (width != m_width) {
        m_width = width;
        rebuild();
        Q_EMIT inputChanged();
    }
}

void CardPreviewModel::setBoxHeight(qreal height) {
    if (height != m_height) {
        m_height = height;
        rebuild();
        Q_EMIT inputChanged();
    }
}

void CardPreviewModel::setBackgroundImage(const QVariant &bytes) {
    if (replacePicture(m_background, pictureBytes(bytes))) {
        rebuild();
        Q_EMIT inputChanged();
    }
}

void CardPreviewModel::setLogoImage(const QVariant &bytes) {
    if (replacePicture(m_logo, pictureBytes(bytes))) {
        rebuild();
        Q_EMIT inputChanged();
    }
}

void CardPreviewModel::setTimeMode(const QString &mode) {
    if (mode != m_timeMode) {
        m_timeMode = mode;
        rebuild();
        Q_EMIT inputChanged();
    }
}

void CardPreviewModel::setWindowLabel(const QString &label) {
    if (label != m_windowLabel) {
        m_windowLabel = label;
        rebuild();
        Q_EMIT inputChanged();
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

QVariantList CardPreviewModel::scalars() const {
    return {lines(),     contentLayout(), frameStyle(),  centered(),      qrPayload(), qrSide(),
            qrVisible(), motif(),         accentColor(), hasBackground(), hasLogo()};
}

void CardPreviewModel::componentComplete() {
    m_building = false;
    rebuild();
}

void CardPreviewModel::rebuild() {
    if (m_building) {
        return;
    }
    CardPreviewInput input;
    input.settings = m_settings;
    input.card = m_cardRecord;
    input.width = m_width;
    input.height = m_height;
    input.hasBackground = !m_background.isEmpty();
    input.hasLogo = !m_logo.isEmpty();
    input.timeMode = card_time_mode::fromName(m_timeMode);
    input.windowLabel = m_windowLabel;
    const bool first = !m_preview;
    const QVariantList scalarsBefore = first ? QVariantList() : scalars();
    const qreal unitBefore = first ? 0 : unit();
    m_preview.emplace(std::move(input));
    QVariantList pieces = cardPreviewPieces(*m_preview);
    QVariantMap band = bandOf(*m_preview);
    QVariantMap box = boxOf(*m_preview);
    const bool piecesMoved = first || pieces != m_pieces;
    const bool bandMoved = first || band != m_band;
    const bool boxMoved = first || box != m_box;
    m_pieces = std::move(pieces);
    m_band = std::move(band);
    m_box = std::move(box);
    if (first || unit() != unitBefore) {
        Q_EMIT unitChanged();
    }
    if (first || scalars() != scalarsBefore) {
        Q_EMIT changed();
    }
    if (piecesMoved) {
        Q_EMIT piecesChanged();
    }
    if (bandMoved) {
        Q_EMIT bandChanged();
    }
    if (boxMoved) {
        Q_EMIT boxChanged();
    }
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
