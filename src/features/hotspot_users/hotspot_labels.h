#pragma once

#include <QString>

#include <optional>

namespace tavix::hotspot {

// The time of a RouterOS duration text as the users screen words it: whole days, whole hours,
// whole minutes, else the two-unit duration; empty for no text or no time.
QString timeLabelOf(const std::optional<QString> &routerDuration);
// VuvaZuv minutes: "30 دقيقة", "120 دقيقة (2 ساعتان)", "2880 دقيقة (2 يومان)".
QString minutesLabel(qint64 minutes);
// Bytes as gigabytes with at most two decimals: "1.5 GB"; empty for none or 0 and below.
QString dataLabelOf(std::optional<qint64> bytes);

} // namespace tavix::hotspot
