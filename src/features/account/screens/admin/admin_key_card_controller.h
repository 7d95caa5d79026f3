#pragma once

#include "features/account/screens/admin/admin_common.h"

#include <QString>
#include <optional>
#include <vector>

namespace tavix::account::admin {

// The administrator's encryption key card of the delivery tab: the private key on this device
// against the one published for clients, and the actions that generate, export, import and
// republish it. Each action ends by reading the stored key again.
//
// Dialogs it asks for beyond the shared ones: "keyExport" { text } → true for "نسخ";
// "keyImport" {} → the pasted text or nothing.
class AdminKeyCardController : public AdminTabController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasKey READ hasKey NOTIFY changed)
    // The device key's id; empty when the stored text is unreadable.
    Q_PROPERTY(QString deviceId READ deviceId NOTIFY changed)
    Q_PROPERTY(QString publishedId READ publishedId NOTIFY changed)
    Q_PROPERTY(bool matches READ matches NOTIFY changed)
    Q_PROPERTY(bool persistent READ persistent NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
public:
    explicit AdminKeyCardController(QObject *parent = nullptr);
    explicit AdminKeyCardController(state::ProviderContainer &container, QObject *parent = nullptr);

    bool hasKey() const { return storedKey().has_value(); }
    QString deviceId() const;
    QString publishedId() const;
    bool matches() const;
    bool persistent() const { return m_persistent; }
    bool busy() const { return m_busy; }

    Q_INVOKABLE void generate();
    Q_INVOKABLE void exportKey();
    Q_INVOKABLE void importKey();
    Q_INVOKABLE void republish();

    QCoro::Task<> runGenerate();
    QCoro::Task<> runExport();
    QCoro::Task<> runImport();
    QCoro::Task<> runRepublish();
    QCoro::Task<> loadPersistence();

private:
    void attach(state::ProviderContainer *container);
    std::optional<QString> storedKey() const;
    // Runs one of the card's steps behind the busy flag, then has the stored key read again.
    QCoro::Task<> wrapped(QCoro::Task<> step, QString success);

    std::vector<state::Subscription> m_subscriptions;
    bool m_busy = false;
    bool m_persistent = true;
    // The id of the last key text read, by that text.
    mutable std::optional<std::pair<QString, QString>> m_idCache;
};

} // namespace tavix::account::admin
