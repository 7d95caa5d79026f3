/*
 * Builds operation receipts and shows them in a QML sheet that can be shared as an image or sent
 * to a WhatsApp chat. OpReceipt stamps its time from the given AppClock and derives a reference
 * from that time unless one is supplied. fromMap accepts the shape that receiptMap writes.
 * ReceiptSheetController turns the receipt into display properties, grabs the bound card item at
 * triple size as a PNG for sharing, and guards sharing with busy. showOpReceipt creates the sheet
 * component over an item, hands it the receipt, and completes when the sheet is closed or
 * destroyed.
 */
#include "features/account/op_receipt.h"

#include "core/state/view_container.h"
#include "core/utils/shared_task.h"
#include "core/utils/tasks.h"
#include "engines/export/export_providers.h"
#include "features/account/account_links.h"

#include <QBuffer>
#include <QCoroSignal>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

namespace tavix::account {

OpReceipt::OpReceipt(const AppClock &clock, QString subject_, QString operation_,
                     QList<QPair<QString, QString>> lines_, QString title_, QString phone_,
                     std::optional<QString> reference_)
    : title(std::move(title_))
    , subject(std::move(subject_))
    , operation(std::move(operation_))
    , lines(std::move(lines_))
    , at(clock.now())
    , phone(std::move(phone_)) {
    // at is always the clock's current time, so a reference derived here reflects the moment of
    // construction.
    reference = reference_ ? *reference_ : receiptReference(at.toMSecsSinceEpoch());
}

OpReceipt OpReceipt::fromMap(const AppClock &clock, const QVariantMap &map) {
    QList<QPair<QString, QString>> lines;
    for (const QVariant &line : map.value(u"lines"_s).toList()) {
        // Lines arrive either as label/value maps or as two-element lists, the form receiptMap
        // writes; missing entries become empty strings.
        if (line.typeId() == QMetaType::QVariantMap) {
            const QVariantMap pair = line.toMap();
            lines.append({pair.value(u"label"_s).toString(), pair.value(u"value"_s).toString()});
        } else {
            const QVariantList pair = line.toList();
            lines.append({pair.value(0).toString(), pair.value(1).toString()});
        }
    }
    std::optional<QString> reference;
    // Only a present key counts, so a receipt that goes through receiptMap and back keeps its
    // reference instead of getting a new one; its time is restamped.
    if (map.contains(u"reference"_s)) {
        reference = map.value(u"reference"_s).toString();
    }
    return OpReceipt(clock, map.value(u"subject"_s).toString(), map.value(u"operation"_s).toString(), lines,
                     map.value(u"title"_s).toString(), map.value(u"phone"_s).toString(), reference);
}

QString receiptReference(qint64 msecsSinceEpoch) {
    // Keeps the last five digits of the milliseconds, and the double modulo keeps a negative input
    // within 0 to 99999. Example: 1700000012345 gives "#OR-12345", and 1700000000042 gives
    // "#OR-00042".
    const qint64 rest = ((msecsSinceEpoch % 100000) + 100000) % 100000;
    return u"#OR-"_s + QString::number(rest).rightJustified(5, u'0');
}

QString receiptTimeText(const QDateTime &at) {
    const QString date = QString::number(at.date().year()) + u'-' + QString::number(at.date().month()).rightJustified(2, u'0') +
                         u'-' + QString::number(at.date().day()).rightJustified(2, u'0');
    const int hour = at.time().hour();
    // A 12-hour clock: hour 0 shows 12, 12 shows 12 with the afternoon suffix, and 13 shows 01.
    const int twelve = hour % 12 == 0 ? 12 : hour % 12;
    return date + u" · "_s + QString::number(twelve).rightJustified(2, u'0') + u':' +
           QString::number(at.time().minute()).rightJustified(2, u'0') + u' ' + (hour >= 12 ? u"م"_s : u"ص"_s);
}

QString receiptAvatar(const QString &subject) {
    if (subject.isEmpty()) {
        return u"؟"_s;
    }
    // Takes the first grapheme cluster, so a letter with combining marks, or a character made of
    // several code units, stays whole.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, subject);
    const qsizetype end = finder.toNextBoundary();
    // Falls back to one code unit when no boundary is found.
    return subject.left(end > 0 ? end : 1);
}

ReceiptSheetController::ReceiptSheetController(QObject *parent)
    : QObject(parent)
    , m_container(state::viewContainer()) {}

ReceiptSheetController::ReceiptSheetController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_container(&container) {}

ReceiptSheetController::~ReceiptSheetController() { *m_alive = false; }

void ReceiptSheetController::setReceipt(const QVariantMap &map) {
    // The clock stamps the receipt's time; without a container the system clock is used.
    const std::shared_ptr<AppClock> clock = m_container ? m_container->read(appClockProvider) : AppClock::system();
    setReceipt(OpReceipt::fromMap(*clock, map));
}

void ReceiptSheetController::setReceipt(OpReceipt receipt) {
    m_receipt = std::move(receipt);
    Q_EMIT changed();
}

QVariantMap ReceiptSheetController::receiptMap() const {
    if (!m_receipt) {
        return {};
    }
    QVariantList lines;
    for (const auto &line : m_receipt->lines) {
        // Each line is written as a two-element list, which fromMap reads back.
        lines.append(QVariantList{line.first, line.second});
    }
    // The time is left out; fromMap restamps it from the clock.
    return {{u"title"_s, m_receipt->title},         {u"subject"_s, m_receipt->subject},
            {u"operation"_s, m_receipt->operation}, {u"lines"_s, lines},
            {u"phone"_s, m_receipt->phone},         {u"reference"_s, m_receipt->reference}};
}

void ReceiptSheetController::setCard(QQuickItem *card) {
    if (m_card != card) {
        m_card = card;
        Q_EMIT cardChanged();
    }
}

QString ReceiptSheetController::title() const { return m_receipt ? m_receipt->title : QString(); }
QString ReceiptSheetController::avatar() const { return receiptAvatar(m_receipt ? m_receipt->subject : QString()); }
QString ReceiptSheetController::subject() const {
    return m_receipt && !m_receipt->subject.isEmpty() ? m_receipt->subject : u"—"_s;
}
QString ReceiptSheetController::operation() const { return m_receipt ? m_receipt->operation : QString(); }
QString ReceiptSheetController::reference() const { return m_receipt ? m_receipt->reference : QString(); }

QVariantList ReceiptSheetController::lines() const {
    QVariantList rows;
    if (!m_receipt) {
        return rows;
    }
    for (const auto &line : m_receipt->lines) {
        rows.append(QVariantMap{{u"label"_s, line.first}, {u"value"_s, line.second}});
    }
    // The date row is always appended last, after the receipt's own lines.
    rows.append(QVariantMap{{u"label"_s, u"التاريخ والوقت"_s}, {u"value"_s, receiptTimeText(m_receipt->at)}});
    return rows;
}

QString ReceiptSheetController::footerContact() const { return receiptWebsite() + u" · "_s + receiptPhone(); }

// A phone number made only of whitespace counts as none.
bool ReceiptSheetController::whatsappShown() const { return m_receipt && !m_receipt->phone.trimmed().isEmpty(); }

void ReceiptSheetController::setBusy(bool busy) {
    if (m_busy != busy) {
        m_busy = busy;
        Q_EMIT busyChanged();
    }
}

QCoro::Task<std::optional<QByteArray>> ReceiptSheetController::capture() {
    QPointer<QQuickItem> card = m_card;
    // A card that is not in a window, or has no size, cannot be grabbed.
    if (!card || !card->window() || card->width() <= 0 || card->height() <= 0) {
        co_return std::nullopt;
    }
    // The size is taken after the next frame, once the card's layouts have settled.
    card->ensurePolished();
    if (QQuickWindow *window = card->window(); window && window->isExposed()) {
        window->update();
        // The wait for a frame is bounded by 250 ms, so a window that does not render cannot hold
        // the share indefinitely.
        co_await qCoro(window, &QQuickWindow::frameSwapped, std::chrono::milliseconds(250));
    }
    // The card may have been destroyed during the wait; the QPointer turns that into no image.
    if (!card) {
        co_return std::nullopt;
    }
    // Grabbed at three times the item's size; for example, a 320×480 card yields a 960×1440 image.
    const QSize size(qRound(card->width() * 3), qRound(card->height() * 3));
    QSharedPointer<QQuickItemGrabResult> grab = card->grabToImage(size);
    if (!grab) {
        co_return std::nullopt;
    }
    co_await qCoro(grab.data(), &QQuickItemGrabResult::ready);
    const QImage image = grab->image();
    if (image.isNull()) {
        co_return std::nullopt;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Encoded in memory; no file is written here.
    image.save(&buffer, "PNG");
    co_return png;
}

void ReceiptSheetController::share() {
    // A second press while a share is running is ignored.
    if (m_busy) {
        return;
    }
    setBusy(true);
    spawn(runShare(), u"share receipt"_s);
}

QCoro::Task<> ReceiptSheetController::runShare() {
    // Callers other than share() go through the same one-at-a-time rule.
    setBusy(true);
    // The alive flag decides whether busy can be cleared after the awaits, since the controller
    // may be destroyed meanwhile.
    const std::shared_ptr<bool> alive = m_alive;
    QPointer<state::ProviderContainer> container = m_container;
    // The receipt's title becomes the subject of the share.
    const QString subject = title();
    try {
        const std::optional<QByteArray> png = co_await capture();
        // With no image or no container, the share does nothing and simply clears busy.
        if (png && container) {
            std::shared_ptr<exports::ExportEngine> engine = container->read(exports::exportEngineProvider);
            co_await engine->shareBytes(*png, u"receipt.png"_s, u"image/png"_s, subject);
        }
    } catch (...) {
        if (*alive) {
            setBusy(false);
        }
        // The failure is passed on after busy is cleared.
        throw;
    }
    if (*alive) {
        setBusy(false);
    }
}

void ReceiptSheetController::whatsapp() {
    if (!m_receipt || !m_container) {
        return;
    }
    const QString url = whatsappChatUrl(m_receipt->phone);
    // Nothing opens when the chat URL comes back empty.
    if (!url.isEmpty()) {
        m_container->read(urlOpenerProvider)(QUrl(url));
    }
}

QCoro::Task<> showOpReceipt(QQuickItem *over, OpReceipt receipt) {
    // Without an item or an engine no sheet can be created, and the task ends at once.
    QQmlEngine *engine = over ? qmlEngine(over) : nullptr;
    if (!engine) {
        co_return;
    }
    QQmlComponent component(engine, QUrl(u"qrc:/Tavix/Account/ReceiptSheet.qml"_s));
    QObject *sheet = component.create(qmlContext(over));
    if (!sheet) {
        qWarning().noquote() << component.errorString();
        co_return;
    }
    // The QObject parent ties the sheet's lifetime to the item; the QML parent property is set to
    // the same item.
    sheet->setParent(over);
    sheet->setProperty("parent", QVariant::fromValue(over));
    auto *controller = sheet->property("controller").value<ReceiptSheetController *>();
    if (controller) {
        controller->setReceipt(std::move(receipt));
    }
    // The relay outlives the sheet: its end (closed, or gone with its screen) ends the wait.
    auto relay = std::make_shared<detail::CompletionSignal>();
    auto done = [r = relay.get()] { r->complete(); };
    if (controller) {
        QObject::connect(controller, &ReceiptSheetController::sheetClosed, relay.get(), done);
    }
    QObject::connect(sheet, &QObject::destroyed, relay.get(), done);
    // Created before open is invoked, so the wait is already set up when the sheet starts.
    auto waiting = qCoro(relay.get(), &detail::CompletionSignal::completed);
    QPointer<QObject> shown(sheet);
    QMetaObject::invokeMethod(sheet, "open");
    co_await waiting;
    // The sheet may already be gone if its destruction ended the wait; otherwise it is deleted
    // later.
    if (shown) {
        shown->deleteLater();
    }
}

} // namespace tavix::account
