/*
 * Presents the signed-in user's inbox from container providers. MessagesController listens to the
 * messages, unread-count and uid providers, and on any change copies the current list into
 * MessagesModel, which exposes it to QML by role. The status, error and banner texts are computed
 * on each read from the same providers, and the single changed signal announces all of them.
 * Opening a message or marking all read sends writes to the account repository without touching
 * the local list. A shared alive flag lets detached coroutines check that the controller still
 * exists before reporting.
 */
#include "features/account/messages_controller.h"

#include "core/cloud/account.h"
#include "core/cloud/account_state.h"
#include "core/state/view_container.h"
#include "core/utils/tasks.h"
#include "ui/kit/snack.h"

#include <QDebug>
#include <exception>

using namespace Qt::StringLiterals;

namespace tavix::account {

QString messageTimeText(const QDateTime &at) { return at.toString(u"yyyy/MM/dd HH:mm"_s); }

int MessagesModel::rowCount(const QModelIndex &parent) const {
    // A flat list: any valid parent has no children.
    return parent.isValid() ? 0 : int(m_messages.size());
}

QVariant MessagesModel::data(const QModelIndex &index, int role) const {
    // Rejects invalid, out-of-range or child indexes before at() is reached.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const cloud::UserMessage &message = m_messages.at(index.row());
    switch (role) {
    case IdRole:
        return message.id;
    // DisplayRole falls through to the title, so views that use no named roles still show it.
    case Qt::DisplayRole:
    case TitleRole:
        return message.title;
    case BodyRole:
        return message.body;
    case TimeRole:
        return messageTimeText(message.at);
    case ReadRole:
        return message.read;
    case BroadcastRole:
        return message.broadcast;
    default:
        return {};
    }
}

QHash<int, QByteArray> MessagesModel::roleNames() const {
    // These are the names delegates bind to; IdRole is exposed as messageId, and TimeRole as the
    // preformatted timeText.
    return {{IdRole, "messageId"}, {TitleRole, "title"},   {BodyRole, "body"},
            {TimeRole, "timeText"}, {ReadRole, "read"}, {BroadcastRole, "broadcast"}};
}

void MessagesModel::setMessages(QList<cloud::UserMessage> messages) {
    // A full reset, so views rebuild every delegate; rebuild avoids this when nothing changed.
    beginResetModel();
    m_messages = std::move(messages);
    endResetModel();
}

MessagesController::MessagesController(QObject *parent)
    : QObject(parent) {
    attach(state::viewContainer());
}

MessagesController::MessagesController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent) {
    attach(&container);
}

// Detached coroutines keep copies of this flag and check it before touching the controller.
MessagesController::~MessagesController() { *m_alive = false; }

void MessagesController::attach(state::ProviderContainer *container) {
    m_container = container;
    // Without a container the model stays empty and status reads loading.
    if (!container) {
        return;
    }
    // All three providers trigger the same rebuild, which also emits changed for the derived
    // texts.
    auto again = [this] { rebuild(); };
    m_subscriptions.push_back(container->listen(cloud::myMessagesProvider, again));
    m_subscriptions.push_back(container->listen(cloud::unreadMessagesProvider, again));
    m_subscriptions.push_back(container->listen(cloud::authUidProvider, again));
    // Fills the model from the current provider values at once.
    rebuild();
}

void MessagesController::rebuild() {
    // A stream without data yields an empty list.
    const QList<cloud::UserMessage> messages =
        m_container ? m_container->read(cloud::myMessagesProvider).value().value_or(QList<cloud::UserMessage>())
                    : QList<cloud::UserMessage>();
    // Compared field by field with the model; only a real difference resets it, so a poll that
    // returns identical data keeps the existing delegates.
    bool same = messages.size() == m_model.messages().size();
    for (qsizetype i = 0; same && i < messages.size(); ++i) {
        const cloud::UserMessage &a = messages.at(i);
        const cloud::UserMessage &b = m_model.messages().at(i);
        same = a.id == b.id && a.title == b.title && a.body == b.body && a.at == b.at && a.read == b.read &&
               a.broadcast == b.broadcast;
    }
    if (!same) {
        m_model.setMessages(messages);
    }
    // Emitted even when the list is unchanged, because the unread count or the uid may have
    // changed on their own.
    Q_EMIT changed();
}

std::optional<QString> MessagesController::uid() const {
    // Both "no data yet" and "no uid" come back as nullopt.
    return m_container ? m_container->read(cloud::authUidProvider).value().value_or(std::nullopt) : std::nullopt;
}

QString MessagesController::status() const {
    if (!m_container) {
        return u"loading"_s;
    }
    const cloud::MessagesStream &stream = m_container->read(cloud::myMessagesProvider);
    // Checked before the value, so an error is reported even if the stream also holds a value.
    if (stream.hasError()) {
        return u"failed"_s;
    }
    if (!stream.value()) {
        return u"loading"_s;
    }
    return stream.value()->isEmpty() ? u"empty"_s : u"list"_s;
}

QString MessagesController::errorText() const {
    if (!m_container) {
        return {};
    }
    const cloud::MessagesStream &stream = m_container->read(cloud::myMessagesProvider);
    return stream.hasError() ? cloud::friendlyError(stream.error()) : QString();
}

int MessagesController::unreadCount() const {
    return m_container ? m_container->read(cloud::unreadMessagesProvider) : 0;
}

QString MessagesController::subtitle() const {
    const int unread = unreadCount();
    // Example: 0 unread gives the fixed subtitle, and 3 unread gives "3" followed by the unread
    // suffix.
    return unread == 0 ? u"رسائل الإدارة والتنبيهات"_s : QString::number(unread) + u" رسالة غير مقروءة"_s;
}

QString MessagesController::bannerTitle() const {
    const int unread = unreadCount();
    // Exactly one unread gets its own text; every other count, zero included, is prefixed with the
    // number.
    return unread == 1 ? u"رسالة جديدة من الإدارة"_s : QString::number(unread) + u" رسائل جديدة من الإدارة"_s;
}

QString MessagesController::bannerSubtitle() const {
    // Takes the first unread title in list order.
    for (const cloud::UserMessage &message : m_model.messages()) {
        if (!message.read) {
            return message.title;
        }
    }
    return {};
}

void MessagesController::open(int row) {
    // Out-of-range rows, such as those from a stale delegate, are ignored.
    if (row < 0 || row >= m_model.messages().size()) {
        return;
    }
    const cloud::UserMessage message = m_model.messages().at(row);
    const std::optional<QString> signedIn = uid();
    if (!message.read && signedIn && m_container) {
        std::shared_ptr<cloud::AccountRepository> repository = m_container->read(cloud::accountRepositoryProvider);
        spawn(
            [](std::shared_ptr<cloud::AccountRepository> repository, QString uid, QString id) -> QCoro::Task<> {
                try {
                    co_await repository->markMessageRead(uid, id);
                } catch (...) {
                    qWarning().noquote() << u"markMessageRead failed: "_s +
                                                cloud::friendlyError(std::current_exception());
                }
            }(repository, *signedIn, message.id),
            u"mark message read"_s);
    }
    // The view is told at once, without waiting for the write; the read flag in the list changes
    // only after a later poll.
    Q_EMIT messageOpened(message.title, message.body.isEmpty() ? u"—"_s : message.body);
}

void MessagesController::markAllRead() { spawn(runMarkAllRead(), u"mark all messages read"_s); }

QCoro::Task<> MessagesController::runMarkAllRead() {
    const std::optional<QString> signedIn = uid();
    if (!signedIn || !m_container) {
        co_return;
    }
    // Copied before any await, then checked afterwards to decide whether the snack may still be
    // shown.
    const std::shared_ptr<bool> alive = m_alive;
    std::shared_ptr<cloud::AccountRepository> repository = m_container->read(cloud::accountRepositoryProvider);
    QStringList ids;
    // The ids come from the model as it is now; with none unread, nothing is awaited and the task
    // ends quietly.
    for (const cloud::UserMessage &message : m_model.messages()) {
        if (!message.read) {
            ids.append(message.id);
        }
    }
    // Every mark is started before any is awaited; the first failure is the one reported.
    std::vector<QCoro::Task<>> marks;
    for (const QString &id : ids) {
        marks.push_back(repository->markMessageRead(*signedIn, id));
    }
    std::exception_ptr failure;
    // Every task is awaited even after a failure, so no started write is left unobserved.
    for (QCoro::Task<> &mark : marks) {
        try {
            co_await mark;
        } catch (...) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
    }
    // Example: with three marks where the second and third fail, one snack shows the second's
    // error.
    if (failure && *alive) {
        ui_kit::AppSnack::instance().show(u"تعذر تعليم الرسائل كمقروءة: "_s + cloud::friendlyError(failure));
    }
}

} // namespace tavix::account
