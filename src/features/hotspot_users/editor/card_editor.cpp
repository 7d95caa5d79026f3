#include "features/hotspot_users/editor/card_editor.h"

#include "core/cloud/account.h"
#include "core/state/view_container.h"
#include "core/utils/app_clock.h"
#include "domain/cards/cards_providers.h"
#include "features/account/op_receipt.h"
#include "features/hotspot_users/card_editor_entry.h"
#include "features/hotspot_users/editor/card_edit_sheet_controller.h"
#include "features/hotspot_users/hotspot_users_providers.h"
#include "features/vault/batch_details_controller.h"
#include "features/vault/window_sheet.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "ui/kit/snack.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QQuickItem>

using namespace Qt::StringLiterals;

namespace tavix::hotspot {

namespace {

const QUrl sheetUrl(u"qrc:/Tavix/HotspotUsers/Editor/CardEditSheet.qml"_s);

bool shown(const QPointer<QQuickItem> &host) { return host && host->isVisible() && host->window(); }

} // namespace

QCoro::Task<bool> showCardEditSheet(QQuickItem *host, QList<HotspotUserView> views) {
    state::ProviderContainer *container = state::viewContainer();
    if (views.isEmpty() || !container) {
        co_return false;
    }
    if (cloud::blockGuest(*container)) {
        co_return false;
    }
    QList<HotspotUserView> kept;
    for (const HotspotUserView &view : views) {
        if (!(view.card() && view.card()->routerDeletedAt)) {
            kept.append(view);
        }
    }
    ui_kit::AppSnack &snack = ui_kit::AppSnack::instance();
    if (kept.isEmpty()) {
        snack.hide();
        snack.show(u"حُذف من الراوتر — لا يمكن تعديل هذا الكارت"_s, ui_kit::SnackKind::Error);
        co_return false;
    }
    QPointer<QQuickItem> opener(host);
    QPointer<QObject> sheet = vault::createWindowSheet(host, sheetUrl);
    if (!sheet) {
        co_return false;
    }
    QPointer<CardEditSheetController> controller = sheet->findChild<CardEditSheetController *>(u"controller"_s);
    if (!controller) {
        delete sheet.data();
        co_return false;
    }
    controller->open(kept, int(views.size() - kept.size()));
    QMetaObject::invokeMethod(sheet, "open");
    co_await qCoro(controller.data(), &CardEditSheetController::closed);
    std::optional<EditOutcome> outcome;
    if (controller) {
        outcome = controller->outcome();
    }
    if (!outcome) {
        if (sheet) {
            sheet->deleteLater();
        }
        co_return false;
    }

    container->invalidate(hotspotUsersProvider);
    cards::bumpVaultVersion(*container);
    if (outcome->financeRecorded) {
        cards::bumpFinanceVersion(*container);
    }
    if (shown(opener)) {
        snack.hide();
        snack.show(outcome->message, ui_kit::SnackKind::Success);
        if (!outcome->rows.isEmpty()) {
            account::OpReceipt receipt(*container->read(appClockProvider), outcome->subject, u"تمّ تعديل الحدود"_s,
                                       outcome->rows, u"تعديل الحدود"_s);
            co_await account::showOpReceipt(opener, std::move(receipt));
        }
        if (outcome->financeError && shown(opener) && sheet && controller) {
            QMetaObject::invokeMethod(sheet, "showUnrecorded",
                                      Q_ARG(QVariant, QVariant(u"تعديل الكارت على الراوتر نجح. تعذّر تسجيل المبلغ الإضافي في المالية:\n\n"_s +
                                                               *outcome->financeError)));
            co_await qCoro(controller.data(), &CardEditSheetController::noticeClosed);
        }
    }
    if (sheet) {
        sheet->deleteLater();
    }
    co_return true;
}

QCoro::Task<HotspotUserView> vaultCardView(QPointer<state::ProviderContainer> container,
                                           cards::HotspotCard card, cards::CardBatch batch,
                                           mikrotik::RouterHotspotUser user) {
    std::optional<mikrotik::ActiveHotspotUser> session;
    if (container) {
        try {
            std::shared_ptr<mikrotik::MikroTikClient> client =
                container->read(mikrotik::mikrotikClientProvider);
            const QList<mikrotik::ActiveHotspotUser> sessions = co_await client->getActiveUsers();
            for (const mikrotik::ActiveHotspotUser &active : sessions) {
                if (active.user == user.name) {
                    session = active; // the last one listed, as the users screen reads it
                }
            }
        } catch (...) {
            // Without its session the edit still applies; an online card ends at its next check.
        }
    }
    const QDateTime now =
        container ? container->read(appClockProvider)->now() : QDateTime::currentDateTimeUtc();
    co_return HotspotUserView(std::move(user), now, std::move(session), std::move(card),
                              std::make_shared<const cards::CardBatch>(std::move(batch)));
}

void installCardEditor() {
    setCardEditorOpener([](QQuickItem *host, QList<HotspotUserView> views) {
        return showCardEditSheet(host, std::move(views));
    });
    vault::BatchDetailsController::setCardEditOpener(
        [](QQuickItem *host, cards::HotspotCard card, cards::CardBatch batch,
           mikrotik::RouterHotspotUser user) -> QCoro::Task<bool> {
            state::ProviderContainer *container = state::viewContainer();
            if (!container) {
                co_return false;
            }
            QPointer<QQuickItem> opener(host);
            QList<HotspotUserView> views;
            views.append(
                co_await vaultCardView(container, std::move(card), std::move(batch), std::move(user)));
            if (!opener) {
                co_return false;
            }
            const bool edited = co_await showCardEditSheet(opener, std::move(views));
            co_return edited;
        });
}

} // namespace tavix::hotspot
