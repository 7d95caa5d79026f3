#include "features/vault/share_cards_controller.h"

#include "features/vault/window_sheet.h"

#include "core/state/view_container.h"
#include "core/utils/app_exception.h"
#include "core/utils/tasks.h"
#include "domain/cards/card_share.h"
#include "domain/cards/cards_providers.h"
#include "engines/export/export_providers.h"
#include "features/financials/sell_cards_controller.h"
#include "ui/kit/snack.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <QCoro/QCoroSignal>

using namespace Qt::StringLiterals;

namespace tavix::vault {

using cards::CardBatch;
using cards::CardStatus;
using cards::HotspotCard;

ShareCardsController::ShareCardsController(QObject *parent)
    : ShareCardsController(*state::viewContainer(), parent) {}

ShareCardsController::ShareCardsController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent),
      m_container(&container) {
    m_identitySubscription = container.listen(settings::networkIdentityProvider, [this] { Q_EMIT changed(); });
}

ShareCardsController::~ShareCardsController() { *m_alive = false; }

void ShareCardsController::open(QList<HotspotCard> cards, QQuickItem *host) {
    m_cards = std::move(cards);
    m_host = host;
    if (!m_sellDialog) {
        m_sellDialog = [host = m_host](CardBatch batch, QStringList ids) -> QCoro::Task<bool> {
            const int count = int(ids.size());
            const std::optional<financials::SaleResult> sale =
                co_await financials::showSellCardsDialog(host, batch, count, ids);
            co_return sale.has_value();
        };
    }
    Q_EMIT changed();
    spawn(loadBatches(), u"share sheet batches"_s);
}

settings::NetworkIdentity ShareCardsController::identity() const {
    if (!m_container) {
        return {};
    }
    return m_container->read(settings::networkIdentityProvider).value().value_or(settings::NetworkIdentity{});
}

QString ShareCardsController::title() const {
    return m_cards.size() == 1 ? u"مشاركة الكارت"_s : u"مشاركة "_s + QString::number(m_cards.size()) + u" كارت"_s;
}

QString ShareCardsController::text() const {
    return cards::CardShareFormatter::messages(m_cards, identity(), m_batches);
}

QList<HotspotCard> ShareCardsController::available() const {
    QList<HotspotCard> kept;
    for (const HotspotCard &card : m_cards) {
        if (card.status == CardStatus::Generated || card.status == CardStatus::Printed) {
            kept.append(card);
        }
    }
    return kept;
}

void ShareCardsController::setSellFirst(bool on) {
    if (on != m_sellFirst) {
        m_sellFirst = on;
        Q_EMIT changed();
    }
}

QString ShareCardsController::sellSubtitle() const {
    const qsizetype count = available().size();
    if (count == 0) {
        return u"لا توجد كروت متاحة للبيع ضمن المحدد"_s;
    }
    if (count == m_cards.size()) {
        return u"يُفتح حوار البيع قبل المشاركة"_s;
    }
    return u"يُسجَّل بيع "_s + QString::number(count) + u" متاح فقط من أصل "_s + QString::number(m_cards.size());
}

void ShareCardsController::markClosed() {
    *m_alive = false;
    Q_EMIT closed();
}

QCoro::Task<> ShareCardsController::loadBatches() {
    const std::shared_ptr<bool> alive = m_alive;
    QPointer<ShareCardsController> self(this);
    QStringList ids;
    for (const HotspotCard &card : m_cards) {
        if (!ids.contains(card.batchId)) {
            ids.append(card.batchId);
        }
    }
    std::shared_ptr<cards::CardsRepository> store = m_container->read(cards::cardsRepositoryProvider);
    QHash<QString, CardBatch> found;
    for (const QString &id : ids) {
        const std::optional<CardBatch> batch = co_await store->getBatch(id);
        if (batch) {
            found.insert(id, *batch);
        }
    }
    if (*alive && self) {
        m_batches = std::move(found);
        Q_EMIT changed();
    }
}

void ShareCardsController::run(bool copy) {
    if (!m_busy) {
        spawn(runCopyOrShare(copy), u"share cards"_s);
    }
}

QCoro::Task<bool> ShareCardsController::sellFirst() {
    const std::shared_ptr<bool> alive = m_alive;
    QPointer<ShareCardsController> self(this);
    QStringList order;
    QHash<QString, QStringList> groups;
    for (const HotspotCard &card : available()) {
        if (!groups.contains(card.batchId)) {
            order.append(card.batchId);
        }
        groups[card.batchId].append(card.id);
    }
    std::shared_ptr<cards::CardsRepository> store = m_container->read(cards::cardsRepositoryProvider);
    for (const QString &batchId : order) {
        std::optional<CardBatch> batch;
        if (m_batches.contains(batchId)) {
            batch = m_batches.value(batchId);
        } else {
            batch = co_await store->getBatch(batchId);
        }
        if (!batch || !*alive || !self) {
            co_return false;
        }
        const bool sold = co_await m_sellDialog(*batch, groups.value(batchId));
        if (!*alive || !self) {
            co_return false;
        }
        if (!sold) {
            co_return false;
        }
        m_sold = true;
    }
    co_return true;
}

QCoro::Task<> ShareCardsController::runCopyOrShare(bool copy) {
    const std::shared_ptr<bool> alive = m_alive;
    QPointer<ShareCardsController> self(this);
    QPointer<state::ProviderContainer> container = m_container;
    m_busy = true;
    Q_EMIT changed();
    std::exception_ptr failure;
    try {
        settings::NetworkIdentity who;
        try {
            who = co_await container->future(settings::networkIdentityProvider);
        } catch (...) {
            who = settings::NetworkIdentity{};
        }
        if (m_sellFirst && !available().isEmpty()) {
            const bool ok = co_await sellFirst();
            if (!ok) {
                if (*alive && self) {
                    m_busy = false;
                    Q_EMIT changed();
                }
                co_return;
            }
        }
        const QString message = cards::CardShareFormatter::messages(m_cards, who, m_batches);
        if (copy) {
            QGuiApplication::clipboard()->setText(message);
            if (!*alive || !self) {
                co_return;
            }
            ui_kit::AppSnack &snack = ui_kit::AppSnack::instance();
            snack.hide();
            snack.show(m_cards.size() == 1 ? u"نُسخ الكارت"_s : u"نُسخ "_s + QString::number(m_cards.size()) + u" كارت"_s);
        } else {
            if (!*alive || !self) {
                co_return;
            }
            const QString name = who.networkName.trimmed();
            const QString subject = name.isEmpty() ? u"كروت الإنترنت"_s : u"كروت "_s + name;
            // The desktop shares files: the messages go as one text file.
            std::shared_ptr<exports::ExportEngine> engine = container->read(exports::exportEngineProvider);
            const exports::ShareResult result =
                co_await engine->shareBytes(message.toUtf8(), u"cards.txt"_s, u"text/plain"_s, subject);
            if (!result.text.isEmpty() && *alive && self) {
                ui_kit::AppSnack::instance().show(result.text);
            }
        }
        if (*alive && self) {
            m_result = m_sold;
            Q_EMIT finished();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && *alive && self) {
        m_busy = false;
        Q_EMIT changed();
        ui_kit::AppSnack &snack = ui_kit::AppSnack::instance();
        snack.hide();
        snack.show(u"تعذّرت المشاركة: "_s + describeException(failure));
    }
}

QCoro::Task<bool> showShareCardsSheet(QQuickItem *host, QList<HotspotCard> cards) {
    QObject *sheet = cards.isEmpty() ? nullptr : createWindowSheet(host, QUrl(u"qrc:/Tavix/Vault/ShareCardsSheet.qml"_s));
    if (!sheet) {
        co_return false;
    }
    QPointer<ShareCardsController> controller = sheet->findChild<ShareCardsController *>(u"controller"_s);
    if (!controller) {
        delete sheet;
        co_return false;
    }
    controller->open(std::move(cards), host);
    QMetaObject::invokeMethod(sheet, "open");
    co_await qCoro(controller.data(), &ShareCardsController::closed);
    const bool result = controller && controller->result().value_or(false);
    sheet->deleteLater();
    co_return result;
}

} // namespace tavix::vault
