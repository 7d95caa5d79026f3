#include "features/vault/bulk_delete_controller.h"

#include "core/cloud/account.h"
#include "core/security/emergency_lock.h"
#include "core/state/view_container.h"
#include "core/utils/app_clock.h"
#include "core/utils/error_text.h"
#include "core/utils/tasks.h"
#include "domain/cards/cards_providers.h"
#include "domain/cards/cards_repository.h"
#include "domain/cards/router_removal_service.h"
#include "features/vault/window_sheet.h"
#include "ui/kit/snack.h"

#include <QCoro/QCoroSignal>

using namespace Qt::StringLiterals;

namespace tavix::vault {

using cards::CardStatus;
namespace card_status = cards::card_status;

namespace age {

const std::array<Age, 4> &all() {
    static const std::array<Age, 4> ages{Age::Any, Age::D7, Age::D30, Age::D90};
    return ages;
}

QString label(Age age) {
    switch (age) {
    case Age::Any:
        return u"كل الكروت"_s;
    case Age::D7:
        return u"أقدم من 7 أيام"_s;
    case Age::D30:
        return u"أقدم من 30 يوماً"_s;
    case Age::D90:
        return u"أقدم من 90 يوماً"_s;
    }
    return {};
}

std::optional<QDateTime> cutoff(Age age, const QDateTime &now) {
    int days = 0;
    switch (age) {
    case Age::Any:
        return std::nullopt;
    case Age::D7:
        days = 7;
        break;
    case Age::D30:
        days = 30;
        break;
    case Age::D90:
        days = 90;
        break;
    }
    return now.addSecs(-qint64(days) * 24 * 3600);
}

} // namespace age

QString bulkDeleteQuestion(const QList<CardStatus> &statuses, Age chosen) {
    QStringList labels;
    for (CardStatus status : statuses) {
        labels.append(card_status::label(status));
    }
    QString text = u"الحالات: "_s + labels.join(u"، "_s) + u".\n"_s;
    if (chosen != Age::Any) {
        text += age::label(chosen) + u".\n"_s;
    }
    text +=
        u"\nتُمسح من المخزن وتُحذف أسماؤها من الراوتر. لا يمكن التراجع، ومبيعاتها السابقة تبقى في السجل المالي بلا مرجع."_s;
    return text;
}

BulkDeleteController::BulkDeleteController(QObject *parent)
    : BulkDeleteController(*state::viewContainer(), parent) {}

BulkDeleteController::BulkDeleteController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_container(&container) {
    spawn(readCounts(), u"bulk delete counts"_s);
}

BulkDeleteController::~BulkDeleteController() {
    *m_alive = false;
}

QVariantList BulkDeleteController::statusChips() const {
    QVariantList chips;
    for (CardStatus status : card_status::all()) {
        const auto it = m_counts.find(status);
        const qint64 count = it == m_counts.end() ? 0 : it->second;
        chips.append(
            QVariantMap{{u"status"_s, int(status)},
                        {u"label"_s, card_status::label(status) + u" ("_s + QString::number(count) + u')'},
                        {u"selected"_s, m_selected.contains(status)}});
    }
    return chips;
}

QVariantList BulkDeleteController::ageChips() const {
    QVariantList chips;
    for (Age a : age::all()) {
        chips.append(
            QVariantMap{{u"age"_s, int(a)}, {u"label"_s, age::label(a)}, {u"selected"_s, a == m_age}});
    }
    return chips;
}

bool BulkDeleteController::warning() const {
    return m_selected.contains(CardStatus::Sold) || m_selected.contains(CardStatus::Active);
}

qint64 BulkDeleteController::selectedCount() const {
    qint64 sum = 0;
    for (CardStatus status : m_selected) {
        const auto it = m_counts.find(status);
        sum += it == m_counts.end() ? 0 : it->second;
    }
    return sum;
}

QString BulkDeleteController::buttonText() const {
    return m_loading ? u"جارٍ الحساب…"_s : u"حذف "_s + QString::number(selectedCount()) + u" كارت"_s;
}

void BulkDeleteController::toggleStatus(int status) {
    if (m_busy || status < 0 || status >= int(card_status::all().size())) {
        return;
    }
    const CardStatus s = CardStatus(status);
    if (m_selected.contains(s)) {
        m_selected.removeAll(s);
    } else {
        m_selected.append(s);
    }
    Q_EMIT changed();
}

void BulkDeleteController::chooseAge(int chosen) {
    if (m_busy || chosen < 0 || chosen >= int(age::all().size())) {
        return;
    }
    m_age = Age(chosen);
    Q_EMIT changed();
    spawn(readCounts(), u"bulk delete counts"_s);
}

void BulkDeleteController::markClosed() {
    *m_alive = false;
    Q_EMIT closed();
}

QCoro::Task<> BulkDeleteController::readCounts() {
    const std::shared_ptr<bool> alive = m_alive;
    QPointer<BulkDeleteController> self(this);
    QPointer<state::ProviderContainer> container = m_container;
    m_loading = true;
    Q_EMIT changed();
    const std::optional<QDateTime> before = age::cutoff(m_age, container->read(appClockProvider)->now());
    std::shared_ptr<cards::CardsRepository> store = container->read(cards::cardsRepositoryProvider);
    std::map<CardStatus, qint64> counts;
    bool read = false;
    try {
        counts = co_await store->statusCountsBefore(before);
        read = true;
    } catch (...) {
        // The previous counts stay and the button keeps waiting until another age is chosen.
    }
    if (read && *alive && self) {
        m_counts = std::move(counts);
        m_loading = false;
        Q_EMIT changed();
    }
}

void BulkDeleteController::remove() {
    if (buttonEnabled()) {
        spawn(runDelete(), u"bulk delete"_s);
    }
}

void BulkDeleteController::answer(bool yes) {
    Q_EMIT answered(yes);
}

QCoro::Task<bool> BulkDeleteController::confirm(QString title, QString text) {
    if (m_confirm) {
        const bool yes = co_await m_confirm(title, text);
        co_return yes;
    }
    Q_EMIT confirmRequested(title, text);
    const bool yes = co_await qCoro(this, &BulkDeleteController::answered);
    co_return yes;
}

QCoro::Task<> BulkDeleteController::runDelete() {
    const std::shared_ptr<bool> alive = m_alive;
    QPointer<BulkDeleteController> self(this);
    QPointer<state::ProviderContainer> container = m_container;
    const QList<CardStatus> statuses = m_selected;
    const Age chosen = m_age;
    if (statuses.isEmpty()) {
        co_return;
    }
    std::shared_ptr<cards::CardsRepository> store = container->read(cards::cardsRepositoryProvider);
    const std::optional<QDateTime> before = age::cutoff(chosen, container->read(appClockProvider)->now());
    QStringList ids;
    try {
        ids = co_await store->cardIdsWhere(before, statuses);
    } catch (...) {
        if (*alive && self) {
            showSnack(userErrorText(std::current_exception()), true);
        }
        co_return;
    }
    if (!*alive || !self || ids.isEmpty()) {
        co_return;
    }
    const QString title = u"حذف "_s + QString::number(ids.size()) + u" كارت نهائياً؟"_s;
    const bool yes = co_await confirm(title, bulkDeleteQuestion(statuses, chosen));
    if (!yes || !*alive || !self) {
        co_return;
    }
    m_busy = true;
    Q_EMIT changed();

    qint64 deleted = 0;
    std::exception_ptr failure;
    try {
        std::shared_ptr<security::EmergencyLock> lock = container->read(security::emergencyLockProvider);
        co_await lock->ensureUnlocked(u"حذف كروت"_s);
        deleted = co_await store->deleteCards(ids);
        cards::bumpVaultVersion(*container);
        cards::bumpFinanceVersion(*container);
        if (*alive) {
            showSnack(u"حُذف "_s + QString::number(deleted) + u" كارت"_s);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (*alive && self) {
            m_busy = false;
            Q_EMIT changed();
            showSnack(userErrorText(failure), true);
        }
        co_return;
    }

    try {
        std::shared_ptr<cards::RouterRemovalService> drain =
            container->read(cards::routerRemovalServiceProvider);
        co_await drain->drain();
    } catch (...) {
        ui_kit::AppSnack::instance().show(u"حُذفت الكروت محلياً، وتعذّر حذف أسمائها من الراوتر: "_s +
                                          userErrorText(std::current_exception()));
    }
    if (container) {
        cards::bumpVaultVersion(*container);
    }
    if (*alive && self) {
        m_busy = false;
        Q_EMIT changed();
        Q_EMIT finished();
    }
}

QCoro::Task<> showBulkDeleteSheet(QQuickItem *host) {
    if (cloud::blockGuest(*state::viewContainer())) {
        co_return;
    }
    co_await openWindowSheet<BulkDeleteController>(host, QUrl(u"qrc:/Tavix/Vault/BulkDeleteSheet.qml"_s));
}

} // namespace tavix::vault
