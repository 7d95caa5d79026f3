#include "features/hotspot_users/router_bulk_delete.h"

#include "core/state/view_container.h"
#include "core/utils/app_clock.h"
#include "core/utils/formatters.h"

#include <QColor>

using namespace Qt::StringLiterals;

namespace tavix::hotspot {

QString scopeLabel(RouterBulkScope scope) {
    switch (scope) {
    case RouterBulkScope::all: return u"كل الكروت"_s;
    case RouterBulkScope::disabled: return u"المعطّلة"_s;
    case RouterBulkScope::expired: return u"المنتهية"_s;
    case RouterBulkScope::unused: return u"غير المستخدمة"_s;
    case RouterBulkScope::used: return u"المستخدمة"_s;
    case RouterBulkScope::outside: return u"خارج التطبيق"_s;
    }
    return {};
}

QString ageLabel(RouterBulkAge age) {
    switch (age) {
    case RouterBulkAge::any: return u"كل الأزمنة"_s;
    case RouterBulkAge::last24h: return u"المولَّدة آخر 24 ساعة"_s;
    case RouterBulkAge::last7d: return u"المولَّدة آخر 7 أيام"_s;
    case RouterBulkAge::older30d: return u"الأقدم من 30 يوماً"_s;
    }
    return {};
}

const std::array<RouterBulkScope, 6> &allScopes() {
    static const std::array<RouterBulkScope, 6> scopes{RouterBulkScope::all,    RouterBulkScope::disabled,
                                                       RouterBulkScope::expired, RouterBulkScope::unused,
                                                       RouterBulkScope::used,   RouterBulkScope::outside};
    return scopes;
}

const std::array<RouterBulkAge, 4> &allAges() {
    static const std::array<RouterBulkAge, 4> ages{RouterBulkAge::any, RouterBulkAge::last24h, RouterBulkAge::last7d,
                                                   RouterBulkAge::older30d};
    return ages;
}

bool scopeMatches(RouterBulkScope scope, const HotspotUserView &view, const QDateTime &now) {
    switch (scope) {
    case RouterBulkScope::all: return true;
    case RouterBulkScope::disabled: return view.user().disabled;
    case RouterBulkScope::expired: return view.expiredAt(now);
    case RouterBulkScope::unused: return view.neverUsed();
    case RouterBulkScope::used: return !view.neverUsed();
    case RouterBulkScope::outside: return !view.card().has_value();
    }
    return false;
}

std::optional<QDateTime> generatedAt(const HotspotUserView &view) {
    if (view.batch() && view.batch()->createdAt.isValid()) {
        return view.batch()->createdAt;
    }
    if (view.card() && view.card()->createdAt.isValid()) {
        return view.card()->createdAt;
    }
    return std::nullopt;
}

bool ageMatches(RouterBulkAge age, const HotspotUserView &view, const QDateTime &now) {
    qint64 maxAgeSecs = 0;
    bool within = true;
    switch (age) {
    case RouterBulkAge::any: return true;
    case RouterBulkAge::last24h: maxAgeSecs = 24 * 3600; break;
    case RouterBulkAge::last7d: maxAgeSecs = 7 * 86400; break;
    case RouterBulkAge::older30d: maxAgeSecs = 30 * 86400, within = false; break;
    }
    const std::optional<QDateTime> at = generatedAt(view);
    if (!at) {
        return false;
    }
    const bool inside = at->msecsTo(now) <= maxAgeSecs * 1000;
    return within ? inside : !inside;
}

QList<HotspotUserView> selectRouterBulk(const QList<HotspotUserView> &users, RouterBulkScope scope,
                                        RouterBulkAge age, bool skipOnline, const QDateTime &now) {
    QList<HotspotUserView> chosen;
    for (const HotspotUserView &view : users) {
        if (scopeMatches(scope, view, now) && ageMatches(age, view, now) && !(skipOnline && view.session())) {
            chosen.append(view);
        }
    }
    return chosen;
}

RouterBulkDeleteController::RouterBulkDeleteController(QObject *parent) : QObject(parent) {}

void RouterBulkDeleteController::open(HotspotUsersSnapshot snapshot) {
    m_snapshot = std::move(snapshot);
    Q_EMIT changed();
}

QDateTime RouterBulkDeleteController::now() const {
    if (m_now) {
        return *m_now;
    }
    state::ProviderContainer *container = state::viewContainer();
    return container ? container->read(appClockProvider)->now() : QDateTime::currentDateTime();
}

QString RouterBulkDeleteController::intro() const {
    return u"اختر أيّ الكروت تريد حذفها من راوترك. العدد يُحسب من آخر قراءة للراوتر ("_s +
           fmtInt(m_snapshot.users().size()) + u" مستخدم)."_s;
}

QVariantList RouterBulkDeleteController::scopeChips() const {
    const QDateTime at = now();
    QVariantList chips;
    for (RouterBulkScope scope : allScopes()) {
        int count = 0;
        for (const HotspotUserView &view : m_snapshot.users()) {
            count += scopeMatches(scope, view, at) ? 1 : 0;
        }
        chips.append(QVariantMap{{u"value"_s, int(scope)},
                                 {u"label"_s, scopeLabel(scope) + u" ("_s + fmtInt(count) + u')'},
                                 {u"selected"_s, scope == m_scope}});
    }
    return chips;
}

QVariantList RouterBulkDeleteController::ageChips() const {
    QVariantList chips;
    for (RouterBulkAge age : allAges()) {
        chips.append(QVariantMap{{u"value"_s, int(age)}, {u"label"_s, ageLabel(age)}, {u"selected"_s, age == m_age}});
    }
    return chips;
}

QString RouterBulkDeleteController::ageNote() const {
    if (m_age == RouterBulkAge::any) {
        return {};
    }
    int unknown = 0;
    for (const HotspotUserView &view : m_snapshot.users()) {
        unknown += generatedAt(view) ? 0 : 1;
    }
    if (unknown == 0) {
        return {};
    }
    return u"التاريخ يُعرف لكروت المخزن فقط؛ "_s + fmtInt(unknown) + u" كارت خارج التطبيق لا يدخل في مرشّح الزمن."_s;
}

void RouterBulkDeleteController::setSkipOnline(bool on) {
    if (on != m_skipOnline) {
        m_skipOnline = on;
        Q_EMIT changed();
    }
}

QList<HotspotUserView> RouterBulkDeleteController::matching() const {
    return selectRouterBulk(m_snapshot.users(), m_scope, m_age, m_skipOnline, now());
}

QString RouterBulkDeleteController::pillText() const { return fmtInt(matchingCount()) + u" كارت سيُحذف"_s; }

QColor RouterBulkDeleteController::pillColor() const {
    return matchingCount() > 0 ? QColor(0xB4, 0x55, 0x4D) : QColor(0x7D, 0x76, 0x69);
}

QString RouterBulkDeleteController::preview() const {
    const QList<HotspotUserView> users = matching();
    if (users.isEmpty()) {
        return u"لا شيء يطابق المعيار"_s;
    }
    QStringList names;
    for (int i = 0; i < users.size() && i < 6; ++i) {
        names << users[i].user().name;
    }
    return names.join(u"، "_s) + (users.size() >= 7 ? u" …"_s : QString());
}

QString RouterBulkDeleteController::deleteText() const {
    return u"حذف "_s + fmtInt(matchingCount()) + u" من الراوتر"_s;
}

void RouterBulkDeleteController::setScope(int scope) {
    if (scope >= 0 && scope < int(allScopes().size()) && RouterBulkScope(scope) != m_scope) {
        m_scope = RouterBulkScope(scope);
        Q_EMIT changed();
    }
}

void RouterBulkDeleteController::setAge(int age) {
    if (age >= 0 && age < int(allAges().size()) && RouterBulkAge(age) != m_age) {
        m_age = RouterBulkAge(age);
        Q_EMIT changed();
    }
}

QVariantMap RouterBulkDeleteController::question() {
    m_asked = matching();
    if (m_asked.isEmpty()) {
        return {};
    }
    int withCard = 0;
    for (const HotspotUserView &view : m_asked) {
        withCard += view.card() ? 1 : 0;
    }
    const QString n = fmtInt(m_asked.size());
    QString body = scopeLabel(m_scope) + u" • "_s + ageLabel(m_age);
    if (m_skipOnline) {
        body += u" • بلا المتصلين الآن"_s;
    }
    body += u"\nسيُحذفون من الراوتر فوراً"_s;
    if (withCard > 0) {
        body += u"، و"_s + fmtInt(withCard) + u" كارت في المخزن تصبح «ملغاة» (بلا استرجاع مالي)"_s;
    }
    body += u". لا يمكن التراجع."_s;
    return {{u"title"_s, u"حذف "_s + n + u" كارت من الراوتر؟"_s},
            {u"body"_s, body},
            {u"label"_s, u"اكتب العدد "_s + n + u" للتأكيد"_s}};
}

bool RouterBulkDeleteController::confirmEnabled(const QString &typed) const {
    return !m_asked.isEmpty() && normalizeDigits(typed.trimmed()) == QString::number(m_asked.size());
}

void RouterBulkDeleteController::confirm() {
    if (!m_asked.isEmpty()) {
        Q_EMIT chosen(m_asked);
    }
}

} // namespace tavix::hotspot
