#pragma once

// Public face: the reports screen's controller and its label rules, opened from the dashboard's
// reports tile and the financials header.

#include "core/state/provider_container.h"
#include "features/reports/reports_repository.h"
#include "features/reports/usage_sampler.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <memory>
#include <optional>

namespace tavix::reports {

// "7/3" for 7 March.
QString dayLabel(const QDateTime &day);
// "09:00–10:00", "23:00–00:00".
QString hourRange(int hour);
// The name trimmed, "—" when empty, cut to 7 characters and "…" beyond 8.
QString shortName(const QString &name);

// The reports screen: the period of the sales, breakdown and peak tabs (7, 30 or 90 days, 30
// at first), the range of the usage tab (24 hours at first), and each tab's state worded for
// the view: "state" (loading, error or data), "error", and the tab's figures, sections and
// charts. A tab's providers are read only once the tab has been shown.
class ReportsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int days READ days NOTIFY daysChanged)
    Q_PROPERTY(int range READ range NOTIFY rangeChanged)
    Q_PROPERTY(QVariantMap sales READ sales NOTIFY changed)
    Q_PROPERTY(QVariantMap breakdown READ breakdown NOTIFY changed)
    Q_PROPERTY(QVariantMap peak READ peak NOTIFY changed)
    Q_PROPERTY(QVariantMap usage READ usage NOTIFY changed)
    Q_PROPERTY(QVariantList refreshing READ refreshing NOTIFY refreshingChanged)
public:
    explicit ReportsController(QObject *parent = nullptr);
    explicit ReportsController(state::ProviderContainer &container, QObject *parent = nullptr);
    ~ReportsController() override;

    int days() const { return m_days; }
    int range() const { return int(m_range); }
    QVariantMap sales() const { return m_tabs[0]; }
    QVariantMap breakdown() const { return m_tabs[1]; }
    QVariantMap peak() const { return m_tabs[2]; }
    QVariantMap usage() const { return m_tabs[3]; }
    QVariantList refreshing() const;

    // The tab has been built: its providers are read from now on.
    Q_INVOKABLE void showTab(int tab);
    Q_INVOKABLE void setDays(int days);
    // 0 = 24 hours, 1 = 7 days, 2 = 30 days.
    Q_INVOKABLE void setRange(int range);
    // The tab's pull to refresh or retry; the indicator stays until its reports are there.
    Q_INVOKABLE void refresh(int tab);
    QCoro::Task<> refreshTab(int tab);

Q_SIGNALS:
    void daysChanged();
    void rangeChanged();
    void changed();
    void refreshingChanged();

private:
    void subscribe();
    void rebuild();
    QVariantMap buildSales() const;
    QVariantMap buildBreakdown() const;
    QVariantMap buildPeak() const;
    QVariantMap buildUsage() const;
    QString currency() const;

    QPointer<state::ProviderContainer> m_container;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    int m_days = 30;
    UsageRange m_range = UsageRange::day;
    std::array<bool, 4> m_shown{};
    std::array<bool, 4> m_refreshing{};
    std::array<QVariantMap, 4> m_tabs;
    std::vector<state::Subscription> m_subscriptions;
    state::Subscription m_identity;
};

} // namespace tavix::reports
