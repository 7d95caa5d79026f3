/*
 * Writes and reads a CardSheetSettings as binary data over a QDataStream, with its members in one
 * fixed order. The reader must take the members in exactly the order the writer puts them, so a
 * member added to one operator has to go in at the same place in the other. Lists travel as a
 * 32-bit count followed by their items. Enum values travel as 32-bit integers and are clamped into
 * the enum's range on the way in.
 */
#include "engines/template/card_sheet_stream.h"

#include <QDataStream>

namespace tavix::templates {

namespace {

void write(QDataStream &out, const layout::PageLayoutSpec &l) {
    out << qint32(l.paper) << qint32(l.orientation) << qint32(l.columns) << qint32(l.rows) << l.marginPt << l.gapPt
        << l.safeAreaPt << l.cropMarks << l.showPageNumbers << l.footerPt;
}

void read(QDataStream &in, layout::PageLayoutSpec &l) {
    qint32 paper = 0, orientation = 0, columns = 0, rows = 0;
    in >> paper >> orientation >> columns >> rows >> l.marginPt >> l.gapPt >> l.safeAreaPt >> l.cropMarks >>
        l.showPageNumbers >> l.footerPt;
    // Paper values outside the enum become the nearest end of its range; any orientation other
    // than 1 reads as portrait.
    l.paper = layout::PaperSize(std::clamp(paper, 0, int(layout::PaperSize::legal)));
    l.orientation = orientation == 1 ? layout::PageOrientation::landscape : layout::PageOrientation::portrait;
    l.columns = columns;
    l.rows = rows;
}

void write(QDataStream &out, const CardStyle &s) {
    out << s.textColor << s.accentColor << s.secondaryTextColor << s.backgroundColor << s.borderColor << s.borderWidth
        << s.cornerRadius << s.fontScale << s.backgroundOpacity << s.paddingPt << s.showBorder;
}

void read(QDataStream &in, CardStyle &s) {
    in >> s.textColor >> s.accentColor >> s.secondaryTextColor >> s.backgroundColor >> s.borderColor >>
        s.borderWidth >> s.cornerRadius >> s.fontScale >> s.backgroundOpacity >> s.paddingPt >> s.showBorder;
}

// Clamps a streamed number into [0, last]: 99 becomes last and -3 becomes 0.
template <typename E> E enumIn(qint32 value, E last) { return E(std::clamp(value, 0, int(last))); }

} // namespace

QDataStream &operator<<(QDataStream &out, const CardSheetSettings &s) {
    out << s.templateId;
    write(out, s.layout);
    out << quint32(s.visibleFields.size());
    for (CardField f : s.visibleFields) {
        out << qint32(f);
    }
    out << quint32(s.customFields.size());
    for (const CustomField &f : s.customFields) {
        out << f.key << f.label << f.value << f.visible;
    }
    write(out, s.style);
    out << s.networkName << s.supportPhone << s.currency << s.hasBackgroundImage << s.hasLogoImage
        << s.backgroundImagePath << s.logoImagePath << s.labelsLanguage << s.showTimeMode;
    out << quint32(s.elements.size());
    for (const auto &[element, t] : s.elements) {
        out << qint32(element) << t.dxMm << t.dyMm << t.fontScale;
    }
    out << s.qrCard << s.loginGateway << s.cardThemeId;
    return out;
}

QDataStream &operator>>(QDataStream &in, CardSheetSettings &s) {
    // Starting from a fresh design means nothing of the previous contents survives into the lists
    // appended below.
    s = CardSheetSettings();
    in >> s.templateId;
    read(in, s.layout);
    quint32 count = 0;
    in >> count;
    s.visibleFields.clear();
    // The loop stops as soon as a read fails, so a damaged count does not keep it running over a
    // dead stream.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        qint32 f = 0;
        in >> f;
        // Values above createdAt become createdAt.
        s.visibleFields.push_back(enumIn(f, CardField::createdAt));
    }
    in >> count;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        CustomField f;
        in >> f.key >> f.label >> f.value >> f.visible;
        s.customFields.push_back(std::move(f));
    }
    read(in, s.style);
    in >> s.networkName >> s.supportPhone >> s.currency >> s.hasBackgroundImage >> s.hasLogoImage >>
        s.backgroundImagePath >> s.logoImagePath >> s.labelsLanguage >> s.showTimeMode;
    in >> count;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        qint32 element = 0;
        CardElementTweak t;
        in >> element >> t.dxMm >> t.dyMm >> t.fontScale;
        // Adjustments are appended as read, identity ones included, without going through
        // setTweak.
        s.elements.emplace_back(enumIn(element, CardElement::cardId), t);
    }
    in >> s.qrCard >> s.loginGateway >> s.cardThemeId;
    return in;
}

} // namespace tavix::templates
