#include "engines/pdf/pdf_document.h"

#include <QBuffer>
#include <QDataStream>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <charconv>
#include <numeric>
#include <vector>
#include <map>

using namespace Qt::StringLiterals;

namespace tavix::pdf {

namespace {

std::map<QString, PdfDocumentReader> &kinds() {
    static std::map<QString, PdfDocumentReader> registry;
    return registry;
}

QStringList familiesOf(const QByteArray &data) {
    const int id = data.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(data);
    return id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
}

QFont registeredFont(const QByteArray &data, const QByteArray &latin, bool bold) {
    QStringList families = familiesOf(data);
    if (families.isEmpty()) {
        throw AppException(bold ? u"تعذّرت قراءة الخط العريض للمستند"_s : u"تعذّرت قراءة الخط العادي للمستند"_s);
    }
    families = {families.front()};
    // Characters the Arabic face lacks are looked up in the Latin face before the system's.
    if (const QStringList latinFamilies = familiesOf(latin); !latinFamilies.isEmpty()) {
        families << latinFamilies.front();
    }
    QFont font;
    font.setFamilies(families);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    // Latin letters are kept out of ligatures where the text is laid out (page_blocks.cpp).
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

// Six decimals, whatever the process locale (as the writer prints them).
QByteArray fixedPoint(double value) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return QByteArray(buffer, end - buffer);
}

// Qt's PDF writer keeps page sizes in whole points, so it writes "/MediaBox [0 0 595.000000
// 842.000000]" for A4 (595.28 x 841.89). Each page box is set back to the exact size in place;
// the numbers keep their width (padded with blanks), so no object moves and the cross-reference
// table stays valid.
void writeExactPageBoxes(QByteArray &pdf, QSizeF written, QSizeF exact) {
    const QByteArray from = "/MediaBox [0 0 " + fixedPoint(written.width()) + ' ' + fixedPoint(written.height()) + ']';
    QByteArray to = "/MediaBox [0 0 " + fixedPoint(exact.width()) + ' ' + fixedPoint(exact.height()) + ']';
    if (to.size() > from.size() || from == to) {
        return;
    }
    to.append(QByteArray(from.size() - to.size(), ' '));
    for (qsizetype at = pdf.indexOf(from); at >= 0; at = pdf.indexOf(from, at + to.size())) {
        pdf.replace(at, from.size(), to);
    }
}

} // namespace

void registerDocumentKind(const QString &kind, PdfDocumentReader reader) { kinds()[kind] = std::move(reader); }

std::unique_ptr<PdfDocumentSpec> readDocument(const QString &kind, QDataStream &in) {
    const auto found = kinds().find(kind);
    if (found == kinds().end()) {
        throw AppException(u"نوع مستند غير معروف: %1"_s.arg(kind));
    }
    std::unique_ptr<PdfDocumentSpec> spec = found->second(in);
    if (!spec || in.status() != QDataStream::Ok) {
        throw AppException(u"تعذّرت قراءة بيانات المستند"_s);
    }
    return spec;
}

PdfBuildContext makeBuildContext(const PdfAssets &assets) {
    PdfBuildContext context;
    context.regularFont = registeredFont(assets.regularFont, assets.latinRegularFont, false);
    context.boldFont = registeredFont(assets.boldFont, assets.latinBoldFont, true);
    for (auto it = assets.images.cbegin(); it != assets.images.cend(); ++it) {
        QImage decoded = QImage::fromData(it.value());
        if (decoded.isNull()) {
            throw AppException(u"تعذّرت قراءة الصورة \"%1\""_s.arg(it.key()));
        }
        context.images.insert(it.key(), std::move(decoded));
    }
    return context;
}

namespace {

// The text a part draws on its leading page after the document's first page.
BlockPtr primerText(const PdfBuildContext &context) {
    QString letters;
    for (char16_t c = 0x20; c < 0x7F; ++c) {
        letters += QChar(c);
    }
    for (char16_t c = 0x0660; c <= 0x0669; ++c) {
        letters += QChar(c);
    }
    letters += u"•،؛؟"_s;
    std::vector<BlockPtr> lines;
    for (const bool bold : {false, true}) {
        lines.push_back(text({TextSpan{letters, context.font(bold), 10, Qt::black}}, Qt::LeftToRight));
    }
    return column(std::move(lines));
}

// Writes the pages of `pageIndices` in that order into one PDF file, after a leading page of the
// primer's text when `primed`. `afterPage` is called with the count of pages written so far,
// `beforeClosing` once before the file is finished.
QByteArray writePdf(const PdfDocumentSpec &spec, const PdfAssets &assets, const std::vector<int> &pageIndices,
                    const std::function<void(int written)> &afterPage,
                    const std::function<void()> &beforeClosing, bool primed = false) {
    const PdfBuildContext context = makeBuildContext(assets);
    const QSizeF format = spec.pageFormat();
    const QMarginsF margin = spec.pageMargin();
    const QSizeF content(format.width() - margin.left() - margin.right(),
                         format.height() - margin.top() - margin.bottom());

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(spec.title());
    writer.setCreator(u"Tavix Pro"_s);
    // One device unit is one point, so blocks paint in page coordinates.
    writer.setResolution(72);
    const QPageSize pageSize(format, QPageSize::Point, QString(), QPageSize::ExactMatch);
    QPageLayout pageLayout(pageSize, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    pageLayout.setMode(QPageLayout::FullPageMode);
    writer.setPageLayout(pageLayout);
    // The writer flips the page about its whole-point height; this puts the top edge back.
    const QSizeF written = writer.pageLayout().fullRectPoints().size();
    const qreal flip = written.height() - format.height();

    QPainter painter;
    if (!painter.begin(&writer)) {
        throw AppException(u"تعذّر إنشاء ملف PDF"_s);
    }
    painter.setLayoutDirection(Qt::RightToLeft);
    painter.setRenderHint(QPainter::Antialiasing);
    if (primed) {
        const TextOnlyPainting textOnly;
        for (const BlockPtr &primer : {spec.buildPage(context, 0), primerText(context)}) {
            if (primer) {
                primer->layout(content);
                paintAt(painter, *primer, QPointF(margin.left(), margin.top() + flip));
            }
        }
    }
    for (std::size_t i = 0; i < pageIndices.size(); ++i) {
        if (i > 0 || primed) {
            writer.newPage();
        }
        const BlockPtr page = spec.buildPage(context, pageIndices[i]);
        if (page) {
            page->layout(content);
            paintAt(painter, *page, QPointF(margin.left(), margin.top() + flip));
        }
        if (afterPage) {
            afterPage(int(i + 1));
        }
    }
    if (beforeClosing) {
        beforeClosing();
    }
    painter.end();
    buffer.close();
    QByteArray pdf = buffer.data();
    writeExactPageBoxes(pdf, written, format);
    return pdf;
}

} // namespace

QByteArray buildPdfDocument(const PdfDocumentSpec &spec, const PdfAssets &assets, const PdfProgress &progress) {
    const int n = spec.pageCount();
    std::vector<int> pages(std::size_t(std::max(n, 0)));
    std::iota(pages.begin(), pages.end(), 0);
    const auto afterPage = [&](int built) {
        const int i = built - 1;
        if (progress && (i % 4 == 0 || i == n - 1)) {
            progress(double(i + 1) / (n + 1), u"بناء الصفحة %1 من %2"_s.arg(i + 1).arg(n));
        }
    };
    const auto beforeClosing = [&] {
        if (progress) {
            progress(double(n) / (n + 1), u"ضغط الملف"_s);
        }
    };
    QByteArray pdf = writePdf(spec, assets, pages, afterPage, beforeClosing);
    if (progress) {
        progress(1.0, u"اكتمل"_s);
    }
    return pdf;
}

QByteArray buildPdfPart(const PdfDocumentSpec &spec, const PdfAssets &assets, int firstPage, int pageStep,
                        const std::function<void(int built)> &pageBuilt) {
    std::vector<int> pages;
    for (int i = firstPage; i < spec.pageCount(); i += pageStep) {
        pages.push_back(i);
    }
    return writePdf(spec, assets, pages, pageBuilt, {}, true);
}

} // namespace tavix::pdf
