// Operation receipts: the reference and time texts, the avatar's first character, and the sheet
// built offscreen: its picture is 1080 pixels wide and two quick presses share it once.

#include "account_tab_fixture.h"
#include "engines/export/export_providers.h"
#include "features/account/op_receipt.h"
#include "core/utils/tasks.h"
#include "support/screen_view.h"

#include <QColor>
#include <QImage>

using namespace tavix;
using namespace tavix::account;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The expectations trace the reference rule: 0 and 1,765,000,000,000 ms both give 00000,
// 1,765,000,012,345 gives 12345, and times 100,000 ms apart give the same text. The reference is
// the millisecond time modulo 100,000, padded to five digits.
TEST(OpReceipts, ReferenceTimeAndAvatar) {
    EXPECT_EQ(receiptReference(0), u"#OR-00000"_s);
    EXPECT_EQ(receiptReference(1'765'000'000'000), u"#OR-00000"_s); // a whole multiple of 100 s
    EXPECT_EQ(receiptReference(1'765'000'012'345), u"#OR-12345"_s);
    EXPECT_EQ(receiptReference(1'765'000'000'042), receiptReference(1'765'000'100'042)); // 100 s apart

    test::TestClock clock(QDateTime(QDate(2026, 3, 5), QTime(0, 5)));
    // Without an explicit reference, a receipt derives one from its own creation time.
    const OpReceipt made(clock, u"أحمد"_s, u"تعديل الحدود"_s, {{u"الوقت"_s, u"2 ساعة"_s}}, u"تمّ تعديل الحدود"_s);
    EXPECT_EQ(made.reference, receiptReference(made.at.toMSecsSinceEpoch()));
    // A reference passed in is kept exactly as given.
    const OpReceipt given(clock, {}, {}, {}, u"تم"_s, {}, u"REF-7"_s);
    EXPECT_EQ(given.reference, u"REF-7"_s);

    // A 12-hour clock with a zero-padded hour: 00:05 reads 12:05 with the morning mark, 12:30
    // reads 12:30 with the afternoon mark, and 13:07 reads 01:07.
    for (const auto &[time, text] : std::initializer_list<std::pair<QTime, QString>>{
             {QTime(0, 5), u"2026-03-05 · 12:05 ص"_s}, {QTime(12, 30), u"2026-03-05 · 12:30 م"_s},
             {QTime(13, 7), u"2026-03-05 · 01:07 م"_s}, {QTime(11, 59), u"2026-03-05 · 11:59 ص"_s}}) {
        EXPECT_EQ(receiptTimeText(QDateTime(QDate(2026, 3, 5), time)), text);
    }

    // An empty name gives a question mark. Otherwise the avatar is the first user-perceived
    // character: a combining accent stays with its letter, and a joined emoji sequence is kept
    // whole.
    EXPECT_EQ(receiptAvatar(QString()), u"؟"_s);
    EXPECT_EQ(receiptAvatar(u"سعيد"_s), u"س"_s);
    EXPECT_EQ(receiptAvatar(u"e\u0301tienne"_s), u"e\u0301"_s);
    const QString family = u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_s;
    EXPECT_EQ(receiptAvatar(family + u" عائلة"_s), family);
}

// Takes every shared file and answers that it was shared.
class CountingPlatform final : public exports::ExportPlatform {
public:
    QCoro::Task<std::optional<QString>> saveFile(QString, QString, QByteArray) override { co_return std::nullopt; }
    QCoro::Task<exports::ShareOutcome> sharePdf(QByteArray, QString, QString) override {
        co_return exports::ShareOutcome{};
    }
    // Records the first file of each share call together with its subject, so the test can count
    // presses that actually shared.
    QCoro::Task<exports::ShareOutcome> shareFiles(std::vector<exports::SharedFile> files, QString,
                                                  QString subject) override {
        shared.push_back({files.front(), subject});
        co_return exports::ShareOutcome{};
    }
    QCoro::Task<bool> printPdf(QString, exports::PrintFormat, std::function<QByteArray(QSizeF)>) override {
        co_return false;
    }
    std::optional<QString> downloadsDir() override { return std::nullopt; }
    std::optional<QString> documentsDir() override { return std::nullopt; }

    // One entry per shareFiles call, in call order.
    std::vector<std::pair<exports::SharedFile, QString>> shared;
};

class ReceiptSheet : public test::AccountTabTest {
protected:
    // Puts the counting platform in place of the export platform provider, so the sheet's share
    // goes through it.
    void beforeReads() override {
        container->overrideWithValue(exports::exportPlatformProvider,
                                     std::shared_ptr<exports::ExportPlatform>(platform));
    }
    // The fixture keeps its own pointer so the test can read shared after the sheet has used the
    // platform.
    std::shared_ptr<CountingPlatform> platform = std::make_shared<CountingPlatform>();
};

TEST_F(ReceiptSheet, ThePictureIs1080WideAndTwoQuickPressesShareOnce) {
    test::ScreenView screen(*container);
    QQuickItem *root = screen.load("qrc:/Tavix/Account/MessagesScreen.qml");
    screen.view->show();
    // The name user-42 should give the avatar "u", and a phone of three blanks should hide the
    // WhatsApp button.
    OpReceipt receipt(*clock, u"user-42"_s, u"تعديل الحدود"_s,
                      {{u"الزمن"_s, u"3 ساعات"_s}, {u"البيانات"_s, u"2 GB"_s}}, u"تمّ تعديل الحدود"_s, u"   "_s);
    bool closed = false;
    // spawn runs the coroutine in the background. closed turns true only when showOpReceipt
    // returns, which the end of the test ties to closing the drawer.
    spawn(
        [](QQuickItem *over, OpReceipt r, bool *done) -> QCoro::Task<> {
            co_await showOpReceipt(over, std::move(r));
            *done = true;
        }(root, receipt, &closed),
        u"receipt"_s);
    ReceiptSheetController *sheet = nullptr;
    // Open, and laid out: the same height twice in a row.
    qreal height = 0;
    // The card counts as laid out once it is 360 wide, taller than 100, and the same height on two
    // polls in a row.
    ASSERT_TRUE(test::waitUntil([&] {
        sheet = root->findChild<ReceiptSheetController *>();
        if (!sheet || !sheet->card() || sheet->card()->width() != 360) {
            return false;
        }
        const bool settled = sheet->card()->height() > 100 && sheet->card()->height() == height;
        height = sheet->card()->height();
        return settled;
    }));
    EXPECT_FALSE(sheet->whatsappShown()); // a phone of blanks
    EXPECT_EQ(sheet->avatar(), u"u"_s);
    EXPECT_EQ(sheet->lines().size(), 3);

    // The 360-wide card is captured at three times its size: 1080 pixels wide and its height times
    // three, rounded.
    const std::optional<QByteArray> png = test::waitFor(sheet->capture());
    ASSERT_TRUE(png);
    const QImage image = QImage::fromData(*png, "PNG");
    EXPECT_EQ(image.width(), 1080);
    EXPECT_EQ(image.height(), qRound(sheet->card()->height() * 3));
    // Rounded at all four corners: the header and footer bands stop short of them.
    const int right = image.width() - 1;
    const int bottom = image.height() - 1;
    const QColor header = image.pixelColor(image.width() / 2, 2);
    const QColor footer = image.pixelColor(image.width() / 2, bottom - 2);
    EXPECT_EQ(footer, QColor(u"#EEF5FF"_s));
    for (const QPoint corner : {QPoint(0, 0), QPoint(right, 0)}) {
        EXPECT_NE(image.pixelColor(corner), header) << corner.x() << "," << corner.y();
    }
    for (const QPoint corner : {QPoint(0, bottom), QPoint(right, bottom)}) {
        EXPECT_NE(image.pixelColor(corner), footer) << corner.x() << "," << corner.y();
    }

    // The second press arrives while the first is still busy and is ignored, so only one share
    // reaches the platform.
    sheet->share();
    sheet->share();
    EXPECT_TRUE(sheet->busy());
    ASSERT_TRUE(test::waitUntil([&] { return !sheet->busy(); }));
    ASSERT_EQ(platform->shared.size(), 1u);
    EXPECT_EQ(platform->shared.at(0).first.fileName, u"receipt.png"_s);
    EXPECT_EQ(platform->shared.at(0).first.mimeType, u"image/png"_s);
    EXPECT_EQ(platform->shared.at(0).second, u"تمّ تعديل الحدود"_s);

    // Calling the drawer's QML close method ends showOpReceipt, which then sets closed.
    QObject *drawer = root->findChild<QObject *>(u"receiptSheet"_s);
    ASSERT_NE(drawer, nullptr);
    QMetaObject::invokeMethod(drawer, "close");
    ASSERT_TRUE(test::waitUntil([&] { return closed; }));
}

} // namespace
