#include "card_sheet_fixture.h"
#include "engines/pdf/pdf_document.h"
#include "engines/support/engine_test_support.h"
#include "engines/template/card_body.h"
#include "engines/template/card_colors.h"
#include "engines/template/card_widgets.h"
#include "engines/template/qr_code.h"
#include "engines/template/templates/template_registry.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tavix::templates;

namespace {

TEST(QrPayload, PointsAtTheLoginGatewayWithTheCardsCredentials) {
    const struct {
        QString gateway, password, username, payload;
    } cases[] = {
        {u"192.168.88.1/"_s, u"p1"_s, u"u1"_s, u"http://192.168.88.1/login?username=u1&password=p1"_s},
        {u"  https://hs.example.net///  "_s, u"p1"_s, u"u1"_s, u"https://hs.example.net/login?username=u1&password=p1"_s},
        {u"10.5.50.1"_s, QString(), u"a b&c"_s, u"http://10.5.50.1/login?username=a+b%26c&password=a+b%26c"_s},
        {u"10.5.50.1"_s, u"-_.!~*'()/?é"_s, u"u"_s, u"http://10.5.50.1/login?username=u&password=-_.!~*'()%2F%3F%C3%A9"_s},
        // A scheme written in capitals is a scheme: no second one is put in front.
        {u"HTTP://10.5.50.1"_s, u"p"_s, u"u"_s, u"http://10.5.50.1/login?username=u&password=p"_s},
        {u"Https://login.net/"_s, u"p"_s, u"u"_s, u"https://login.net/login?username=u&password=p"_s},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CardWidgets::qrPayload(true, c.gateway, u"شبكة"_s, c.password, c.username).toStdString(),
                  c.payload.toStdString());
    }
}

TEST(QrPayload, WithoutAGatewayListsNetworkUserAndPassword) {
    const struct {
        bool arabic;
        QString network, password, username, payload;
    } cases[] = {
        {true, u" شبكة النور "_s, u"p1"_s, u"u1"_s, u"الشبكة: شبكة النور\nالمستخدم: u1\nكلمة السر: p1"_s},
        {false, u"Net"_s, u"u1"_s, u"u1"_s, u"Network: Net\nUser: u1"_s},
        {true, u"  "_s, QString(), u"u1"_s, u"المستخدم: u1"_s},
        {false, QString(), u"p"_s, u"u"_s, u"User: u\nPass: p"_s},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CardWidgets::qrPayload(c.arabic, u"  "_s, c.network, c.password, c.username), c.payload);
    }
}

TEST(CardColors, MixTowardWhiteOrBlackAndPickTheGradientEnd) {
    EXPECT_EQ(lightenArgb(0xFF3949AB, 0.86), 0xFFE3E6F3u);
    EXPECT_EQ(lightenArgb(0xFF00838F, 0.84), 0xFFD6EBEDu);
    EXPECT_EQ(darkenArgb(0xFFFFFFFF), 0xFFD1D1D1u);
    EXPECT_EQ(mixArgb(0x00102030, 0xFFFFFFFF, 1.5), 0xFFFFFFFFu);
    EXPECT_EQ(mixArgb(0x00102030, 0xFFFFFFFF, std::nan("")), 0xFF102030u);
    const struct {
        std::optional<Argb> to;
        Argb background;
        std::optional<Argb> expected;
    } cases[] = {{0xFF7E57C2, 0xFF311B92, 0xFF7E57C2},
                 {0xFF7E57C2, 0xFFFFFFFF, 0xFFD1D1D1},
                 {0xFF7E57C2, 0xFF000000, 0xFF474747},
                 {std::nullopt, 0xFF000000, std::nullopt}};
    for (const auto &c : cases) {
        EXPECT_EQ(resolvedGradientTo(c.to, c.background, 0xFF311B92), c.expected);
    }
}

TEST(CardBody, ShrinksOnlyWhenTheContentOverflowsByMoreThanAHundredthPoint) {
    const struct {
        double natural, available, factor;
    } cases[] = {{40, 40, 1}, {40.01, 40, 1}, {40.02, 40, 40.02 / 40}, {80, 40, 2},
                 {80, 0, 1}, {80, tavix::pdf::kUnbounded, 1}};
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(overflowFactor(c.natural, c.available), c.factor) << c.natural << " in " << c.available;
    }
}

TEST(CardBody, AnOverflowingBodyIsScaledDownWholeAndCentred) {
    QRectF painted;
    auto probe = [&painted](double w, double h) {
        return tavix::pdf::sized(w, h, tavix::pdf::canvas([&painted](QPainter &p, QSizeF s) {
            painted = painted.united(p.transform().mapRect(QRectF(QPointF(0, 0), s)));
        }));
    };
    tavix::pdf::BlockPtr body = cardBody({probe(50, 30), probe(50, 30)});
    EXPECT_EQ(body->layout(QSizeF(100, 40)), QSizeF(100, 40));
    QImage image(200, 200, QImage::Format_ARGB32);
    QPainter painter(&image);
    body->paint(painter);
    // 60 pt of content in 40: everything at two thirds, centred.
    EXPECT_NEAR(painted.height(), 40, 1e-9);
    EXPECT_NEAR(painted.width(), 50 * 2.0 / 3, 1e-9);
    EXPECT_NEAR(painted.center().x(), 50, 1e-9);
}

TEST(CardWidgets, BuildOnlyTheBlocksACardHasValuesFor) {
    const tavix::pdf::PdfBuildContext pdf = tavix::pdf::makeBuildContext(tavix::test::packagedAssets());
    CardValues values = tavix::test::sampleCard(3);
    const CardSheetSettings full = tavix::test::sampleSettings();
    const CardSheetSettings bare = CardSheetSettings().copyWith({.visibleFields = CardFieldSet{}});
    const CardRenderContext fullCard(values, full, full.style, 92, 44, pdf, 2);
    const CardRenderContext bareCard(values, bare, bare.style, 92, 44, pdf, 2);

    EXPECT_EQ(CardWidgets::header(bareCard), nullptr);
    ASSERT_NE(CardWidgets::header(fullCard), nullptr);
    // header, user name, password, time and data, serial footer
    EXPECT_EQ(CardWidgets::standardBody(fullCard, CardWidgets::header(fullCard)).size(), 5u);
    EXPECT_EQ(CardWidgets::standardBody(bareCard, nullptr).size(), 1u);
    EXPECT_EQ(CardWidgets::footerLine(bareCard), nullptr);
    EXPECT_EQ(CardWidgets::metaLine(fullCard, std::nullopt), nullptr);
    // An element without an offset keeps its block; a moved one is drawn elsewhere.
    const tavix::pdf::BlockPtr footer = CardWidgets::footerLine(fullCard);
    EXPECT_EQ(CardWidgets::offset(fullCard, CardElement::cardId, footer), footer);
    const CardSheetSettings moved = full.withTweak(CardElement::cardId, {0, 5, 1});
    const CardRenderContext movedCard(values, moved, moved.style, 92, 44, pdf, 2);
    EXPECT_EQ(movedCard.offsetFor(CardElement::cardId), (CardOffset{0, 5 * 72 / 25.4, false}));
    EXPECT_NE(CardWidgets::offset(movedCard, CardElement::cardId, footer), footer);
}

// Where the QR overlay of a card of that size paints, in points.
QRectF qrBox(const tavix::pdf::PdfBuildContext &pdf, double w, double h) {
    const CardValues values = tavix::test::sampleCard(1);
    const CardSheetSettings settings = tavix::test::sampleSettings();
    const CardRenderContext card(values, settings, settings.style, w, h, pdf, 2);
    tavix::pdf::BlockPtr overlay = CardWidgets::qrOverlay(card);
    overlay->layout(QSizeF(w, h));
    constexpr int scale = 4;
    QImage image(int(w) * scale, int(h) * scale, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(scale, scale);
    overlay->paint(painter);
    painter.end();
    QRect used;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) {
                used |= QRect(x, y, 1, 1);
            }
        }
    }
    return QRectF(used.x() / double(scale), used.y() / double(scale), used.width() / double(scale),
                  used.height() / double(scale));
}

TEST(CardWidgets, QrBoxSitsInTheBottomRightCornerSizedByTheShorterSide) {
    const tavix::pdf::PdfBuildContext pdf = tavix::pdf::makeBuildContext(tavix::test::packagedAssets());
    // Side: a quarter (0.26) of the shorter side within 22..64; 2 + 2 + 1 from the right and bottom.
    const struct {
        double w, h, side;
    } cases[] = {{100, 40, 22}, {300, 300, 64}, {200, 150, 39}};
    for (const auto &c : cases) {
        const QRectF box = qrBox(pdf, c.w, c.h);
        EXPECT_NEAR(box.width(), c.side, 0.5) << c.w << "x" << c.h;
        EXPECT_NEAR(box.height(), c.side, 0.5) << c.w << "x" << c.h;
        EXPECT_NEAR(box.right(), c.w - 5, 0.5) << c.w << "x" << c.h;
        EXPECT_NEAR(box.bottom(), c.h - 5, 0.5) << c.w << "x" << c.h;
        // The place tests and the card body reckon with is where it is painted.
        const QRectF placed = CardWidgets::qrBox(QSizeF(c.w, c.h), tavix::test::sampleSettings().style, 2);
        EXPECT_NEAR((placed.topLeft() - box.topLeft()).manhattanLength(), 0, 0.5) << c.w << "x" << c.h;
        EXPECT_NEAR(placed.width(), box.width(), 0.5) << c.w << "x" << c.h;
    }
}

TEST(CardWidgets, TableRowsAreSeparatedByRulesAcrossTheWholeBody) {
    const tavix::pdf::PdfBuildContext pdf = tavix::pdf::makeBuildContext(tavix::test::packagedAssets());
    const CardValues values = tavix::test::sampleCard(3);
    const CardSheetSettings settings = tavix::test::sampleSettings();
    const CardRenderContext card(values, settings, settings.style, 140, 70, pdf, 2);
    // user, password, time, data: three rules between four rows
    ASSERT_EQ(card.rows().size(), 4u);
    tavix::pdf::BlockPtr table = CardWidgets::tableBody(card);
    table->layout(QSizeF(100, 60));
    constexpr int scale = 4;
    QImage image(100 * scale, 60 * scale, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    table->paint(painter);
    painter.end();
    int rules = 0;
    bool inRule = false;
    for (int y = 0; y < image.height(); ++y) {
        int ink = 0;
        for (int x = 0; x < image.width(); ++x) {
            ink += qGray(image.pixel(x, y)) < 235 ? 1 : 0;
        }
        const bool full = ink > image.width() * 9 / 10;
        rules += (full && !inRule) ? 1 : 0;
        inRule = full;
    }
    EXPECT_EQ(rules, 3);
}

TEST(QrCode, EncodesAtLevelMAndGivesUpOnTextsNoCodeHolds) {
    EXPECT_EQ(encodeQr(u"http://10.5.50.1/login?username=u&password=p"_s).size, 33);
    EXPECT_EQ(encodeQr(QString(3000, u'x')).size, 0);
}

TEST(QrCode, RectanglesCoverExactlyTheDarkModulesOnce) {
    for (const QString &text : {u"http://10.5.50.1/login?username=83921073&password=k7Qm2x"_s, u"x"_s,
                                QString(400, u'7')}) {
        const QrMatrix matrix = encodeQr(text);
        ASSERT_GT(matrix.size, 0);
        std::vector<int> covered(matrix.dark.size(), 0);
        std::size_t runs = 0;
        for (const QRect &r : moduleRects(matrix)) {
            for (int y = r.top(); y <= r.bottom(); ++y) {
                for (int x = r.left(); x <= r.right(); ++x) {
                    ++covered[std::size_t(y * matrix.size + x)];
                }
                ++runs;
            }
        }
        std::size_t rowRuns = 0;
        for (std::size_t i = 0; i < matrix.dark.size(); ++i) {
            EXPECT_EQ(covered[i], matrix.dark[i] ? 1 : 0) << i;
            const bool startsRun = matrix.dark[i] && (i % std::size_t(matrix.size) == 0 || !matrix.dark[i - 1]);
            rowRuns += startsRun ? 1 : 0;
        }
        // Each rectangle's rows are whole runs of their row.
        EXPECT_EQ(runs, rowRuns);
    }
}

TEST(TemplateRegistry, FallsBackToClassicForUnknownIds) {
    for (const QString &id : {u"classic"_s, u"unknown"_s, QString(), u"Classic"_s}) {
        EXPECT_EQ(TemplateRegistry::byId(id).id(), u"classic"_s) << id.toStdString();
    }
    const CardTemplate &classic = TemplateRegistry::byId(u"classic"_s);
    EXPECT_EQ(classic.name(), u"كلاسيكي"_s);
    EXPECT_EQ(classic.defaultStyle(), CardStyle());
    EXPECT_FALSE(classic.visual().bigUsername);
    EXPECT_EQ(TemplateRegistry::all().front(), &classic);
    EXPECT_EQ(TemplateRegistry::byFamily(CardTemplateFamily::basic).front(), &classic);
}

} // namespace
