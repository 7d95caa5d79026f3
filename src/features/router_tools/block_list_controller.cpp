/*
 * Backs one QML block-list card. load, add and remove start coroutines through spawn, and each
 * coroutine reads the router client from the container when it runs. reload stores the rows and
 * state only if it is still the newest read. add and remove go through change, which sets busy,
 * makes the client call, shows a snack, and reloads on success. A shared alive flag, cleared in
 * the destructor, lets coroutines that resume after the controller is destroyed stop without
 * touching it.
 */
#include "features/router_tools/block_list_controller.h"

#include "core/state/view_container.h"
#include "core/utils/error_text.h"
#include "core/utils/tasks.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "infrastructure/mikrotik/mikrotik_client.h"
#include "ui/kit/snack.h"
#include "ui/kit/window_dialog.h"

using namespace Qt::StringLiterals;

namespace tavix::router_tools {

BlockListController::BlockListController(QObject *parent)
    : BlockListController(*state::viewContainer(), parent) {}

BlockListController::BlockListController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_container(&container) {}

// Each running coroutine holds its own copy of the shared pointer, so it can read the cleared flag
// after this object is gone.
BlockListController::~BlockListController() {
    *m_alive = false;
}

// Changing the kind does not reload; the rows keep showing the old list until load is called.
void BlockListController::setKind(const QString &kind) {
    if (kind != m_kind) {
        m_kind = kind;
        Q_EMIT changed();
    }
}

void BlockListController::setHost(QQuickItem *host) {
    if (host != m_host) {
        m_host = host;
        Q_EMIT changed();
    }
}

// For example, " ab .com " becomes "ab.com".
void BlockListController::setText(const QString &text) {
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace()) {
            kept.append(c);
        }
    }
    // Told even when unchanged, so that a field that took a blank shows the text without it.
    m_text = kept;
    Q_EMIT textChanged();
}

void BlockListController::load() {
    spawn(reload(), u"blocking: list"_s);
}

QCoro::Task<> BlockListController::reload() {
    const std::shared_ptr<bool> alive = m_alive;
    QPointer<state::ProviderContainer> container = m_container;
    if (!container) {
        co_return;
    }
    // Each call takes a new generation number. If read 1 finishes after read 2 started, its result
    // is dropped, so a slow earlier read never overwrites a newer one.
    const quint64 generation = ++m_loadGeneration;
    // The old rows are not cleared, so they stay available while the new read runs.
    m_state = u"loading"_s;
    Q_EMIT changed();
    std::shared_ptr<mikrotik::MikroTikClient> client = container->read(mikrotik::mikrotikClientProvider);
    QVariantList rows;
    try {
        if (sites()) {
            const QStringList domains = co_await client->listBlockedSites();
            for (const QString &domain : domains) {
                // The key equals the domain here and the MAC address below. remove receives this
                // key.
                rows << QVariantMap{{u"key"_s, domain}, {u"title"_s, domain}, {u"subtitle"_s, QString()}};
            }
        } else {
            const QList<mikrotik::BlockedDevice> devices = co_await client->listBlockedDevices();
            for (const mikrotik::BlockedDevice &device : devices) {
                rows << QVariantMap{{u"key"_s, device.macAddress},
                                    {u"title"_s, device.macAddress},
                                    {u"subtitle"_s, device.comment}};
            }
        }
        // alive is checked before any member is touched, because the controller may have been
        // destroyed during the await.
        if (!*alive || generation != m_loadGeneration) {
            co_return;
        }
        m_rows = rows;
        m_error.clear();
        m_state = u"ready"_s;
    } catch (...) {
        if (!*alive || generation != m_loadGeneration) {
            co_return;
        }
        // On error the rows from the last successful read are kept.
        m_error = userErrorText(std::current_exception());
        m_state = u"error"_s;
    }
    Q_EMIT changed();
}

void BlockListController::add() {
    spawn(runAdd(), u"blocking: add"_s);
}

void BlockListController::remove(const QString &key) {
    spawn(runRemove(key), u"blocking: remove"_s);
}

QCoro::Task<> BlockListController::change(Change operation, QString done, bool clearField) {
    const std::shared_ptr<bool> alive = m_alive;
    // A second change while one is running is ignored silently.
    if (m_busy || !m_container) {
        co_return;
    }
    std::shared_ptr<mikrotik::MikroTikClient> client = m_container->read(mikrotik::mikrotikClientProvider);
    m_busy = true;
    Q_EMIT changed();
    bool succeeded = false;
    try {
        co_await operation(client);
        succeeded = true;
    } catch (...) {
        // On failure there is no reload and the field keeps its text.
        if (*alive) {
            ui_kit::AppSnack::instance().show(userErrorText(std::current_exception()), ui_kit::SnackKind::Error);
        }
    }
    if (!*alive) {
        co_return;
    }
    // busy stays true until the reload finishes, so no new change can start before the list is
    // refreshed.
    if (succeeded) {
        if (clearField) {
            setText(QString());
        }
        ui_kit::AppSnack::instance().show(done, ui_kit::SnackKind::Success);
        co_await reload();
        if (!*alive) {
            co_return;
        }
    }
    m_busy = false;
    Q_EMIT changed();
}

QCoro::Task<> BlockListController::runAdd() {
    const std::shared_ptr<bool> alive = m_alive;
    const QString typed = m_text.trimmed();
    // An empty field, a running change or a missing container does nothing.
    if (typed.isEmpty() || m_busy || !m_container) {
        co_return;
    }
    // A site is blocked at once; a device is blocked only after the user confirms.
    if (sites()) {
        const Change operation = [typed](RouterClient router) { return router->blockSite(typed); };
        co_await change(operation, u"تم حظر "_s + typed, true);
        co_return;
    }
    ui_kit::Confirmation question{u"حظر نهائي"_s, u"حظر الجهاز "_s + typed + u" نهائياً من الهوتسبوت؟"_s, u"حظر"_s,
                                  true};
    const bool go = co_await ui_kit::confirmOver(m_host, std::move(question));
    // Stops if the user cancels or the controller was destroyed while the dialog was open.
    if (!*alive || !go) {
        co_return;
    }
    const Change operation = [typed](RouterClient router) { return router->blockDevice(typed); };
    co_await change(operation, u"تم حظر الجهاز"_s, true);
}

// key is taken by value because the coroutine outlives the caller's argument.
QCoro::Task<> BlockListController::runRemove(QString key) {
    const std::shared_ptr<bool> alive = m_alive;
    if (!m_container) {
        co_return;
    }
    // Every removal asks first, with wording that depends on the kind.
    ui_kit::Confirmation question{u"رفع الحظر"_s,
                                  sites() ? u"إعادة فتح "_s + key + u" لكل العملاء؟"_s
                                          : u"السماح للجهاز "_s + key + u" بالدخول مجدداً؟"_s,
                                  u"رفع الحظر"_s, false};
    const bool go = co_await ui_kit::confirmOver(m_host, std::move(question));
    if (!*alive || !go) {
        co_return;
    }
    if (sites()) {
        const Change operation = [key](RouterClient router) { return router->unblockSite(key); };
        // A removal passes false, so the text typed in the field is kept.
        co_await change(operation, u"تم رفع الحظر عن "_s + key, false);
    } else {
        const Change operation = [key](RouterClient router) { return router->unblockDevice(key); };
        co_await change(operation, u"تم رفع الحظر"_s, false);
    }
}

} // namespace tavix::router_tools
