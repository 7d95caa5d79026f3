#pragma once

// The client's controls of router access: the access tile of the account screen (grant, scope,
// withdrawal, refreshing the router data, card requests) and the dashboard's invitation card.
// The views ask their confirmations first and then call the actions; every action runs behind
// the controller's busy flag and ends in a snack bar.

#include "core/cloud/access_records.h"
#include "core/cloud/account_profile.h"
#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <vector>

namespace tavix::cloud {
class AccountRepository;
}

namespace tavix::admin_delivery {

// The count typed in the request sheet: the trimmed text as a whole number from 1 to 1000, or
// none.
std::optional<int> requestCountOf(const QString &text);
inline const QString requestCountError = QStringLiteral("العدد بين 1 و 1000");

// The line of one request: the count with " كارت", then " • " and its details (profile, the
// number created when it differs, the administration's note) joined by " — ".
QString requestRowText(const cloud::CardRequest &request);

// The tile's lines of a grant: "الراوتر المسموح به", "آخر استخدام" and "آخر دفعة" (empty when
// no cards were delivered).
QString grantRouterText(const cloud::RouterAccessGrant &grant);
QString grantLastUseText(const cloud::RouterAccessGrant &grant);
QString grantLastBatchText(const cloud::RouterAccessGrant &grant);

// Whether the invitation card shows, from what is known of the signed-in user.
bool invitationShown(const std::optional<cloud::AccountProfile> &profile,
                     const std::optional<cloud::RouterAccessGrant> &grant, const QString &publishedKey);

// What both controls share: the busy flag, the guest check and the action runner.
class AccessActions : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
public:
    ~AccessActions() override;
    bool busy() const { return m_busy; }

    // True, after opening the prompt to create an account, for a guest.
    Q_INVOKABLE bool blockGuest();

Q_SIGNALS:
    void changed();

protected:
    AccessActions(state::ProviderContainer *container, QObject *parent);

    // Sets busy, awaits `action`, shows `success` (for `successMs`, 0: the usual time) or the
    // failure's text in the error colour for 6 s, then clears busy; nothing shown once the
    // control has gone.
    QCoro::Task<> run(QCoro::Task<> action, QString success, int successMs = 0);
    void listenTo(const state::ProviderBase &provider);
    // The account repository; null, after an error snack, while the cloud is not ready.
    std::shared_ptr<cloud::AccountRepository> repositoryOrSnack() const;

    QPointer<state::ProviderContainer> m_container;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

private:
    bool m_busy = false;
    std::vector<state::Subscription> m_subscriptions;
};

// "خدمات الإدارة" on the account screen.
class AdminAccessTileController : public AccessActions {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool granted READ granted NOTIFY changed)
    Q_PROPERTY(bool manage READ manage NOTIFY changed)
    Q_PROPERTY(bool keyReady READ keyReady NOTIFY changed)
    Q_PROPERTY(QString routerText READ routerText NOTIFY changed)
    Q_PROPERTY(QString lastUseText READ lastUseText NOTIFY changed)
    Q_PROPERTY(QString lastBatchText READ lastBatchText NOTIFY changed)
    // The first five requests: [{ id, text, status (0 pending, 1 done, 2 rejected), label, pending }].
    Q_PROPERTY(QVariantList requests READ requests NOTIFY changed)
    // Up to 8 hotspot profile names of the active router for the request sheet.
    Q_PROPERTY(QStringList profileChips READ profileChips NOTIFY changed)
public:
    explicit AdminAccessTileController(QObject *parent = nullptr);
    explicit AdminAccessTileController(state::ProviderContainer &container, QObject *parent = nullptr);

    bool loading() const;
    bool granted() const { return grant().has_value(); }
    bool manage() const;
    bool keyReady() const;
    QString routerText() const;
    QString lastUseText() const;
    QString lastBatchText() const;
    QVariantList requests() const;
    QStringList profileChips() const;

    // The first switch: grant (scope kept) or withdraw.
    Q_INVOKABLE void toggle(bool on);
    // The second switch: scope manage or cards.
    Q_INVOKABLE void setManage(bool on);
    // The large button: scope manage in one step.
    Q_INVOKABLE void grantFull();
    // Seals the current router connection again, scope kept.
    Q_INVOKABLE void refreshRouterData();
    // The request sheet's result.
    Q_INVOKABLE void requestCards(int count, const QString &profile, const QString &note);
    Q_INVOKABLE void withdraw(const QString &requestId);
    // The count of the sheet's field, or 0 when it is not one from 1 to 1000.
    Q_INVOKABLE int parseCount(const QString &text) const { return requestCountOf(text).value_or(0); }
    // Starts following the active router's profiles for the chips (the sheet opened).
    Q_INVOKABLE void loadProfileChips();

    QCoro::Task<> runGrant(std::optional<bool> manage, QString success);
    QCoro::Task<> runRevoke();
    QCoro::Task<> runRequest(int count, QString profile, QString note);
    QCoro::Task<> runWithdraw(QString requestId);

private:
    void attach();
    std::optional<cloud::RouterAccessGrant> grant() const;
    bool m_chipsFollowed = false;
};

// The dashboard's "دع إدارة التطبيق تدير راوترك".
class AdminAccessPromptController : public AccessActions {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
public:
    explicit AdminAccessPromptController(QObject *parent = nullptr);
    explicit AdminAccessPromptController(state::ProviderContainer &container, QObject *parent = nullptr);

    bool shown() const;
    // After the view's confirmation: grants with scope manage.
    Q_INVOKABLE void allow();
    QCoro::Task<> runAllow();

private:
    void attach();
};

} // namespace tavix::admin_delivery
