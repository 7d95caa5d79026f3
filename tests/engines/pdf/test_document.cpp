#include "test_document.h"

#include <QDataStream>

#include <cstdlib>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tavix::test {

namespace {
[[noreturn]] void raise() { throw std::runtime_error("escaped from page build"); }
// Throwing out of a noexcept function makes C++ call std::terminate, so the exception never
// reaches any catch block.
void throwThroughNoexcept() noexcept { raise(); }
} // namespace

TestDocument::TestDocument(int pages, QSizeF format, int troublePage, Trouble trouble)
    : m_pages(pages)
    , m_format(format)
    , m_troublePage(troublePage)
    , m_trouble(trouble) {}

pdf::BlockPtr TestDocument::buildPage(const pdf::PdfBuildContext &context, int pageIndex) const {
    // The default trouble page of -1 never equals a page index, so a document built without
    // trouble pages always builds normally.
    if (pageIndex == m_troublePage) {
        switch (m_trouble) {
        case Trouble::none:
            break;
        case Trouble::throws:
            // The message shows the page counted from 1, so index 2 reports page 3.
            throw AppException(u"تعذّر بناء الصفحة %1"_s.arg(pageIndex + 1));
        case Trouble::crashes:
            std::abort();
        case Trouble::escapes:
            throwThroughNoexcept();
            break;
        case Trouble::exitsQuietly:
            // std::_Exit ends the process at once with status 0, without running destructors or
            // atexit handlers.
            std::_Exit(0);
        }
    }
    return pdf::column({pdf::text({{u"صفحة الاختبار %1"_s.arg(pageIndex + 1), context.boldFont, 14}}),
                        pdf::text({{u"Latin text 123"_s, context.regularFont, 10}})});
}

void TestDocument::writeJob(QDataStream &out) const {
    // Each int is written as qint32, and the trouble enum as its underlying number, so the reader
    // below can read fixed-width fields.
    out << qint32(m_pages) << m_format << qint32(m_troublePage) << qint32(m_trouble);
}

void TestDocument::registerKind() {
    pdf::registerDocumentKind(u"test-pages"_s, [](QDataStream &in) {
        qint32 pages = 0, troublePage = 0, trouble = 0;
        QSizeF format;
        in >> pages >> format >> troublePage >> trouble;
        return std::make_unique<TestDocument>(pages, format, troublePage, Trouble(trouble));
    });
}

} // namespace tavix::test
