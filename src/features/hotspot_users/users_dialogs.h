#pragma once

#include "domain/cards/card_time_unit.h"
#include "features/hotspot_users/hotspot_user_view.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class QQuickItem;

namespace tavix::hotspot {

// The questions, sheets and receipts the users screen opens. The screen's actions wait on these;
// the view's own kind draws them over the window, tests answer them directly.
class UsersDialogs {
public:
    struct Question {
        QString title;
        QString body;
        QString action;
        bool danger = false;
    };
    struct ExtendAnswer {
        QString amount;
        cards::CardTimeUnit unit = cards::CardTimeUnit::Days;
    };
    struct OutsideChoice {
        QString profile; // empty: every profile
        QString marker;  // empty: every e-mail marker
    };
    using DeleteCallback = std::function<QCoro::Task<>(QList<HotspotUserView>)>;

    virtual ~UsersDialogs() = default;
    // True only when the action button closed it.
    virtual QCoro::Task<bool> confirm(Question question) = 0;
    // The key of the chosen action; none when dismissed.
    virtual QCoro::Task<std::optional<QString>> details(HotspotUserView view, bool locked) = 0;
    virtual QCoro::Task<std::optional<QString>> pickProfile(int count) = 0;
    // Each profile's price field as typed; none unless "متابعة" closed it.
    virtual QCoro::Task<std::optional<QHash<QString, QString>>> askPrices(QStringList profiles) = 0;
    virtual QCoro::Task<std::optional<OutsideChoice>> importOutside(QStringList profiles, QStringList markers) = 0;
    // None unless "تمديد" closed it.
    virtual QCoro::Task<std::optional<ExtendAnswer>> extend(QString title, QString explanation) = 0;
    // [{icon, label, count}]; finishes when closed.
    virtual QCoro::Task<> syncReport(QVariantList lines) = 0;
    virtual QCoro::Task<> bulkDelete(HotspotUsersSnapshot snapshot, DeleteCallback onDelete) = 0;
    virtual QCoro::Task<> receipt(QString subject, QList<QPair<QString, QString>> rows) = 0;
    // True when an edit was applied.
    virtual QCoro::Task<bool> editCards(QList<HotspotUserView> views) = 0;
};

// What a dialog of the users screen closes with. The view calls `give` once when it closes
// (with nothing when dismissed); later calls change nothing.
class DialogReply : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the screen")
public:
    using QObject::QObject;
    bool given() const { return m_given; }
    const QVariant &value() const { return m_value; }

public Q_SLOTS:
    void give(const QVariant &value = {});

Q_SIGNALS:
    void answered();

private:
    bool m_given = false;
    QVariant m_value;
};

// How a dialog answers: through the `reply` property it is given, or by its `answered(var)`
// signal (the kit's dialogs).
enum class ReplyBy { property, answeredSignal };

// Opens the dialog of `url` over `host`'s window with `properties`, waits for its reply and
// destroys it. Nothing when it cannot be made or the host is gone.
QCoro::Task<QVariant> askOver(QPointer<QQuickItem> host, QUrl url, QVariantMap properties,
                              ReplyBy by = ReplyBy::property);

// The dialogs as the screen's QML files draw them over `host`.
std::unique_ptr<UsersDialogs> windowDialogs(QQuickItem *host, QObject *screenController);

} // namespace tavix::hotspot
