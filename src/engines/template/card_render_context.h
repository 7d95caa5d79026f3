#pragma once

#include "engines/pdf/pdf_document.h"
#include "engines/template/card_rows.h"
#include "engines/template/card_sheet_settings.h"
#include "engines/template/card_values.h"

#include <QImage>
#include <QString>

#include <vector>

namespace tavix::templates {

// Everything one card is drawn from: its values, the sheet's design and style, the card's size
// in points, the document's fonts and images, and the safe inset kept free inside its edges.
// Holds references: it lives while its card is built.
class CardRenderContext {
public:
    CardRenderContext(const CardValues &values, const CardSheetSettings &settings, const CardStyle &style,
                      double width, double height, const pdf::PdfBuildContext &pdfContext, double safeInset);

    const CardValues &values() const { return *m_values; }
    const CardSheetSettings &settings() const { return *m_settings; }
    const CardStyle &style() const { return *m_style; }
    double width() const { return m_width; }
    double height() const { return m_height; }
    const pdf::PdfBuildContext &pdfContext() const { return *m_pdf; }
    double safeInset() const { return m_safeInset; }

    // The value of a key of the card, or the empty text.
    QString v(const QString &key) const { return m_values->value(key); }
    bool has(CardField field) const { return m_settings->has(field); }
    QString label(CardField field) const { return cardLabel(field, m_settings->labelsLanguage); }
    bool showPassword() const;
    QString timeModeSuffix() const;
    QString priceText() const;
    QString createdAtText() const;
    // Lines of text the card needs, 2 to 12.
    int textLines() const;
    // The base text size in points; every other size of the card is a factor of it.
    double baseFont() const;
    double fontFor(CardElement element, double size) const;
    CardOffset offsetFor(CardElement element) const;

    Argb textColor() const { return m_style->textColor; }
    Argb accent() const { return m_style->accentColor; }
    Argb secondary() const { return m_style->secondaryTextColor; }
    Argb bgColor() const { return m_style->backgroundColor; }
    Argb borderColor() const { return m_style->borderColor; }

    // The logo when the design has one and prints it, the background image when the design has
    // one; else a null image.
    QImage logo() const;
    QImage background() const;

    CardRowValues rowValues() const;
    std::vector<CardRow> rows(bool includeUsername = true) const;

private:
    const CardValues *m_values;
    const CardSheetSettings *m_settings;
    const CardStyle *m_style;
    double m_width;
    double m_height;
    const pdf::PdfBuildContext *m_pdf;
    double m_safeInset;
};

} // namespace tavix::templates
