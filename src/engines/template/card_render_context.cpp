/*
 * Answers the questions a card template asks while drawing one card: values by key, whether a
 * field shows, label texts, the line count and font sizes, and images from the PDF context. It
 * stores pointers to the objects it was built from, so those objects must outlive it. rows()
 * passes rowValues() to cardRows together with this context's label function, so templates draw
 * the same lines the shared row builder produces.
 */
#include "engines/template/card_render_context.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tavix::templates {

CardRenderContext::CardRenderContext(const CardValues &values, const CardSheetSettings &settings,
                                     const CardStyle &style, double width, double height,
                                     const pdf::PdfBuildContext &pdfContext, double safeInset)
    : m_values(&values)
    , m_settings(&settings)
    , m_style(&style)
    , m_width(width)
    , m_height(height)
    , m_pdf(&pdfContext)
    , m_safeInset(safeInset) {}

// A password equal to the user name is hidden, which matches cardRows dropping that row as well.
bool CardRenderContext::showPassword() const {
    const QString password = v(u"password"_s);
    return has(CardField::password) && !password.isEmpty() && password != v(u"username"_s);
}

// Returns empty unless time-mode display is on and both a mode and a time exist; an unknown mode
// also gives empty. Example: mode "usageWindow" with window "30 days" in English gives "usage
// within 30 days", and with an empty window just "usage".
QString CardRenderContext::timeModeSuffix() const {
    const QString mode = v(u"time_mode"_s);
    if (!m_settings->showTimeMode || mode.isEmpty() || v(u"time"_s).isEmpty()) {
        return QString();
    }
    const bool english = m_settings->labelsLanguage == u"en"_s;
    const QString usage = english ? u"usage"_s : u"استخدام"_s;
    if (mode == u"usage"_s) {
        return usage;
    }
    if (mode == u"usageWindow"_s) {
        const QString window = v(u"time_window"_s);
        return window.isEmpty() ? usage : (english ? u"usage within "_s : u"استخدام خلال "_s) + window;
    }
    if (mode == u"continuous"_s) {
        return english ? u"from 1st login"_s : u"من أول دخول"_s;
    }
    if (mode == u"profile"_s) {
        return english ? u"per plan"_s : u"حسب الباقة"_s;
    }
    return QString();
}

QString CardRenderContext::priceText() const {
    const QString price = v(u"price"_s);
    if (price.isEmpty()) {
        return QString();
    }
    return m_settings->currency.isEmpty() ? price : price + u' ' + m_settings->currency;
}

QString CardRenderContext::createdAtText() const {
    const QString created = v(u"created_at"_s);
    // Keeps the first ten characters; a shorter text is returned whole.
    return created.size() >= 10 ? created.left(10) : created;
}

int CardRenderContext::textLines() const {
    // The count starts at 2 when a network name is shown and set, else at 1. The profile/price
    // line and the id line count on the field switches alone, even when their values are empty.
    // The total is clamped to 2..12.
    int lines = (has(CardField::networkName) && !m_settings->networkName.isEmpty()) ? 2 : 1;
    if (showPassword()) {
        ++lines;
    }
    if ((has(CardField::timeLimit) && !v(u"time"_s).isEmpty()) ||
        (has(CardField::dataQuota) && !v(u"data"_s).isEmpty())) {
        ++lines;
    }
    if (has(CardField::profile) || has(CardField::price)) {
        ++lines;
    }
    if (has(CardField::expiry) && !v(u"expiry"_s).isEmpty()) {
        ++lines;
    }
    if (has(CardField::supportPhone) && !m_settings->supportPhone.isEmpty()) {
        ++lines;
    }
    if (has(CardField::serial) || has(CardField::cardId) || has(CardField::batchId) || has(CardField::createdAt)) {
        ++lines;
    }
    for (const CustomField &field : m_settings->customFields) {
        if (field.visible && !field.value.isEmpty()) {
            ++lines;
        }
    }
    return std::clamp(lines, 2, 12);
}

double CardRenderContext::baseFont() const {
    // The height left after padding and safe inset on both edges is divided by the line count
    // times 1.42, then scaled. Example: height 150, padding 8 and inset 3 leave 128; 8 lines give
    // 128 / 11.36 ≈ 11.27, and fontScale 1.2 makes that ≈ 13.52. The first clamp bounds the fitted
    // size to 4..18, the second bounds the scaled size to 3.5..24.
    const double inner = m_height - 2 * (m_style->paddingPt + m_safeInset);
    const double size = std::clamp(inner / (textLines() * 1.42), 4.0, 18.0);
    return std::clamp(size * m_style->fontScale, 3.5, 24.0);
}

double CardRenderContext::fontFor(CardElement element, double size) const {
    return m_settings->tweak(element).fontSize(size);
}

CardOffset CardRenderContext::offsetFor(CardElement element) const {
    return m_settings->tweak(element).offsetPt(m_width, m_height);
}

QImage CardRenderContext::logo() const {
    // The logo needs both an image in the design and the logo field switched on.
    return (m_settings->hasLogoImage && has(CardField::logo)) ? m_pdf->image(u"logo"_s) : QImage();
}

QImage CardRenderContext::background() const {
    return m_settings->hasBackgroundImage ? m_pdf->image(u"background"_s) : QImage();
}

CardRowValues CardRenderContext::rowValues() const {
    CardRowValues values;
    values.username = v(u"username"_s);
    values.password = v(u"password"_s);
    const QString time = v(u"time"_s);
    const QString suffix = timeModeSuffix();
    // "2h" with the suffix "usage" becomes "2h (usage)"; an empty time stays empty even when a
    // suffix exists.
    values.time = (time.isEmpty() || suffix.isEmpty()) ? time : time + u" ("_s + suffix + u")"_s;
    values.data = v(u"data"_s);
    values.profile = v(u"profile"_s);
    values.price = priceText();
    values.expiry = v(u"expiry"_s);
    return values;
}

std::vector<CardRow> CardRenderContext::rows(bool includeUsername) const {
    return cardRows(*m_settings, rowValues(), [this](CardField field) { return label(field); }, includeUsername);
}

} // namespace tavix::templates
