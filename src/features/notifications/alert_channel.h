#pragma once

#include <QString>

namespace tavix::notifications {

// How urgently the desktop should present a notification of a channel.
enum class ChannelImportance { low, normal, high };

// The channels notifications are grouped by, in the order the alert settings list them.
enum class AlertChannel { routerStatus, lowStock, dailySummary, cardExpiry, adminPanel };

struct ChannelDetails {
    QString id;
    QString name;
    QString description;
    ChannelImportance importance;
};

const ChannelDetails &channelDetails(AlertChannel channel);

// Whether notifications can be shown, as the alert settings screen tells it.
enum class NotificationPermission { granted, denied, unknown, unsupported };

QString permissionLabel(NotificationPermission permission);

} // namespace tavix::notifications
