#pragma once

#include "engines/pdf/pdf_document.h"

namespace tavix::test {

// A document of numbered pages. One page can be made to fail in the way the test asks.
class TestDocument : public pdf::PdfDocumentSpec {
public:
    enum class Trouble : qint32 {
        none,
        throws,  // buildPage throws an error the worker reports
        crashes, // the worker process dies
        escapes, // an error escapes every handler (a throw through noexcept)
        exitsQuietly, // the worker ends normally without answering
    };

    TestDocument(int pages, QSizeF format = QSizeF(595.28, 841.89), int troublePage = -1,
                 Trouble trouble = Trouble::none);

    QString kind() const override { return QStringLiteral("test-pages"); }
    QString title() const override { return QStringLiteral("مستند الاختبار"); }
    int pageCount() const override { return m_pages; }
    QSizeF pageFormat() const override { return m_format; }
    QMarginsF pageMargin() const override { return QMarginsF(20, 30, 20, 30); }
    pdf::BlockPtr buildPage(const pdf::PdfBuildContext &context, int pageIndex) const override;
    void writeJob(QDataStream &out) const override;

    static void registerKind();

private:
    int m_pages;
    QSizeF m_format;
    int m_troublePage;
    Trouble m_trouble;
};

} // namespace tavix::test
