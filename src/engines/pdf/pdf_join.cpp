#include "engines/pdf/pdf_join.h"

#include "core/utils/app_exception.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <memory>

using namespace Qt::StringLiterals;

namespace tavix::pdf {

QByteArray joinInterleavedParts(const std::vector<QByteArray> &parts, int pageCount) {
    if (parts.empty()) {
        throw AppException(u"تعذّر جمع أجزاء ملف PDF: لا أجزاء"_s);
    }
    try {
        const std::size_t k = parts.size();
        std::vector<std::unique_ptr<QPDF>> sources;
        std::vector<std::vector<QPDFPageObjectHelper>> pages;
        std::size_t total = 0;
        for (std::size_t j = 0; j < k; ++j) {
            auto source = std::make_unique<QPDF>();
            source->setSuppressWarnings(true);
            const std::string name = "part " + std::to_string(j);
            source->processMemoryFile(name.c_str(), parts[j].constData(), std::size_t(parts[j].size()));
            pages.push_back(QPDFPageDocumentHelper(*source).getAllPages());
            total += pages.back().size();
            sources.push_back(std::move(source));
        }
        if (total != std::size_t(pageCount)) {
            throw AppException(u"تعذّر جمع أجزاء ملف PDF: عدد الصفحات غير مطابق"_s);
        }

        QPDF joined;
        joined.emptyPDF();
        QPDF &first = *sources.front();
        // The document's own data: the information dictionary and the XMP metadata of part 0.
        QPDFObjectHandle info = first.getTrailer().getKey("/Info");
        if (info.isIndirect()) {
            joined.getTrailer().replaceKey("/Info", joined.copyForeignObject(info));
        }
        QPDFObjectHandle metadata = first.getRoot().getKey("/Metadata");
        if (metadata.isIndirect()) {
            joined.getRoot().replaceKey("/Metadata", joined.copyForeignObject(metadata));
        }
        QPDFPageDocumentHelper joinedPages(joined);
        for (std::size_t i = 0; i < std::size_t(pageCount); ++i) {
            joinedPages.addPage(pages[i % k][i / k], false);
        }

        QPDFWriter writer(joined);
        writer.setOutputMemory();
        writer.setMinimumPDFVersion(first.getPDFVersion());
        // The parts' streams are already compressed: copy them as they are.
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setObjectStreamMode(qpdf_o_disable);
        writer.write();
        const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    } catch (const AppException &) {
        throw;
    } catch (const std::exception &e) {
        throw AppException(u"تعذّر جمع أجزاء ملف PDF: %1"_s.arg(QString::fromStdString(e.what())));
    }
}

} // namespace tavix::pdf
