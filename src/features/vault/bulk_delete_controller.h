#pragma once

#include "core/state/provider_container.h"
#include "domain/cards/card_status.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tavix::vault {

// How old the cards of a bulk deletion must be.
enum class Age { Any, D7, D30, D90 };

namespace age {
const std::array<Age, 4> &all();
QString label(Age age);
// None for Any, else `now` less the days (each of 24 hours).
std::optional<QDateTime> cutoff(Age age, const QDateTime &now);
} // namespace age

// The confirmation's text for the statuses in their chosen order and the age.
QString bulkDeleteQuestion(const QList<cards::CardStatus> &statuses, Age age);

// The bulk delete sheet: every card of the view scope with one of the chosen statuses and older
// than the chosen age is deleted in one step after a confirmation; the names are queued for
// removal from their routers and the queue is drained at once.
class BulkDeleteController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // [{status, label, selected}] in life-cycle order.
    Q_PROPERTY(QVariantList statusChips READ statusChips NOTIFY changed)
    // [{age, label, selected}]
    Q_PROPERTY(QVariantList ageChips READ ageChips NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool warning READ warning NOTIFY changed)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
    Q_PROPERTY(bool buttonEnabled READ buttonEnabled NOTIFY changed)
public:
    // Asks the question; true for "حذف نهائي".
    using Confirm = std::function<QCoro::Task<bool>(QString title, QString text)>;

    explicit BulkDeleteController(QObject *parent = nullptr);
    explicit BulkDeleteController(state::ProviderContainer &container, QObject *parent = nullptr);
    ~BulkDeleteController() override;

    QVariantList statusChips() const;
    QVariantList ageChips() const;
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    bool warning() const;
    QString buttonText() const;
    bool buttonEnabled() const { return !m_busy && !m_loading && selectedCount() > 0; }
    qint64 selectedCount() const;
    const QList<cards::CardStatus> &selected() const { return m_selected; }
    Age chosenAge() const { return m_age; }
    bool isClosed() const { return !*m_alive; }

    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }

    Q_INVOKABLE void toggleStatus(int status);
    Q_INVOKABLE void chooseAge(int age);
    Q_INVOKABLE void remove();
    // The confirmation dialog's answer.
    Q_INVOKABLE void answer(bool yes);
    // The sheet has closed: nothing arriving later is shown.
    Q_INVOKABLE void markClosed();

    QCoro::Task<> readCounts();
    QCoro::Task<> runDelete();

Q_SIGNALS:
    void changed();
    // The view asks (then calls answer).
    void confirmRequested(const QString &title, const QString &text);
    void answered(bool yes);
    // The deletion is done: the sheet closes.
    void finished();
    void closed();

private:
    QCoro::Task<bool> confirm(QString title, QString text);

    QPointer<state::ProviderContainer> m_container;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    Confirm m_confirm;
    QList<cards::CardStatus> m_selected{cards::CardStatus::Cancelled, cards::CardStatus::Expired,
                                        cards::CardStatus::Used};
    Age m_age = Age::Any;
    std::map<cards::CardStatus, qint64> m_counts;
    bool m_loading = true;
    bool m_busy = false;
};

// Opens the bulk delete sheet over the window of `host` (for a guest the upgrade prompt instead)
// and resolves when it closes.
QCoro::Task<> showBulkDeleteSheet(QQuickItem *host);

} // namespace tavix::vault
