#pragma once

#include "core/security/guest_guard.h"
#include "core/state/provider_container.h"
#include "core/utils/app_clock.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

namespace tavix {
namespace detail {
class CompletionSignal;
}
} // namespace tavix

namespace tavix::account {

// The guest listener around the home shell. While it is placed it answers every write the
// guest guard refused with the account upgrade sheet (after the next frame), and it is what
// `blockGuest` and the guest banner open. At most one sheet shows at a time, and none within
// 1.2 s of the last one closing, on the application clock.
class GuestBlockController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
public:
    explicit GuestBlockController(QObject *parent = nullptr);
    explicit GuestBlockController(state::ProviderContainer &container, QObject *parent = nullptr);
    ~GuestBlockController() override;

    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);

    // Opens the upgrade sheet unless one is open or the last closed less than 1.2 s ago;
    // finishes when the sheet closed, at once when none opened. With no listener placed the
    // sheet cannot show: that failure is passed on, after the closing time is noted.
    static QCoro::Task<> open(std::shared_ptr<AppClock> clock);
    static bool sheetOpen();
    static std::optional<QDateTime> lastClosedAt();
    // Forgets the process-wide sheet state (tests only).
    static void resetForTests();

    // The view reports that the sheet it showed has closed.
    Q_INVOKABLE void sheetClosed();

Q_SIGNALS:
    void viewChanged();
    // The view shows the upgrade sheet and calls sheetClosed() once it is gone.
    void showSheet();

private:
    void attach(state::ProviderContainer *container);
    void onBlocked();
    void openSheet();
    QCoro::Task<> present();

    QPointer<state::ProviderContainer> m_container;
    QPointer<QQuickItem> m_view;
    std::shared_ptr<AppClock> m_clock;
    security::BlockedActions::Subscription m_subscription;
    std::shared_ptr<detail::CompletionSignal> m_shown;
};

} // namespace tavix::account
