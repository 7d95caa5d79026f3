#pragma once

// A notification service that records every call the alert rules make: what a notification
// server would be asked to show, schedule and withdraw, with our own ids.

#include "features/notifications/notification_service.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tavix::notifications::test {

class RecordingService final : public NotificationService {
public:
    struct Call {
        QString kind; // "show", "schedule" or "cancel"
        int id = 0;
        QString title;
        QString body;
        AlertChannel channel = AlertChannel::routerStatus;
        QDateTime at;
    };
    QList<Call> calls;
    // What the platform answers: whether notices can be shown, the permission, and the
    // permission after a request.
    bool supported = true;
    NotificationPermission permission = NotificationPermission::granted;
    std::optional<NotificationPermission> afterRequest;
    int requests = 0;

    QList<Call> take() { return std::exchange(calls, {}); }

    QCoro::Task<bool> init() override { co_return supported; }
    QCoro::Task<> show(int id, QString title, QString body, AlertChannel channel) override {
        calls.append({QStringLiteral("show"), id, title, body, channel, {}});
        co_return;
    }
    QCoro::Task<> scheduleOnce(QDateTime at, int id, QString title, QString body, AlertChannel channel) override {
        calls.append({QStringLiteral("schedule"), id, title, body, channel, at});
        co_return;
    }
    QCoro::Task<> cancel(int id) override {
        calls.append({QStringLiteral("cancel"), id, {}, {}, AlertChannel::routerStatus, {}});
        co_return;
    }
    QCoro::Task<NotificationPermission> permissionStatus() override { co_return permission; }
    QCoro::Task<bool> requestPermission() override {
        ++requests;
        if (afterRequest) {
            permission = *afterRequest;
        }
        co_return permission == NotificationPermission::granted;
    }
};

} // namespace tavix::notifications::test
