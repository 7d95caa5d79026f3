/*
 * Forces one fixed pixel line height on every block of a Qt Quick text document. The height is
 * applied again whenever the document's contents change and whenever either property is set.
 */
#include "features/legal/text_line_height.h"

#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace tavix::legal {

void TextLineHeight::setDocument(QQuickTextDocument *document) {
    if (document == m_document) {
        return;
    }
    m_document = document;
    if (m_document && m_document->textDocument()) {
        connect(m_document->textDocument(), &QTextDocument::contentsChanged, this, &TextLineHeight::apply);
    }
    apply();
    Q_EMIT changed();
}

void TextLineHeight::setPixels(qreal pixels) {
    if (!qFuzzyCompare(pixels, m_pixels)) {
        m_pixels = pixels;
        apply();
        Q_EMIT changed();
    }
}

void TextLineHeight::apply() {
    // m_applying blocks re-entry: merging the block format changes the contents, which emits
    // contentsChanged and calls apply again. A height of zero or less leaves the text untouched.
    if (m_applying || m_pixels <= 0 || !m_document || !m_document->textDocument()) {
        return;
    }
    m_applying = true;
    QTextCursor cursor(m_document->textDocument());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(m_pixels, QTextBlockFormat::FixedHeight);
    cursor.mergeBlockFormat(format);
    m_applying = false;
}

} // namespace tavix::legal
