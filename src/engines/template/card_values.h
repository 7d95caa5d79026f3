#pragma once

#include <QHash>
#include <QString>

namespace tavix::templates {

// The texts of one card by key: "id", "serial", "batch_id", "username", "password", "profile",
// "data", "time", "time_mode", "time_window", "expiry", "price", "created_at". A missing key
// reads as the empty text.
using CardValues = QHash<QString, QString>;

} // namespace tavix::templates
