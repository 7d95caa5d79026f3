/*
 * Turns the radar controller's snapshot into what the radar screen binds to: status and TTL texts,
 * a flat tile model, a paired model for two columns, and session actions. The controller owns a
 * RadarController and rebuilds all rows in update whenever the radar, the emergency lock, the
 * query, the sort, the column count or an expansion changes, then emits changed. Router actions
 * share one path: a confirmation dialog, a Change operation run against the current client, an
 * audit record, then an immediate radar rebuild. A shared alive flag, cleared in the destructor,
 * stops coroutines that resume later from touching the controller.
 */
#include "features/router_tools/radar_screen_controller.h"

#include "core/audit/audit_log.h"
#include "core/cloud/account.h"
#include "core/cloud/app_config.h"
#include "core/security/emergency_lock.h"
#include "core/state/view_container.h"
#include "core/utils/error_text.h"
#include "core/utils/formatters.h"
#include "core/utils/tasks.h"
#include "domain/cards/card_status.h"
#include "features/router_tools/radar_controller.h"
#include "features/vault/vault_look.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "infrastructure/mikrotik/mikrotik_client.h"
#include "ui/kit/snack.h"

#include <QColor>
#include <cmath>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace tavix::router_tools {

namespace {

// Role names for the two models; tileOf fills every tile role except expanded, which update adds.
const QList<QByteArray> tileRoles{"key",      "user",    "letters", "suspect", "deviceIcon", "subtitle",
                                  "chips",    "details", "hasCard", "mac",     "batchId", "expanded"};
const QList<QByteArray> pairRoles{"key", "left", "right"};

const QColor suspectColor(0xB4, 0x80, 0x2F);
// Chip colors for the download and upload figures, passed to the tile as color names.
const QColor downloadColor(0x5A, 0x8C, 0xCD);
const QColor uploadColor(0x51, 0x87, 0xCD);

QString deviceIcon(DeviceKind kind) {
    switch (kind) {
    case DeviceKind::phone: return u"smartphone"_s;
    case DeviceKind::computer: return u"computer"_s;
    case DeviceKind::tv: return u"tv"_s;
    case DeviceKind::other: return u"devices_other"_s;
    }
    return u"devices_other"_s;
}

// {text, color, icon}; an empty color is the theme's outline, "primary" the theme's primary.
QVariantMap chip(const QString &text, const QString &color, const QString &icon = {}) {
    return {{u"text"_s, text}, {u"color"_s, color}, {u"icon"_s, icon}};
}

QVariantMap pair(const QString &key, const QString &value) {
    return {{u"key"_s, key}, {u"value"_s, value}};
}

QVariantMap tileOf(const RadarData &data, const mikrotik::ActiveHotspotUser &session) {
    const cards::HotspotCard *card = data.cardOf(session.user);
    const cards::CardBatch *batch = nullptr;
    // The batch lookup runs only when a card exists; without a card there is no batch id to look
    // up.
    if (card) {
        const auto found = data.batchesById.constFind(card->batchId);
        batch = found == data.batchesById.cend() ? nullptr : &*found;
    }
    QString subtitle = (session.hostName.isEmpty() ? u"جهاز غير معروف"_s : session.hostName) + u" • "_s +
                       session.address;
    if (!session.cardProfile.isEmpty()) {
        subtitle += u" • "_s + session.cardProfile;
    }
    QVariantList chips;
    if (!session.loginBy.isEmpty()) {
        chips << chip(session.loginBy, u"primary"_s, u"login"_s);
    }
    if (card) {
        // A card chip takes its color from the card status, with alpha in the hex name; a session
        // without a vault card gets an outline-colored chip.
        chips << chip(card->id, vault::statusColor(card->status).name(QColor::HexArgb), u"confirmation_number"_s);
    } else {
        chips << chip(u"خارج التطبيق"_s, QString());
    }
    chips << chip(u"↓ "_s + fmtBytes(double(session.bytesOut)), downloadColor.name());
    chips << chip(u"↑ "_s + fmtBytes(double(session.bytesIn)), uploadColor.name());

    QVariantList details{pair(u"MAC"_s, session.macAddress), pair(u"IP"_s, session.address),
                         pair(u"مدة الاتصال"_s, session.uptime)};
    if (!session.idleTime.isEmpty()) {
        details << pair(u"خمول"_s, session.idleTime);
    }
    if (!session.loginBy.isEmpty()) {
        details << pair(u"طريقة الدخول"_s, session.loginBy);
    }
    if (!session.server.isEmpty()) {
        details << pair(u"الخادم"_s, session.server);
    }
    details << pair(u"الحالة"_s, u"متصل"_s);
    if (card) {
        details << pair(u"الكارت"_s, card->id + u" • "_s + cards::card_status::label(card->status));
        details << pair(u"الدفعة"_s, card->batchId);
        details << pair(u"البروفايل"_s, card->profile);
        if (card->price > 0) {
            // A sold price replaces the list price when present, but a list price of zero or less
            // hides the row even when sold.
            details << pair(u"السعر"_s, fmtMoney(card->soldPrice.value_or(card->price)));
        }
        // The package row needs a time limit, and a data quota is appended to it only when one is
        // set.
        if (batch && !batch->timeLimit.isEmpty()) {
            QStringList package{batch->timeLimit};
            if (!batch->dataQuota.isEmpty()) {
                package << batch->dataQuota;
            }
            details << pair(u"الباقة"_s, package.join(u" • "_s));
        }
    }
    return {{u"key"_s, session.id},
            {u"user"_s, session.user},
            {u"letters"_s, avatarLetters(session.user)},
            {u"suspect"_s, data.suspect(session.macAddress)},
            {u"deviceIcon"_s, deviceIcon(deviceKind(session.hostName))},
            {u"subtitle"_s, subtitle},
            {u"chips"_s, chips},
            {u"details"_s, details},
            {u"hasCard"_s, card != nullptr},
            {u"mac"_s, session.macAddress},
            {u"batchId"_s, card ? card->batchId : QString()}};
}

} // namespace

RadarScreenController::RadarScreenController(QObject *parent)
    : QObject(parent)
    , m_tiles(tileRoles)
    , m_tileRows(pairRoles) {
    // The parentless constructor binds to the shared view container; the other constructor takes
    // an explicit one.
    attach(state::viewContainer());
}

RadarScreenController::RadarScreenController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_tiles(tileRoles)
    , m_tileRows(pairRoles) {
    attach(&container);
}

RadarScreenController::~RadarScreenController() {
    *m_alive = false;
    if (m_radar) {
        // Disconnecting before dispose keeps dispose's changed signal from calling update on an
        // object being destroyed.
        QObject::disconnect(m_radar.get(), nullptr, this, nullptr);
        m_radar->dispose();
    }
}

void RadarScreenController::attach(state::ProviderContainer *container) {
    m_container = container;
    // Without a container there is no radar, so hasData stays false and every getter falls back to
    // its loading or empty value.
    if (!container) {
        return;
    }
    // make_shared is required because RadarController's coroutines use weak_from_this and
    // shared_from_this.
    m_radar = std::make_shared<RadarController>(*container);
    connect(m_radar.get(), &RadarController::changed, this, &RadarScreenController::update);
    // Config changes only affect macBlockOn, so the screen is told to reread without rebuilding
    // rows.
    m_subscriptions.push_back(container->listen(cloud::appConfigProvider, [this] { Q_EMIT changed(); }));
    std::shared_ptr<security::EmergencyLock> lock = container->read(security::emergencyLockProvider);
    // The lock state feeds ttlSwitchEnabled, so a lock change triggers a full update.
    connect(lock.get(), &security::EmergencyLock::stateChanged, this, &RadarScreenController::update);
    m_radar->start();
    update();
}

void RadarScreenController::setHost(QQuickItem *host) {
    if (host != m_host) {
        m_host = host;
        Q_EMIT hostChanged();
    }
}

std::shared_ptr<mikrotik::MikroTikClient> RadarScreenController::client() const {
    return m_container ? m_container->read(mikrotik::mikrotikClientProvider) : nullptr;
}

bool RadarScreenController::demo() const {
    const auto current = client();
    return current && current->isDemo();
}

QString RadarScreenController::displayName() const {
    const auto current = client();
    return current ? current->displayName() : QString();
}

QString RadarScreenController::subtitle() const {
    return demo() ? u"بيانات تجريبية — ليست من راوترك"_s : u"المتصلون الآن عبر "_s + displayName();
}

bool RadarScreenController::hasData() const {
    return m_radar && m_radar->data().has_value();
}

QString RadarScreenController::phase() const {
    if (hasData()) {
        return u"data"_s;
    }
    // The error phase shows only when no data was ever read and no build is running; a retry after
    // a failure shows loading again.
    return m_radar && m_radar->error() && !m_radar->loading() ? u"error"_s : u"loading"_s;
}

int RadarScreenController::count() const {
    return hasData() ? int(m_radar->data()->sessions.size()) : 0;
}

QString RadarScreenController::countPill() const {
    return fmtInt(count()) + u" متصل الآن"_s;
}

QString RadarScreenController::statusText() const {
    // "Stopped" appears when the last finished build failed.
    if (m_radar && m_radar->error() && !m_radar->loading()) {
        return u"متوقف"_s;
    }
    // This keeps "stopped" while a retry loads over stale data; with no error the text is live
    // once data exists and reading before.
    if (m_radar && m_radar->error() && hasData()) {
        return u"متوقف"_s;
    }
    return hasData() ? u"مباشر"_s : u"جارٍ القراءة"_s;
}

QString RadarScreenController::statusTone() const {
    const QString text = statusText();
    // The tone is derived from statusText so the two can never disagree.
    return text == u"مباشر"_s ? u"live"_s : text == u"متوقف"_s ? u"stopped"_s : u"reading"_s;
}

QDateTime RadarScreenController::fetchedAt() const {
    return hasData() ? m_radar->data()->fetchedAt : QDateTime();
}

QString RadarScreenController::errorTitle() const {
    return u"تعذر قراءة المتصلين من "_s + displayName();
}

QString RadarScreenController::errorText() const {
    return m_radar && m_radar->error() ? userErrorText(m_radar->error()) : QString();
}

QString RadarScreenController::staleText() const {
    if (!hasData() || !m_radar->error()) {
        return {};
    }
    return u"غير متصل — تُعرض آخر بيانات: "_s + userErrorText(m_radar->error());
}

QString RadarScreenController::leaseText() const {
    if (!hasData() || !m_radar->data()->leaseError) {
        return {};
    }
    return u"أسماء الأجهزة غير متاحة (DHCP): "_s + userErrorText(m_radar->data()->leaseError);
}

QString RadarScreenController::ttlPill() const {
    if (!hasData()) {
        return {};
    }
    const RadarData &data = *m_radar->data();
    if (data.ttlError) {
        return u"تعذرت قراءة الحالة"_s;
    }
    if (data.ttl.installed) {
        return data.ttl.allEnabled ? u"قاعدة TTL مفعّلة"_s : u"قاعدة TTL معطّلة"_s;
    }
    return u"لا توجد قاعدة"_s;
}

QString RadarScreenController::ttlPillTone() const {
    if (!hasData()) {
        return {};
    }
    const RadarData &data = *m_radar->data();
    if (data.ttlError) {
        return u"error"_s;
    }
    return data.ttl.installed && data.ttl.allEnabled ? u"accent"_s : u"muted"_s;
}

QString RadarScreenController::ttlPillIcon() const {
    if (!hasData() || m_radar->data()->ttlError) {
        return u"error"_s;
    }
    const mikrotik::TtlRuleStatus &ttl = m_radar->data()->ttl;
    if (!ttl.installed) {
        return u"remove_moderator"_s;
    }
    return ttl.allEnabled ? u"shield"_s : u"gpp_maybe"_s;
}

bool RadarScreenController::ttlEnabled() const {
    return hasData() && m_radar->data()->ttl.allEnabled;
}

bool RadarScreenController::ttlSwitchEnabled() const {
    // The switch is disabled while locked or when the rule state could not be read, so a toggle
    // never acts on an unknown state.
    return hasData() && !locked() && !m_radar->data()->ttlError;
}

QStringList RadarScreenController::ttlExplanation() const {
    if (!hasData()) {
        return {};
    }
    const RadarData &data = *m_radar->data();
    if (data.ttlError) {
        return {u"تعذرت قراءة قاعدة TTL من الراوتر: "_s + userErrorText(data.ttlError)};
    }
    if (data.ttl.installed) {
        return {u"قاعدة mangle change-ttl=1 "_s + (data.ttl.allEnabled ? u"مفعّلة"_s : u"معطّلة"_s) +
                u" — تمنع الأجهزة خلف هاتف يشارك الاتصال (Hotspot/Tethering)."_s};
    }
    return {u"لا توجد قاعدة TTL على الراوتر — سيتم إنشاؤها عند التفعيل."_s,
            u"ملاحظة: RouterOS لا يكشف المشاركة مباشرة؛ هذه القاعدة هي الأداة الفعلية المتاحة."_s};
}

bool RadarScreenController::locked() const {
    return m_container && m_container->read(security::emergencyLockProvider)->state().locked;
}

bool RadarScreenController::macBlockOn() const {
    if (!m_container) {
        return false;
    }
    const cloud::AppConfig &config = m_container->read(cloud::appConfigProvider);
    // The mac_block feature counts only once the config has loaded, so an unloaded config hides
    // blocking.
    return config.loaded && config.feature(u"mac_block"_s);
}

void RadarScreenController::setQuery(const QString &query) {
    if (query != m_query) {
        m_query = query;
        update();
    }
}

void RadarScreenController::setSortIndex(int index) {
    // Out-of-range indices clamp, e.g. 7 becomes name and -1 becomes uptime. The cast relies on
    // radarSorts listing the enum in declaration order.
    const RadarSort sort = RadarSort(std::clamp(index, 0, int(std::size(radarSorts)) - 1));
    if (sort != m_sort) {
        m_sort = sort;
        update();
    }
}

QString RadarScreenController::sortTooltip() const {
    return u"الترتيب: "_s + label(m_sort);
}

QStringList RadarScreenController::sortLabels() const {
    QStringList labels;
    for (RadarSort sort : radarSorts) {
        labels << label(sort);
    }
    return labels;
}

QString RadarScreenController::emptyTitle() const {
    // Separates "no sessions at all" from "sessions filtered out by the query"; it is empty while
    // tiles show.
    if (count() == 0) {
        return u"لا يوجد متصلون الآن"_s;
    }
    return m_tiles.count() == 0 ? u"لا نتائج مطابقة"_s : QString();
}

QString RadarScreenController::emptySubtitle() const {
    if (count() == 0) {
        return u"ستظهر الأجهزة هنا فور دخولها إلى الهوتسبوت"_s;
    }
    return m_tiles.count() == 0 ? u"غيّر نص البحث"_s : QString();
}

void RadarScreenController::update() {
    QList<QVariantMap> rows;
    QSet<QString> present;
    if (hasData()) {
        const RadarData &data = *m_radar->data();
        for (const mikrotik::ActiveHotspotUser &session : radarView(data, m_query, m_sort)) {
            QVariantMap tile = tileOf(data, session);
            // Expansion is kept by session id, so a tile stays open across refreshes and re-sorts.
            tile.insert(u"expanded"_s, m_expanded.contains(session.id));
            rows << tile;
        }
        // present covers all sessions, not just the filtered view, so a search that hides a tile
        // does not collapse it.
        for (const mikrotik::ActiveHotspotUser &session : data.sessions) {
            present.insert(session.id);
        }
    }
    // A session that went takes its open state with it.
    m_expanded.intersect(present);
    QList<QVariantMap> pairs;
    // With two columns, rows pair as (0,1), (2,3), and an odd last row gets an empty right. The
    // key joins both ids, e.g. "a|b" or "a|", so a pair's key changes with its members.
    for (qsizetype i = 0; i < rows.size(); i += m_columns) {
        const QVariantMap &left = rows.at(i);
        const QVariantMap right = m_columns > 1 && i + 1 < rows.size() ? rows.at(i + 1) : QVariantMap();
        pairs << QVariantMap{{u"key"_s, left.value(u"key"_s).toString() + u"|"_s + right.value(u"key"_s).toString()},
                             {u"left"_s, left},
                             {u"right"_s, right}};
    }
    m_tiles.setRows(std::move(rows));
    m_tileRows.setRows(std::move(pairs));
    Q_EMIT changed();
}

void RadarScreenController::setColumns(int columns) {
    columns = std::clamp(columns, 1, 2);
    if (columns != m_columns) {
        m_columns = columns;
        update();
    }
}

int RadarScreenController::columnsFor(double width) {
    // Two columns start at width 612 since floor(624/312) = 2, while 611 gives floor(623/312) = 1;
    // the clamp keeps narrow widths at one column.
    return std::clamp(int(std::floor((width + 12) / 312)), 1, 2);
}

void RadarScreenController::toggleExpanded(const QString &sessionId) {
    // remove returns false for an id not present, which then opens it, so one call toggles either
    // way.
    if (!m_expanded.remove(sessionId)) {
        m_expanded.insert(sessionId);
    }
    update();
}

std::optional<mikrotik::ActiveHotspotUser> RadarScreenController::session(const QString &id) const {
    if (!hasData()) {
        return std::nullopt;
    }
    // Lookup is by session id over all sessions, including ones hidden by the query.
    for (const mikrotik::ActiveHotspotUser &one : m_radar->data()->sessions) {
        if (one.id == id) {
            return one;
        }
    }
    return std::nullopt;
}

void RadarScreenController::refresh() {
    spawn(refreshNow(), u"radar: refresh"_s);
}

QCoro::Task<> RadarScreenController::refreshNow() {
    // The local copy keeps the radar alive across the await even if this controller is destroyed
    // meanwhile.
    std::shared_ptr<RadarController> radar = m_radar;
    if (!radar) {
        co_return;
    }
    // invalidate drops the pending timer and starts a build at once, and settled then waits for it
    // to finish.
    radar->invalidate();
    co_await radar->settled();
}

QCoro::Task<bool> RadarScreenController::ask(ui_kit::Confirmation question) {
    // When cloud::blockGuest returns true for this container, the answer is false and no dialog is
    // shown.
    if (!m_container || cloud::blockGuest(*m_container)) {
        co_return false;
    }
    co_return co_await ui_kit::confirmOver(m_host, std::move(question));
}

void RadarScreenController::failed(std::exception_ptr error) {
    ui_kit::AppSnack::instance().show(userErrorText(error), ui_kit::SnackKind::Error);
}

QCoro::Task<> RadarScreenController::audit(QString entityId, QJsonObject details) {
    // Copied into a QPointer so a container destroyed before the await is caught and skipped.
    QPointer<state::ProviderContainer> container = m_container;
    if (!container) {
        co_return;
    }
    std::shared_ptr<audit::AuditLog> log = container->read(audit::auditLogProvider);
    co_await log->record(audit::AuditAction::routerAction, u"router"_s, entityId, details);
}

void RadarScreenController::disconnectSession(const QString &sessionId) {
    spawn(runDisconnect(sessionId), u"radar: disconnect"_s);
}
void RadarScreenController::resetCookie(const QString &sessionId) {
    spawn(runCookieReset(sessionId), u"radar: cookie reset"_s);
}
void RadarScreenController::blockSession(const QString &sessionId) {
    spawn(runBlock(sessionId), u"radar: block"_s);
}
void RadarScreenController::setTtl(bool on) {
    spawn(runTtl(on), u"radar: ttl rule"_s);
}

void RadarScreenController::openBatch(const QString &sessionId) {
    const std::optional<mikrotik::ActiveHotspotUser> one = session(sessionId);
    // session() yields a value only when data exists, so dereferencing data here is covered.
    const cards::HotspotCard *card = one ? m_radar->data()->cardOf(one->user) : nullptr;
    if (card) {
        Q_EMIT batchRequested(card->batchId, card->id, one->user);
    }
}

QCoro::Task<> RadarScreenController::change(QString entityId, Change operation) {
    // Copied by value so the flag outlives this controller while the coroutine is suspended.
    const std::shared_ptr<bool> alive = m_alive;
    try {
        std::shared_ptr<mikrotik::MikroTikClient> router = client();
        const QJsonObject details = co_await operation(router);
        // If the controller went away during the router call, the audit and rebuild are skipped;
        // the router change itself has already happened.
        if (!*alive) {
            co_return;
        }
        co_await audit(entityId, details);
        if (*alive) {
            // The rebuild shows the action's effect without waiting for the next timer tick.
            m_radar->invalidate();
        }
    } catch (...) {
        // A failure in the operation or in the audit lands here and is shown as an error snack.
        if (*alive) {
            failed(std::current_exception());
            update(); // a switch shows the last read state again
        }
    }
}

QCoro::Task<> RadarScreenController::runDisconnect(QString sessionId) {
    const std::shared_ptr<bool> alive = m_alive;
    const std::optional<mikrotik::ActiveHotspotUser> one = session(sessionId);
    // springBack is emitted on the early exit and after the dialog, so the screen can restore the
    // tile whether or not the disconnect goes ahead.
    if (!one || locked()) {
        Q_EMIT springBack(sessionId);
        co_return;
    }
    ui_kit::Confirmation question{u"فصل "_s + one->user + u"؟"_s, u"سيُفصل المستخدم فوراً ويمكنه إعادة الدخول."_s,
                                  u"تأكيد"_s, false};
    const bool go = co_await ask(std::move(question));
    if (!*alive) {
        co_return;
    }
    Q_EMIT springBack(sessionId);
    if (!go) {
        co_return;
    }
    // Id and MAC are captured by value because the session may vanish from the snapshot before the
    // operation runs.
    const Change operation = [id = one->id, mac = one->macAddress](RouterClient router) -> QCoro::Task<QJsonObject> {
        co_await router->disconnectActive(id);
        const QJsonObject details{{u"action"_s, u"disconnect"_s}, {u"mac"_s, mac}};
        co_return details;
    };
    co_await change(one->user, operation);
}

QCoro::Task<> RadarScreenController::runCookieReset(QString sessionId) {
    const std::shared_ptr<bool> alive = m_alive;
    const std::optional<mikrotik::ActiveHotspotUser> one = session(sessionId);
    if (!one || locked()) {
        co_return;
    }
    ui_kit::Confirmation question{u"إعادة تعيين MAC Cookie؟"_s,
                                  u"سيُحذف الكوكي المرتبط بـ "_s + one->macAddress +
                                      u" وسيُطلب من الجهاز إدخال الكارت مجدداً."_s,
                                  u"تأكيد"_s, false};
    const bool go = co_await ask(std::move(question));
    if (!*alive || !go) {
        co_return;
    }
    const Change operation = [mac = one->macAddress](RouterClient router) -> QCoro::Task<QJsonObject> {
        const int removed = co_await router->resetMacCookie(mac);
        const QJsonObject details{{u"action"_s, u"reset-mac-cookie"_s}, {u"removed"_s, removed}};
        co_return details;
    };
    // The audit entity is the MAC, not the user, since the cookie belongs to the device.
    co_await change(one->macAddress, operation);
}

QCoro::Task<> RadarScreenController::runBlock(QString sessionId) {
    const std::shared_ptr<bool> alive = m_alive;
    const std::optional<mikrotik::ActiveHotspotUser> one = session(sessionId);
    // Blocking also needs the mac_block feature, checked again here so that a call made while the
    // feature is off does nothing.
    if (!one || locked() || !macBlockOn()) {
        co_return;
    }
    ui_kit::Confirmation question{u"حظر "_s + one->user + u" نهائياً؟"_s,
                                  u"سيُمنع الجهاز "_s + one->macAddress +
                                      u" من الدخول للهوتسبوت نهائياً حتى ترفع الحظر من «حظر المواقع والأجهزة». هل أنت متأكد؟"_s,
                                  u"تأكيد"_s, true};
    const bool go = co_await ask(std::move(question));
    if (!*alive || !go) {
        co_return;
    }
    const Change operation = [id = one->id, mac = one->macAddress,
                              user = one->user](RouterClient router) -> QCoro::Task<QJsonObject> {
        // A blockDevice failure ends the operation before any disconnect and reaches change's
        // error handling.
        co_await router->blockDevice(mac, user);
        try {
            co_await router->disconnectActive(id);
        } catch (...) {
            // The block holds; the session ends on its own.
        }
        const QJsonObject details{{u"action"_s, u"mac-block"_s}, {u"user"_s, user}};
        co_return details;
    };
    co_await change(one->macAddress, operation);
}

QCoro::Task<> RadarScreenController::runTtl(bool on) {
    // When the switch may not act, update republishes the last read state so the switch flips
    // back.
    if (!ttlSwitchEnabled()) {
        update();
        co_return;
    }
    const Change operation = [on](RouterClient router) -> QCoro::Task<QJsonObject> {
        // The audit details record only the requested state; the rule itself is created or toggled
        // by setTtlRule.
        co_await router->setTtlRule(on);
        const QJsonObject details{{u"enabled"_s, on}};
        co_return details;
    };
    co_await change(u"ttl-rule"_s, operation);
}

} // namespace tavix::router_tools
