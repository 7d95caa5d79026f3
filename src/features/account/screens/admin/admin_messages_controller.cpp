/*
 * Backs the messages tab and the group link card. AdminMessagesController follows the app
 * configuration to keep the announcement editor in step with the stored text, and it holds the
 * broadcast composer's fields. It also watches the broadcast history through a live listener that
 * it opens on the account repository at attach. runSend confirms with a question from
 * broadcastQuestion, sends through adminBroadcast and clears the composer when the send succeeds.
 * runPublish and GroupLinkController::runSave each write one configuration field through
 * updateConfig.
 */
#include "features/account/screens/admin/admin_messages_controller.h"

#include "core/cloud/account.h"
#include "core/cloud/account_state.h"
#include "core/state/view_container.h"
#include "core/utils/tasks.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace tavix::account::admin {

QList<BroadcastAudience> broadcastAudiences() {
    // The first entry, "all", is the one runSend falls back to for an unknown audience key.
    return {{u"all"_s, u"الجميع"_s},
            {u"disabled"_s, u"موقوف"_s},
            {u"online"_s, u"نشط الآن"_s},
            {u"linkedRouter"_s, u"مرتبط براوتر"_s},
            {u"noRouter"_s, u"بلا راوتر"_s}};
}

QString broadcastQuestion(const QString &audienceLabel, const QString &modelFilter, bool pushOn) {
    QString text = u"ستصل الرسالة إلى: "_s + audienceLabel;
    if (!modelFilter.isEmpty()) {
        text += u" · الطراز يحوي «"_s + modelFilter + u"»"_s;
    }
    // The question is assembled in order: the label, then the filter clause only when a filter is
    // given, then the note that guests are excluded and a line break. One of two push sentences
    // follows.
    text += u" (عدا الضيوف).\n"_s;
    text += pushOn ? u"تصل كإشعار Push حتى والتطبيق مغلق."_s
                   : u"(إشعارات Push غير مفعّلة — ستظهر داخل التطبيق فقط. فعّلها من تبويب «الميزات».)"_s;
    return text;
}

AdminMessagesController::AdminMessagesController(QObject *parent)
    : AdminTabController(state::viewContainer(), parent) {
    attach(m_container);
}

AdminMessagesController::AdminMessagesController(state::ProviderContainer &container, QObject *parent)
    : AdminTabController(&container, parent) {
    attach(&container);
}

AdminMessagesController::~AdminMessagesController() {
    // The live handle is released at the start of destruction, before any member is destroyed.
    m_history.reset();
}

void AdminMessagesController::attach(state::ProviderContainer *container) {
    if (!container) {
        return;
    }
    m_subscriptions.push_back(container->listen(cloud::appConfigProvider, [this] { followConfig(); }));
    // This direct call fills the editor from a configuration that is already loaded, without
    // waiting for the next update.
    followConfig();
    std::shared_ptr<cloud::AccountRepository> repo;
    try {
        repo = container->read(cloud::accountRepositoryProvider);
    } catch (...) {
        // A failed repository lookup is kept as the history error, so historyStatus reports
        // "failed", and no listener is opened.
        m_historyError = std::current_exception();
        return;
    }
    // The QPointer lets the callbacks skip work if they arrive after the controller is destroyed.
    QPointer<AdminMessagesController> self(this);
    m_history = repo->watchBroadcasts().listen(
        [self](const QList<cloud::UserMessage> &broadcasts) {
            if (self) {
                self->m_broadcasts = broadcasts;
                // A new snapshot clears any earlier error, so the status moves back to "list" or
                // "empty".
                self->m_historyError = nullptr;
                Q_EMIT self->changed();
            }
        },
        [self](std::exception_ptr error) {
            if (self) {
                self->m_historyError = error;
                Q_EMIT self->changed();
            }
        });
}

// A changed announcement in the cloud replaces what the editor holds.
void AdminMessagesController::followConfig() {
    const cloud::AppConfig &config = m_container->read(cloud::appConfigProvider);
    // Only a change in the stored text overwrites the editor, so unsaved edits survive other
    // configuration updates. Because m_storedAnnouncement starts empty, the first loaded
    // configuration always fills the editor, even when the stored text is "".
    if (config.loaded && m_storedAnnouncement != config.announcement) {
        m_storedAnnouncement = config.announcement;
        m_announcement = config.announcement;
    }
    // changed is emitted on every configuration update, so configLoaded is read again.
    Q_EMIT changed();
}

bool AdminMessagesController::configLoaded() const {
    return m_container && m_container->read(cloud::appConfigProvider).loaded;
}

void AdminMessagesController::setAnnouncement(const QString &text) {
    if (text != m_announcement) {
        m_announcement = text;
        Q_EMIT changed();
    }
}

void AdminMessagesController::setTitle(const QString &text) {
    if (text != m_title) {
        m_title = text;
        Q_EMIT changed();
    }
}

void AdminMessagesController::setBody(const QString &text) {
    if (text != m_body) {
        m_body = text;
        Q_EMIT changed();
    }
}

void AdminMessagesController::setModelFilter(const QString &text) {
    // The filter and the audience are frozen while sending. The title and body setters have no
    // such guard.
    if (text != m_modelFilter && !m_sending) {
        m_modelFilter = text;
        Q_EMIT changed();
    }
}

QVariantList AdminMessagesController::audiences() const {
    QVariantList list;
    for (const BroadcastAudience &audience : broadcastAudiences()) {
        list << QVariantMap{{u"key"_s, audience.key}, {u"label"_s, audience.label}};
    }
    return list;
}

void AdminMessagesController::setAudience(const QString &key) {
    if (key != m_audience && !m_sending) {
        m_audience = key;
        Q_EMIT changed();
    }
}

QString AdminMessagesController::historyStatus() const {
    if (m_historyError) {
        return u"failed"_s;
    }
    // No list and no error means the first snapshot has not yet arrived.
    if (!m_broadcasts) {
        return u"loading"_s;
    }
    return m_broadcasts->isEmpty() ? u"empty"_s : u"list"_s;
}

QString AdminMessagesController::historyError() const {
    return m_historyError ? cloud::friendlyError(m_historyError) : QString();
}

QVariantList AdminMessagesController::history() const {
    QVariantList rows;
    for (const cloud::UserMessage &broadcast : m_broadcasts.value_or(QList<cloud::UserMessage>())) {
        rows << QVariantMap{{u"title"_s, broadcast.title},
                            {u"text"_s, broadcast.body + u'\n' + fmtDate(broadcast.at)}};
    }
    return rows;
}

void AdminMessagesController::send() {
    spawn(runSend(), u"broadcast"_s);
}

void AdminMessagesController::publish() {
    spawn(runPublish(), u"announcement"_s);
}

void AdminMessagesController::hide() {
    // Hiding is publishing an empty announcement. runPublish trims it to "" and shows the hidden
    // message.
    setAnnouncement(QString());
    publish();
}

QCoro::Task<> AdminMessagesController::runSend() {
    if (m_sending || !m_container) {
        co_return;
    }
    const std::shared_ptr<bool> alive = m_alive;
    const QString title = m_title.trimmed();
    const QString body = m_body.trimmed();
    // Either a title or a body is enough. Text made only of whitespace counts as empty.
    if (title.isEmpty() && body.isEmpty()) {
        adminSnack(u"اكتب عنواناً أو نصاً"_s, true);
        co_return;
    }
    const QString filter = m_modelFilter.trimmed();
    const QList<BroadcastAudience> all = broadcastAudiences();
    BroadcastAudience audience = all.first();
    // The loop has no break. With unique keys, the last match is the only match.
    for (const BroadcastAudience &candidate : all) {
        if (candidate.key == m_audience) {
            audience = candidate;
        }
    }
    const cloud::AppConfig &config = m_container->read(cloud::appConfigProvider);
    // Push counts as on only when the configuration is loaded and the "push" feature is set.
    const bool pushOn = config.loaded && config.feature(u"push"_s);
    const bool confirmed = co_await confirmDialog(
        u"إرسال الرسالة"_s, broadcastQuestion(audience.label, filter, pushOn), u"إرسال"_s, false);
    if (!*alive || !confirmed) {
        co_return;
    }
    const std::shared_ptr<cloud::AccountRepository> repo = repository();
    if (!repo) {
        co_return;
    }
    // m_sending is set only after confirmation, so the composer stays editable while the dialog is
    // open.
    m_sending = true;
    Q_EMIT changed();
    try {
        const int recipients = co_await repo->adminBroadcast(filter, audience.key, body,
                                                             title.isEmpty() ? u"رسالة من الإدارة"_s : title);
        if (*alive) {
            // Only the title and body are cleared, and only after success. The filter and audience
            // stay as they were.
            m_title.clear();
            m_body.clear();
            adminSnack(u"أُرسلت إلى "_s + QString::number(recipients) + u" مستخدم"_s);
        }
    } catch (...) {
        if (*alive) {
            adminSnack(cloud::friendlyError(std::current_exception()), true);
        }
    }
    // This is reached after both success and failure, so a live controller always leaves the
    // sending state.
    if (*alive) {
        m_sending = false;
        Q_EMIT changed();
    }
}

QCoro::Task<> AdminMessagesController::runPublish() {
    const QString text = m_announcement.trimmed();
    cloud::DocumentFields fields{{u"announcement"_s, text}};
    co_await updateConfig(&m_announcementBusy, std::move(fields),
                          text.isEmpty() ? u"تم إخفاء الإعلان"_s : u"تم نشر الإعلان"_s);
}

GroupLinkController::GroupLinkController(QObject *parent)
    : AdminTabController(state::viewContainer(), parent) {
    if (m_container) {
        // The link is read once, here. Later configuration updates do not touch the field.
        m_link = m_container->read(cloud::appConfigProvider).whatsappGroupLink;
    }
}

GroupLinkController::GroupLinkController(state::ProviderContainer &container, QObject *parent)
    : AdminTabController(&container, parent)
    , m_link(container.read(cloud::appConfigProvider).whatsappGroupLink) {}

void GroupLinkController::setLink(const QString &text) {
    if (text != m_link) {
        m_link = text;
        Q_EMIT changed();
    }
}

void GroupLinkController::save() {
    spawn(runSave(), u"group link"_s);
}

QCoro::Task<> GroupLinkController::runSave() {
    // The link is saved trimmed.
    cloud::DocumentFields fields{{u"whatsappGroupLink"_s, m_link.trimmed()}};
    co_await updateConfig(&m_busy, std::move(fields), u"تم حفظ رابط القروب"_s);
}

} // namespace tavix::account::admin
