#pragma once

// Switches this process's local time zone (Qt's local time and the C library's, which SQLite's
// 'localtime' uses) while it lives.

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

namespace tavix::test {

class InZone {
public:
    explicit InZone(const char *zone)
        : m_saved(qgetenv("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~InZone() {
        if (m_saved.isEmpty()) {
            qunsetenv("TZ");
        } else {
            qputenv("TZ", m_saved);
        }
        tzset();
    }
    InZone(const InZone &) = delete;
    InZone &operator=(const InZone &) = delete;

private:
    QByteArray m_saved;
};

} // namespace tavix::test
