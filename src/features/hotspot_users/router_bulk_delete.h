#pragma once

#include "features/hotspot_users/hotspot_user_view.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <chrono>
#include <optional>

namespace tavix::hotspot {

// Which users the bulk delete takes, in the order of its chips.
enum class RouterBulkScope { all, disabled, expired, unused, used, outside };
// When their cards were generated, in the order of its chips.
enum class RouterBulkAge { any, last24h, last7d, older30d };

QString scopeLabel(RouterBulkScope scope);
QString ageLabel(RouterBulkAge age);
const std::array<RouterBulkScope, 6> &allScopes();
const std::array<RouterBulkAge, 4> &allAges();

bool scopeMatches(RouterBulkScope scope, const HotspotUserView &view, const QDateTime &now);
// A user's generation time is its batch's creation, else its card's; users without a card have none.
std::optional<QDateTime> generatedAt(const HotspotUserView &view);
bool ageMatches(RouterBulkAge age, const HotspotUserView &view, const QDateTime &now);
// The users, in their order, that match the scope and the age and, with `skipOnline`, have no session.
QList<HotspotUserView> selectRouterBulk(const QList<HotspotUserView> &users, RouterBulkScope scope,
                                        RouterBulkAge age, bool skipOnline, const QDateTime &now);

// The bulk delete sheet's choices, counts and preview over one snapshot, and its typed-count
// confirmation. It deletes nothing: `chosen` hands the users to whoever opened the sheet.
class RouterBulkDeleteController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString intro READ intro NOTIFY changed)
    // [{value, label, selected}]
    Q_PROPERTY(QVariantList scopeChips READ scopeChips NOTIFY changed)
    Q_PROPERTY(QVariantList ageChips READ ageChips NOTIFY changed)
    Q_PROPERTY(QString ageNote READ ageNote NOTIFY changed)
    Q_PROPERTY(bool skipOnline READ skipOnline WRITE setSkipOnline NOTIFY changed)
    Q_PROPERTY(int matchingCount READ matchingCount NOTIFY changed)
    Q_PROPERTY(QString pillText READ pillText NOTIFY changed)
    Q_PROPERTY(QColor pillColor READ pillColor NOTIFY changed)
    Q_PROPERTY(QString preview READ preview NOTIFY changed)
    Q_PROPERTY(QString deleteText READ deleteText NOTIFY changed)
public:
    explicit RouterBulkDeleteController(QObject *parent = nullptr);

    void open(HotspotUsersSnapshot snapshot);
    // The time every count is taken at; the clock's time unless a test sets it.
    void setNow(QDateTime now) { m_now = std::move(now); }

    QString intro() const;
    QVariantList scopeChips() const;
    QVariantList ageChips() const;
    QString ageNote() const;
    bool skipOnline() const { return m_skipOnline; }
    void setSkipOnline(bool on);
    int matchingCount() const { return int(matching().size()); }
    QString pillText() const;
    QColor pillColor() const;
    QString preview() const;
    QString deleteText() const;

    RouterBulkScope scope() const { return m_scope; }
    RouterBulkAge age() const { return m_age; }
    QList<HotspotUserView> matching() const;

    Q_INVOKABLE void setScope(int scope);
    Q_INVOKABLE void setAge(int age);
    // {title, body, label} of the confirmation for the users matching now; empty when none match.
    Q_INVOKABLE QVariantMap question();
    // Whether the typed text is the count of the question (blanks and Arabic-Indic digits allowed).
    Q_INVOKABLE bool confirmEnabled(const QString &typed) const;
    // The confirmation's delete: hands over the users the question was asked for.
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void reportClosed() { Q_EMIT closed(); }

Q_SIGNALS:
    void changed();
    void chosen(const QList<tavix::hotspot::HotspotUserView> &users);
    void closed();

private:
    QDateTime now() const;

    HotspotUsersSnapshot m_snapshot;
    std::optional<QDateTime> m_now;
    RouterBulkScope m_scope = RouterBulkScope::disabled;
    RouterBulkAge m_age = RouterBulkAge::any;
    bool m_skipOnline = true;
    QList<HotspotUserView> m_asked;
};

} // namespace tavix::hotspot
