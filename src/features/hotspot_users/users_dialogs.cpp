/*
 * Shows the hotspot users screen's dialogs and sheets over a host item's window and turns each one
 * into an awaitable answer. makeDialog creates the QML object and wires a DialogReply to it,
 * either as a `reply` property or through the dialog's `answered` signal. It also wires the reply
 * to the dialog's destruction, so closing without an answer still resumes the waiter with an empty
 * value. askOver opens the dialog, awaits the reply, schedules deletion and returns the value.
 * WindowDialogs builds each question's properties, goes through askOver and converts the QVariant
 * back into typed results; bulkDelete follows the same path by hand so it can hook the sheet's
 * controller.
 */
#include "features/hotspot_users/users_dialogs.h"

#include "core/state/view_container.h"
#include "core/utils/app_clock.h"
#include "features/account/op_receipt.h"
#include "features/hotspot_users/card_editor_entry.h"
#include "features/hotspot_users/router_bulk_delete.h"
#include "features/hotspot_users/user_details.h"
#include "ui/kit/window_dialog.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <QCoro/QCoroSignal>

using namespace Qt::StringLiterals;

namespace tavix::hotspot {

// Only the first answer counts; later calls, including the empty one sent on destruction, are
// ignored, so `answered` fires at most once.
void DialogReply::give(const QVariant &value) {
    if (m_given) {
        return;
    }
    m_given = true;
    m_value = value;
    Q_EMIT answered();
}

namespace {

// Made over the host's window with its properties; the reply hears its answer, as its `reply`
// property or, for the kit's dialogs, from its `answered` signal. Null when it cannot be made.
QObject *makeDialog(QQuickItem *host, const QUrl &url, QVariantMap properties, DialogReply *reply,
                    ReplyBy by = ReplyBy::property) {
    // With no host or no window there is nothing to place the dialog over, and the caller gets
    // null.
    if (!host || !host->window()) {
        return nullptr;
    }
    if (by == ReplyBy::property) {
        properties.insert(u"reply"_s, QVariant::fromValue(reply));
    }
    // Parenting to the window's content item makes the dialog cover the whole window rather than
    // just the host item.
    properties.insert(u"parent"_s, QVariant::fromValue(host->window()->contentItem()));
    QObject *dialog = ui_kit::createOver(host, url, properties);
    if (!dialog) {
        return nullptr;
    }
    if (by == ReplyBy::answeredSignal) {
        // Uses the string-based connect because the `answered(QVariant)` signal is declared in QML
        // and has no C++ member to name.
        QObject::connect(dialog, SIGNAL(answered(QVariant)), reply, SLOT(give(QVariant)));
    }
    // A dialog destroyed before answering gives an empty value, so no waiter is left suspended.
    QObject::connect(dialog, &QObject::destroyed, reply, [reply] { reply->give(); });
    return dialog;
}

QUrl viewUrl(const char16_t *file) { return QUrl(u"qrc:/Tavix/HotspotUsers/"_s + QString::fromUtf16(file)); }

class WindowDialogs : public UsersDialogs {
public:
    WindowDialogs(QQuickItem *host, QObject *screen) : m_host(host), m_screen(screen) {}

    QCoro::Task<bool> confirm(Question question) override {
        const QUrl url(u"qrc:/Tavix/UiKit/ConfirmDialog.qml"_s);
        const QVariantMap properties{{u"title"_s, question.title},         {u"text"_s, question.body},
                                     {u"actionLabel"_s, question.action}, {u"danger"_s, question.danger},
                                     {u"maxWidth"_s, 480}};
        // The kit's confirm dialog reports through its signal, so any answer that is not true,
        // including closing it, counts as no.
        const QVariant answer = co_await askOver(m_host, url, properties, ReplyBy::answeredSignal);
        co_return answer.toBool();
    }

    QCoro::Task<std::optional<QString>> details(HotspotUserView view, bool locked) override {
        state::ProviderContainer *container = state::viewContainer();
        // Falls back to the system clock when no view container is available.
        const QDateTime now = container ? container->read(appClockProvider)->now() : QDateTime::currentDateTime();
        const QUrl url = viewUrl(u"UserDetailsSheet.qml");
        const QVariantMap properties{{u"details"_s, userDetails(view, now, locked)}};
        const QVariant answer = co_await askOver(m_host, url, properties);
        co_return textOf(answer);
    }

    QCoro::Task<std::optional<QString>> pickProfile(int count) override {
        const QUrl url = viewUrl(u"ProfilePickerSheet.qml");
        const QVariantMap properties{{u"count"_s, count}};
        const QVariant answer = co_await askOver(m_host, url, properties);
        co_return textOf(answer);
    }

    QCoro::Task<std::optional<QHash<QString, QString>>> askPrices(QStringList profiles) override {
        const QUrl url = viewUrl(u"PricesDialog.qml");
        const QVariantMap properties{{u"profiles"_s, profiles}};
        const QVariant answer = co_await askOver(m_host, url, properties);
        // An invalid or null answer means the dialog was dismissed.
        if (!answer.isValid() || answer.isNull()) {
            co_return std::nullopt;
        }
        QHash<QString, QString> typed;
        const QVariantMap map = answer.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            typed.insert(it.key(), it.value().toString());
        }
        co_return typed;
    }

    QCoro::Task<std::optional<OutsideChoice>> importOutside(QStringList profiles, QStringList markers) override {
        const QUrl url = viewUrl(u"ImportOutsideDialog.qml");
        const QVariantMap properties{{u"profiles"_s, profiles}, {u"markers"_s, markers}, {u"screen"_s, QVariant::fromValue(m_screen.data())}};
        const QVariant answer = co_await askOver(m_host, url, properties);
        if (!answer.isValid() || answer.isNull()) {
            co_return std::nullopt;
        }
        const QVariantMap map = answer.toMap();
        OutsideChoice chosen;
        chosen.profile = map.value(u"profile"_s).toString();
        chosen.marker = map.value(u"marker"_s).toString();
        co_return chosen;
    }

    QCoro::Task<std::optional<ExtendAnswer>> extend(QString title, QString explanation) override {
        const QUrl url = viewUrl(u"ExtendDialog.qml");
        const QVariantMap properties{{u"title"_s, title}, {u"explanation"_s, explanation}};
        const QVariant answer = co_await askOver(m_host, url, properties);
        if (!answer.isValid() || answer.isNull()) {
            co_return std::nullopt;
        }
        const QVariantMap map = answer.toMap();
        const int unit = map.value(u"unit"_s).toInt();
        ExtendAnswer chosen;
        chosen.amount = map.value(u"amount"_s).toString();
        // Unit 0 maps to minutes, 1 to hours, and any other value to days.
        chosen.unit = unit == 0 ? cards::CardTimeUnit::Minutes : unit == 1 ? cards::CardTimeUnit::Hours : cards::CardTimeUnit::Days;
        co_return chosen;
    }

    QCoro::Task<> syncReport(QVariantList lines) override {
        const QUrl url = viewUrl(u"SyncResultDialog.qml");
        const QVariantMap properties{{u"lines"_s, lines}};
        co_await askOver(m_host, url, properties);
    }

    QCoro::Task<> bulkDelete(HotspotUsersSnapshot snapshot, DeleteCallback onDelete) override {
        DialogReply reply;
        // The sheet is created with no properties of its own; makeDialog adds only `reply` and
        // `parent`.
        QPointer<QObject> sheet = makeDialog(m_host, viewUrl(u"RouterBulkDeleteSheet.qml"), {}, &reply);
        if (!sheet) {
            co_return;
        }
        // The controller is found by object name; without it the sheet still opens, but nothing
        // can be chosen and no delete runs.
        auto *controller = sheet->findChild<RouterBulkDeleteController *>(u"controller"_s);
        std::optional<QList<HotspotUserView>> chosen;
        if (controller) {
            controller->open(std::move(snapshot));
            // `chosen` lives in the coroutine frame and is overwritten on each `chosen` emission,
            // so the last confirmation wins.
            QObject::connect(controller, &RouterBulkDeleteController::chosen, &reply,
                             [&chosen](const QList<HotspotUserView> &users) { chosen = users; });
        }
        QMetaObject::invokeMethod(sheet, "open");
        // The reply may already have been given while the sheet opened, and awaiting only then
        // avoids waiting for a signal that has already fired.
        if (!reply.given()) {
            co_await qCoro(&reply, &DialogReply::answered);
        }
        // The QPointer is null if the sheet has already been destroyed, which avoids a second
        // delete.
        if (sheet) {
            sheet->deleteLater();
        }
        // The delete callback runs only after the sheet is closed and only if the controller
        // handed over users.
        if (chosen) {
            co_await onDelete(*chosen);
        }
    }

    QCoro::Task<> receipt(QString subject, QList<QPair<QString, QString>> rows) override {
        state::ProviderContainer *container = state::viewContainer();
        // Without a container or a host there is no clock and nothing to show over, so the receipt
        // is skipped.
        if (!container || !m_host) {
            co_return;
        }
        account::OpReceipt receipt(*container->read(appClockProvider), subject, u"تعديل الحدود"_s, rows,
                                   u"تمّ تعديل الحدود"_s);
        co_await account::showOpReceipt(m_host, std::move(receipt));
    }

    QCoro::Task<bool> editCards(QList<HotspotUserView> views) override {
        const bool edited = co_await openCardEditor(m_host, std::move(views));
        co_return edited;
    }

private:
    // An empty string counts as no answer, which also covers a dismissed dialog's empty value.
    static std::optional<QString> textOf(const QVariant &answer) {
        const QString text = answer.toString();
        return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    }

    QPointer<QQuickItem> m_host;
    QPointer<QObject> m_screen;
};

} // namespace

// The host is held weakly, so a host destroyed before the call makes makeDialog return null and
// the answer is empty.
QCoro::Task<QVariant> askOver(QPointer<QQuickItem> host, QUrl url, QVariantMap properties, ReplyBy by) {
    DialogReply reply;
    QPointer<QObject> dialog = makeDialog(host, url, std::move(properties), &reply, by);
    if (!dialog) {
        co_return QVariant();
    }
    QMetaObject::invokeMethod(dialog, "open");
    // Skips the wait when the reply was already given during `open`.
    if (!reply.given()) {
        co_await qCoro(&reply, &DialogReply::answered);
    }
    if (dialog) {
        dialog->deleteLater();
    }
    // Empty when the dialog closed or was destroyed without an answer.
    co_return reply.value();
}

std::unique_ptr<UsersDialogs> windowDialogs(QQuickItem *host, QObject *screenController) {
    return std::make_unique<WindowDialogs>(host, screenController);
}

} // namespace tavix::hotspot
