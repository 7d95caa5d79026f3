/*
 * Joins the parts that several workers built of one document into a single PDF using qpdf.
 * describe turns an object and everything it reaches into one text, and shareEqualFonts uses that
 * text to point every font equal to an earlier one at the earlier font. joinInterleavedParts loads
 * each part and drops its leading page. It checks the page total, copies the metadata of part 0,
 * and adds the pages in interleaved order. It then shares equal fonts and writes the result
 * without compressing it again. qpdf errors are rethrown as AppException.
 */
#include "engines/pdf/pdf_join.h"

#include "core/utils/app_exception.h"

#include <exception>
#include <map>
#include <memory>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <set>
#include <string>

using namespace Qt::StringLiterals;

namespace tavix::pdf {

namespace {

// The whole content of an object and of everything it refers to, streams' raw bytes included:
// two fonts with the same text are the same font.
void describe(QPDFObjectHandle object, std::string &out, std::set<QPDFObjGen> &seen) {
    // The seen set stops the recursion on reference loops, such as a page pointing back to its
    // parent. An indirect object reached a second time writes a marker instead of its content.
    if (object.isIndirect()) {
        if (!seen.insert(object.getObjGen()).second) {
            out += "<again>";
            return;
        }
    }
    if (object.isStream()) {
        out += "stream";
        describe(object.getDict(), out, seen);
        const std::shared_ptr<Buffer> data = object.getRawStreamData();
        // The length before the raw bytes keeps the text unambiguous: stream bytes cannot run into
        // the text that follows and mimic another object.
        out += std::to_string(data->getSize()) + ":";
        out.append(reinterpret_cast<const char *>(data->getBuffer()), data->getSize());
    } else if (object.isDictionary()) {
        out += "<<";
        for (const std::string &key : object.getKeys()) {
            out += key + " ";
            QPDFObjectHandle value = object.getKey(key);
            if (key == "/FontName" && value.isName()) {
                // A subset's tag ("ABCDEF+") tells subsets apart by name only; each writer gives
                // its own, so it does not take part.
                const std::string name = value.getName();
                // qpdf names keep their leading slash, so "/ABCDEF+Amiri" has '+' at index 7 and
                // becomes "Amiri". A name without a tag is kept whole.
                out += name.size() > 8 && name[7] == '+' ? name.substr(8) : name;
                continue;
            }
            describe(value, out, seen);
        }
        out += ">>";
    } else if (object.isArray()) {
        out += "[";
        for (int i = 0; i < object.getArrayNItems(); ++i) {
            describe(object.getArrayItem(i), out, seen);
            out += " ";
        }
        out += "]";
    } else {
        out += object.unparse();
    }
}

// Points every page's fonts that are the same as an earlier one at that one.
void shareEqualFonts(QPDFPageDocumentHelper &pages) {
    // known maps each description to the first font that had it. sameAs remembers the answer for
    // each font object, so a font shared by many pages is described only once.
    std::map<std::string, QPDFObjectHandle> known;
    std::map<QPDFObjGen, QPDFObjectHandle> sameAs;
    for (QPDFPageObjectHelper &page : pages.getAllPages()) {
        QPDFObjectHandle fonts = page.getAttribute("/Resources", false).getKey("/Font");
        if (!fonts.isDictionary()) {
            continue;
        }
        for (const std::string &name : fonts.getKeys()) {
            QPDFObjectHandle font = fonts.getKey(name);
            // A direct font dictionary has no object id to key on, so it is left as it is.
            if (!font.isIndirect()) {
                continue;
            }
            auto found = sameAs.find(font.getObjGen());
            if (found == sameAs.end()) {
                std::string text;
                std::set<QPDFObjGen> seen;
                describe(font, text, seen);
                // emplace keeps the existing entry when the text is already known, so first is
                // always the earliest font with that text.
                const QPDFObjectHandle first = known.emplace(std::move(text), font).first->second;
                found = sameAs.emplace(font.getObjGen(), first).first;
            }
            // Only fonts equal to a different, earlier object are repointed. The page's name for
            // the font stays, so its content stream needs no change.
            if (found->second.getObjGen() != font.getObjGen()) {
                fonts.replaceKey(name, found->second);
            }
        }
    }
}

} // namespace

QByteArray joinInterleavedParts(const std::vector<QByteArray> &parts, int pageCount) {
    if (parts.empty()) {
        throw AppException(u"تعذّر جمع أجزاء ملف PDF: لا أجزاء"_s);
    }
    try {
        const std::size_t k = parts.size();
        // The parts' QPDF objects must outlive the page loop and the writer, because the page
        // helpers refer into them.
        std::vector<std::unique_ptr<QPDF>> sources;
        std::vector<std::vector<QPDFPageObjectHelper>> pages;
        std::size_t total = 0;
        for (std::size_t j = 0; j < k; ++j) {
            auto source = std::make_unique<QPDF>();
            source->setSuppressWarnings(true);
            const std::string name = "part " + std::to_string(j);
            // Unreadable bytes make qpdf throw, and that is turned into AppException at the end.
            // The part name only labels qpdf's messages.
            source->processMemoryFile(name.c_str(), parts[j].constData(), std::size_t(parts[j].size()));
            pages.push_back(QPDFPageDocumentHelper(*source).getAllPages());
            if (pages.back().empty()) {
                throw AppException(u"تعذّر جمع أجزاء ملف PDF: جزء بلا صفحات"_s);
            }
            // The part's leading page only took on the fonts' glyphs.
            pages.back().erase(pages.back().begin());
            total += pages.back().size();
            sources.push_back(std::move(source));
        }
        // For example, 10 pages over 3 parts need 4, 3 and 3 pages after the drops. Any other
        // total throws before anything is joined.
        if (total != std::size_t(pageCount)) {
            throw AppException(u"تعذّر جمع أجزاء ملف PDF: عدد الصفحات غير مطابق"_s);
        }

        QPDF joined;
        joined.emptyPDF();
        QPDF &first = *sources.front();
        // The document's own data: the information dictionary and the XMP metadata of part 0.
        QPDFObjectHandle info = first.getTrailer().getKey("/Info");
        // Only indirect objects are copied: copyForeignObject brings them over from part 0
        // together with everything they reach.
        if (info.isIndirect()) {
            joined.getTrailer().replaceKey("/Info", joined.copyForeignObject(info));
        }
        QPDFObjectHandle metadata = first.getRoot().getKey("/Metadata");
        if (metadata.isIndirect()) {
            joined.getRoot().replaceKey("/Metadata", joined.copyForeignObject(metadata));
        }
        QPDFPageDocumentHelper joinedPages(joined);
        // Pages go in round-robin order. For example, with k = 3, i = 7 takes index 2 of part 1,
        // which is document page 1 + 2·3 = 7. Pages from other QPDF objects are copied in by
        // addPage, and false appends each one at the end.
        for (std::size_t i = 0; i < std::size_t(pageCount); ++i) {
            joinedPages.addPage(pages[i % k][i / k], false);
        }
        shareEqualFonts(joinedPages);

        QPDFWriter writer(joined);
        writer.setOutputMemory();
        // The output is never marked as an older PDF version than part 0.
        writer.setMinimumPDFVersion(first.getPDFVersion());
        // The parts' streams are already compressed: copy them as they are.
        writer.setDecodeLevel(qpdf_dl_none);
        // Every object is written on its own rather than packed into object streams.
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
