#pragma once

#include "engines/layout/page_geometry.h"
#include "engines/pdf/pdf_document.h"
#include "engines/template/card_sheet_settings.h"
#include "engines/template/card_values.h"

#include <QString>

#include <vector>

namespace tavix::templates {

// A batch of cards printed in the grid of its design, page after page, each card drawn by the
// design's template; crop marks and a footer with the batch, the network and the page number
// when the layout asks for them.
class CardSheetSpec final : public pdf::PdfDocumentSpec {
public:
    static inline const QString kKind = QStringLiteral("card_sheet");

    // Fails with layout::GridDoesNotFitException when the grid does not fit the paper.
    CardSheetSpec(QString batchId, std::vector<CardValues> cards, QString title, CardSheetSettings settings);

    const std::vector<CardValues> &cards() const { return m_cards; }
    const CardSheetSettings &settings() const { return m_settings; }
    const QString &batchId() const { return m_batchId; }
    const layout::PageGeometry &geometry() const { return m_geometry; }

    QString kind() const override { return kKind; }
    QString title() const override { return m_title; }
    int pageCount() const override;
    QSizeF pageFormat() const override;
    QMarginsF pageMargin() const override { return QMarginsF(0, 0, 0, 0); }
    pdf::BlockPtr buildPage(const pdf::PdfBuildContext &context, int pageIndex) const override;
    void writeJob(QDataStream &out) const override;
    void writePartJob(QDataStream &out, int firstPage, int pageStep) const override;

private:
    std::vector<CardValues> m_cards;
    CardSheetSettings m_settings;
    QString m_batchId;
    QString m_title;
    layout::PageGeometry m_geometry;
};

// Makes card sheets known to the PDF worker program.
void registerCardSheetDocument();

} // namespace tavix::templates
