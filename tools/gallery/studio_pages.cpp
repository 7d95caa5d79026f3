/*
 * Builds one page, studio-widgets, which hands a widget gallery QML three card sheet designs as
 * JSON (plain, with QR card and gateway, and with crop marks) and 24 sample cards as maps.
 * sampleCard derives every number from the serial: serial 3 gives id MO-000003, username 48213921
 * and password 5503. The designs share one base of seven visible fields, a custom branch field and
 * a 3 by 8 layout.
 */
#include "engines/template/card_sheet_settings.h"
#include "features/print_studio/widgets/card_live_preview.h"
#include "gallery_pages.h"

using namespace Qt::StringLiterals;

namespace tavix::gallery {

namespace {

using templates::CardField;

cards::HotspotCard sampleCard(int serial) {
    cards::HotspotCard card;
    card.id = u"MO-%1"_s.arg(serial, 6, 10, QLatin1Char('0'));
    card.serial = serial;
    card.batchId = u"B-20261215-0001"_s;
    card.username = QString::number(48213900 + serial * 7);
    card.password = QString::number(5500 + serial);
    card.profile = u"يوم واحد"_s;
    card.dataQuota = u"2 GB"_s;
    card.timeLimit = u"3 ساعات"_s;
    card.price = 5;
    card.createdAt = QDateTime(QDate(2026, 12, 15), QTime(10, 30));
    card.updatedAt = card.createdAt;
    return card;
}

templates::CardSheetSettings sampleDesign() {
    templates::CardSheetSettings s;
    s.networkName = u"نت الحي"_s;
    s.supportPhone = u"0912 345 678"_s;
    s.currency = u"ج"_s;
    s.visibleFields = {CardField::networkName, CardField::password, CardField::timeLimit,
                       CardField::dataQuota,   CardField::profile,  CardField::price,
                       CardField::serial};
    s.customFields = {{u"branch"_s, u"الفرع"_s, u"الشمالي"_s, true}};
    s.layout.columns = 3;
    s.layout.rows = 8;
    return s;
}

} // namespace

std::vector<Page> studioPages() {
    const templates::CardSheetSettings design = sampleDesign();
    templates::CardSheetSettings withQr = design;
    withQr.qrCard = true;
    withQr.loginGateway = u"hotspot.lan"_s;
    templates::CardSheetSettings marks = design;
    marks.layout.cropMarks = true;
    QVariantList cards;
    // Cards for serials 1 to 24; the first one also goes in as the single card property.
    for (int i = 1; i <= 24; ++i) {
        cards.append(print_studio::CardPreviewModel::cardToMap(sampleCard(i)));
    }
    const QVariantMap properties{{u"settings"_s, design.toJsonString()},
                                 {u"settingsQr"_s, withQr.toJsonString()},
                                 {u"settingsMarks"_s, marks.toJsonString()},
                                 {u"card"_s, cards.front()},
                                 {u"cards"_s, cards}};
    return {{u"studio-widgets"_s,
             QUrl(u"qrc:/Tavix/Gallery/StudioWidgetsGallery.qml"_s),
             properties,
             4300,
             {},
             {},
             1400}};
}

} // namespace tavix::gallery
