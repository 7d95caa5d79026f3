#pragma once

// A change to a card that is already on the router, planned per card as absolute router values
// with the Arabic lines that describe it.

#include "core/utils/app_exception.h"
#include "engines/batch/router_user_format.h"
#include "features/hotspot_users/hotspot_user_view.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <optional>
#include <utility>

namespace tavix::hotspot {

// What the user asked to change; unset fields are left alone. A set value beats an add value
// of the same quantity.
struct CardEdit {
    std::optional<std::chrono::seconds> addTime;
    std::optional<std::chrono::seconds> setTime;
    std::optional<qint64> addBytes;
    std::optional<qint64> setBytes; // 0: no limit
    bool resetCounters = false;
    std::optional<QString> profile;
    std::optional<QString> password;
    std::optional<bool> disabled;
    bool disconnect = false;

    bool isEmpty() const;
};

// Where a card's time lives on the router, in this order.
enum class CardTimeTarget { tavixMarker, vuvazuvMinutes, limitUptime };

namespace card_time_target {
// "محرك تافكس برو (ZQV)", "عدّادك على الراوتر (التعليق = الدقائق)", "المايكروتيك عبر limit-uptime".
QString label(CardTimeTarget target);
// The value's name as the audit log keeps it: "tavixMarker", "vuvazuvMinutes", "limitUptime".
QString name(CardTimeTarget target);
} // namespace card_time_target

// The plan for one card. Every value is absolute, worked out from the view; a null value stays
// as it is on the router and in the vault.
struct CardEditPlan {
    std::optional<QString> comment;
    std::optional<QString> limitUptime; // RouterOS duration text
    std::optional<qint64> limitBytesTotal; // 0: no limit
    std::optional<QString> password;
    std::optional<QString> profile;
    std::optional<bool> disabled;
    bool resetCounters = false;
    bool disconnect = false;
    QStringList changes;
    std::optional<QString> timeLimit; // the vault's labels
    std::optional<QString> dataQuota;
    std::optional<CardTimeTarget> timeBy;
    std::optional<QString> warning;

    bool isEmpty() const;

    static CardEditPlan of(const HotspotUserView &view, const CardEdit &edit, const batch::RouterUserFormat &format,
                           const QDateTime &now);
    static CardTimeTarget timeTargetOf(const HotspotUserView &view, const batch::RouterUserFormat &format);
    // The old cap as the same multiple (1 to 100) of the new validity as it was of the old one;
    // none when there is no cap or no validity to scale.
    static std::optional<QString> scaledUptimeCap(std::optional<std::chrono::seconds> oldCap, qint64 oldSeconds,
                                                  qint64 newSeconds);
};

struct CardEditReport {
    QStringList changes;
    bool changed() const { return !changes.isEmpty(); }
};

struct BulkEditReport {
    QList<CardEditReport> reports;
    // Router user name → failure text, in the order the cards were edited.
    QList<std::pair<QString, QString>> failures;
    // Router user name → the router steps done before its failure.
    QList<std::pair<QString, QStringList>> done;
};

// Names of the router steps of one card's edit, in the order they are sent.
namespace card_edit_step {
inline const QString limits = QStringLiteral("الحدود والتعليق");
inline const QString profile = QStringLiteral("البروفايل");
inline const QString reset = QStringLiteral("تصفير العدّادات");
QString disabled(bool disabled); // "التعطيل" / "التفعيل"
} // namespace card_edit_step

// A router step of one card's edit failed; the steps before it stay on the router.
class CardEditException : public AppException {
public:
    CardEditException(QStringList done, std::exception_ptr cause);
    const QStringList &done() const { return m_done; }
    const std::exception_ptr &cause() const { return m_cause; }

    static QString messageOf(const QStringList &done, const std::exception_ptr &cause);

private:
    QStringList m_done;
    std::exception_ptr m_cause;
};

} // namespace tavix::hotspot
