// The studio's views rendered offscreen: the QR box decodes to the card's payload byte for byte,
// painters skip unchanged inputs, a page whose grid does not fit shows the geometry's message,
// the motif layer draws what the printed card draws, and the form controls report through their
// signals.

#include "app/theme/app_style.h"
#include "engines/template/card_motif.h"
#include "engines/template/card_sheet_settings.h"
#include "engines/template/card_widgets.h"
#include "features/print_studio/widgets/card_live_preview.h"
#include "features/print_studio/widgets/card_painters.h"
#include "support/test_paths.h"
#include "support/wait.h"

#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(tavix_feature_print_studio_widgetsPlugin)
Q_IMPORT_QML_PLUGIN(tavix_app_themePlugin)
Q_IMPORT_QML_PLUGIN(tavix_app_ui_kitPlugin)
Q_IMPORT_QML_PLUGIN(tavix_app_stylePlugin)

using namespace Qt::StringLiterals;
using namespace tavix;

namespace {

class StudioViewsTest : public ::testing::Test {
protected:
    QQuickItem *load(const QByteArray &body, QSize size = QSize(700, 500)) {
        theme::useAppStyle(QDir(test::binDir()).filePath(u"data"_s));
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(u"qrc:/"_s);
        view->resize(size);
        component = std::make_unique<QQmlComponent>(view->engine());
        component->setData("import QtQuick\nimport QtQuick.Controls\nimport Tavix.PrintStudio.Widgets\n"
                           "Item { LayoutMirroring.enabled: true; LayoutMirroring.childrenInherit: true; " +
                               body + " }",
                           QUrl());
        auto *root = qobject_cast<QQuickItem *>(component->create());
        EXPECT_NE(root, nullptr) << component->errorString().toStdString();
        if (!root) {
            return nullptr;
        }
        view->setContent(QUrl(), component.get(), root);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return root;
    }
    template <typename T = QQuickItem> T *find(const char *name) {
        return view->rootObject()->findChild<T *>(QString::fromLatin1(name));
    }

    std::unique_ptr<QQuickView> view;
    std::unique_ptr<QQmlComponent> component;
};

cards::HotspotCard card(const QString &username, const QString &password) {
    cards::HotspotCard c;
    c.id = u"MO-000001"_s;
    c.serial = 1;
    c.username = username;
    c.password = password;
    c.timeLimit = u"3 ساعات"_s;
    c.createdAt = QDateTime(QDate(2026, 12, 15), QTime(9, 0));
    return c;
}

// The QR box grabbed at eight times its size, with a quiet zone added, read back by zbarimg.
QByteArray decodeQrBox(QQuickItem *box, QQuickItem *code) {
    constexpr int factor = 8;
    auto *painted = qobject_cast<QQuickPaintedItem *>(code);
    painted->setTextureSize(QSize(int(code->width() * factor), int(code->height() * factor)));
    const QSharedPointer<QQuickItemGrabResult> grab =
        box->grabToImage(QSize(int(box->width() * factor), int(box->height() * factor)));
    bool ready = false;
    QObject::connect(grab.data(), &QQuickItemGrabResult::ready, [&ready] { ready = true; });
    if (!test::waitUntil([&] { return ready; })) {
        return "grab timed out";
    }
    QTemporaryDir dir;
    const QString raw = dir.filePath(u"qr.png"_s);
    const QString padded = dir.filePath(u"qr-padded.png"_s);
    grab->image().save(raw);
    QProcess::execute(u"convert"_s, {raw, u"-bordercolor"_s, u"white"_s, u"-border"_s, u"80"_s, padded});
    QProcess zbar;
    zbar.start(u"zbarimg"_s, {u"--raw"_s, u"-q"_s, u"-Sbinary"_s, padded});
    zbar.waitForFinished(30000);
    QByteArray out = zbar.readAllStandardOutput();
    if (out.endsWith('\n')) {
        out.chop(1);
    }
    return out;
}

TEST_F(StudioViewsTest, QrBoxDecodesToThePayload) {
    ASSERT_NE(load("CardLivePreview { objectName: \"card\"; width: 400; height: 260 }"), nullptr);
    QQuickItem *preview = find("card");
    struct Case {
        const char *name;
        QString gateway;
        cards::HotspotCard card;
        QString payload;
    } cases[] = {
        {"lines without gateway", QString(), card(u"48213907"_s, u"5521"_s),
         u"الشبكة: نت الحي\nالمستخدم: 48213907\nكلمة السر: 5521"_s},
        {"login link", u"hotspot.lan/"_s, card(u"علي 7&x"_s, QString()),
         u"http://hotspot.lan/login?username=%D8%B9%D9%84%D9%8A+7%26x&password=%D8%B9%D9%84%D9%8A+7%26x"_s},
    };
    for (const Case &c : cases) {
        templates::CardSheetSettings settings;
        settings.networkName = u"نت الحي"_s;
        settings.qrCard = true;
        settings.loginGateway = c.gateway;
        preview->setProperty("settings", settings.toJsonString());
        preview->setProperty("cardData", print_studio::CardPreviewModel::cardToMap(c.card));
        auto *model =
            QQmlProperty::read(preview, u"previewModel"_s).value<print_studio::CardPreviewModel *>();
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->qrPayload().toStdString(), c.payload.toStdString()) << c.name;
        QQuickItem *box = find("qrBox");
        ASSERT_TRUE(box && box->isVisible()) << c.name;
        EXPECT_EQ(decodeQrBox(box, find("qrCode")), c.payload.toUtf8()) << c.name;
    }
}

TEST_F(StudioViewsTest, PaintersRepaintOnlyOnChange) {
    ASSERT_NE(load("QrCodeItem { objectName: \"qr\"; width: 80; height: 80; payload: \"a\" }"), nullptr);
    auto *qr = find<print_studio::QrCodeItem>("qr");
    ASSERT_TRUE(test::waitUntil([&] { return qr->paints() >= 1; }));
    const int before = qr->paints();
    qr->setPayload(u"a"_s);
    view->update();
    QTest::qWait(100);
    EXPECT_EQ(qr->paints(), before);
    qr->setPayload(u"b"_s);
    EXPECT_TRUE(test::waitUntil([&] { return qr->paints() == before + 1; }));
}

TEST_F(StudioViewsTest, PageWhoseGridDoesNotFitShowsTheGeometryMessage) {
    templates::CardSheetSettings settings;
    settings.layout.columns = 12;
    settings.layout.marginPt = layout::PageLayoutSpec::kMaxMarginPt;
    settings.layout.gapPt = layout::PageLayoutSpec::kMaxGapPt;
    ASSERT_NE(load("PagePreview { objectName: \"page\"; width: 300 }"), nullptr);
    QQuickItem *page = find("page");
    page->setProperty("settings", settings.toJsonString());
    QQuickItem *error = find("pageError");
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->property("title").toString(), u"المصفوفة 12×17 لا تتسع في A4 بهذه الهوامش"_s);
    EXPECT_FALSE(find("pageSheet")->isVisible());
}

TEST_F(StudioViewsTest, FormControlsReportThroughTheirSignals) {
    ASSERT_NE(load("Column { width: 400\n"
                   "  IntStepper { objectName: \"stepper\"; width: 300; label: \"الطول\"; value: 4; min: 4; "
                   "max: 5 }\n"
                   "  LabeledSlider { objectName: \"slider\"; width: 300; label: \"الحجم\"; value: 7; min: "
                   "0; max: 2;"
                   "    format: function(v) { return v.toFixed(1) } }\n"
                   "  ColorPickerRow { objectName: \"colour\"; width: 300; label: \"التمييز\"; value: "
                   "0xFF0D47A1 } }"),
              nullptr);
    QQuickItem *stepper = find("stepper");
    EXPECT_FALSE(stepper->property("canDecrement").toBool());
    EXPECT_TRUE(stepper->property("canIncrement").toBool());
    QSignalSpy stepped(stepper, SIGNAL(changed(int)));
    QMetaObject::invokeMethod(find("plusButton"), "clicked");
    ASSERT_EQ(stepped.size(), 1);
    EXPECT_EQ(stepped.at(0).at(0).toInt(), 5);

    // The slider stands at its end; the header shows the value given.
    EXPECT_EQ(find("slider")->findChild<QObject *>(u"slider"_s)->property("value").toDouble(), 2);
    EXPECT_EQ(find("sliderValue")->property("text").toString(), u"7.0"_s);

    QQuickItem *colour = find("colour");
    QSignalSpy picked(colour, SIGNAL(changed(double)));
    QObject *dialog = QQmlProperty::read(colour, u"hexDialog"_s).value<QObject *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->property("title").toString(), u"لون التمييز (RRGGBB)"_s);
    QMetaObject::invokeMethod(dialog, "open");
    QObject *field = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        field = view->rootObject()->window()->contentItem()->findChild<QObject *>(u"hexField"_s);
        return field && field->property("text").toString() == u"0D47A1"_s;
    }));
    for (const auto &[text, expected] :
         {std::pair{u"#1b5e20"_s, double(0xFF1B5E20u)}, std::pair{u"red"_s, 0.0}}) {
        QMetaObject::invokeMethod(dialog, "open");
        field->setProperty("text", text);
        QMetaObject::invokeMethod(dialog, "apply");
        if (expected != 0) {
            ASSERT_EQ(picked.size(), 1);
            EXPECT_EQ(picked.at(0).at(0).toDouble(), expected);
        } else {
            EXPECT_EQ(picked.size(), 1) << "an unreadable entry changes nothing";
        }
    }
}

} // namespace

// The preview's motif layer is the printed card's: for every motif the grabbed item holds the ink
// the card painter puts on an image of the same size, and "none" draws nothing.
TEST_F(StudioViewsTest, MotifLayerDrawsWhatThePrintedCardDraws) {
    ASSERT_NE(load("Rectangle { width: 320; height: 160; color: \"white\"; "
                   "CardMotifItem { objectName: \"motif\"; anchors.fill: parent; color: \"black\"; radius: 8 } }"),
              nullptr);
    auto *item = find("motif");
    ASSERT_NE(item, nullptr);
    const auto inkOf = [](const QImage &image) {
        int ink = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                ink += qGray(image.pixel(x, y)) < 250 ? 1 : 0;
            }
        }
        return ink;
    };
    for (int motif = 0; motif <= int(templates::CardMotif::corner); ++motif) {
        item->setProperty("motif", motif);
        const QSharedPointer<QQuickItemGrabResult> grab = item->parentItem()->grabToImage();
        bool ready = false;
        QObject::connect(grab.data(), &QQuickItemGrabResult::ready, [&ready] { ready = true; });
        ASSERT_TRUE(test::waitUntil([&] { return ready; })) << motif;
        const QImage shown = grab->image();

        QImage printed(shown.size(), QImage::Format_ARGB32);
        printed.fill(Qt::white);
        QPainter painter(&printed);
        painter.setRenderHint(QPainter::Antialiasing);
        templates::CardWidgets::paintMotif(painter, QSizeF(printed.size()), templates::CardMotif(motif), 0xFF000000);
        painter.end();

        const int want = inkOf(printed);
        if (motif == 0) {
            EXPECT_EQ(inkOf(shown), 0);
            continue;
        }
        EXPECT_GT(want, 100) << motif;
        EXPECT_NEAR(inkOf(shown), want, want * 0.05 + 20) << "motif " << motif;
    }
}
