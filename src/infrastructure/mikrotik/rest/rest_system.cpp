// System operations over REST: resources, identity, clock and NTP.

#include "infrastructure/mikrotik/rest/router_os_rest_client.h"

#include "core/utils/app_clock.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace tavix::mikrotik::rest {

// Succeeds exactly when the resource read succeeds. An empty reply throws inside
// getSystemResource, so ping fails on it too.
QCoro::Task<> RouterOsRestClient::ping() {
    co_await getSystemResource();
}

QCoro::Task<RouterResource> RouterOsRestClient::getSystemResource() {
    const QString path = u"/system/resource"_s;
    const RouterRow row = co_await getMap(path);
    // An empty map is treated as an unexpected reply; throwUnexpected receives the path and an
    // empty JSON object.
    if (row.isEmpty()) {
        throwUnexpected(path, QJsonObject());
    }
    co_return RouterResource::fromRow(row);
}

QCoro::Task<QString> RouterOsRestClient::getSystemIdentity() {
    const RouterRow row = co_await getMap(u"/system/identity"_s);
    // There is no empty-reply check here; the identity is whatever rowText yields for name.
    co_return rowText(row, u"name"_s);
}

namespace {

const QString clockPath = u"/system/clock"_s;
const QString ntpPath = u"/system/ntp/client"_s;

} // namespace

// Fails like getSystemResource on an empty reply. ntpEnabled is set only when the NTP read
// succeeds; otherwise it keeps RouterClock's default.
QCoro::Task<RouterClock> RouterOsRestClient::getSystemClock() {
    const RouterRow row = co_await getMap(clockPath);
    if (row.isEmpty()) {
        throwUnexpected(clockPath, QJsonObject());
    }
    RouterClock clock;
    clock.date = rowText(row, u"date"_s);
    clock.time = rowText(row, u"time"_s);
    clock.gmtOffset = rowText(row, u"gmt-offset"_s);
    clock.timeZoneName = rowText(row, u"time-zone-name"_s);
    try {
        const RouterRow ntp = co_await getMap(ntpPath);
        clock.ntpEnabled = RouterValues::toBool(ntp.value(u"enabled"_s));
    } catch (...) {
        // The clock is still worth showing without the NTP client's state.
    }
    co_return clock;
}

// Sets the router clock from this computer's local time only when the router's date is readable,
// non-empty, and its year fails clockYearPlausible. Every other case returns without sending a
// request. Two date forms are tried in order, ISO first; the first one accepted ends the loop, and
// if both are refused the method returns quietly.
QCoro::Task<> RouterOsRestClient::setClockFromComputer() {
    QString date;
    try {
        const RouterRow row = co_await getMap(clockPath);
        date = rowText(row, u"date"_s);
    } catch (...) {
        co_return;
    }
    if (date.isEmpty() || clockYearPlausible(date)) {
        co_return;
    }
    static const QStringList months{u"jan"_s, u"feb"_s, u"mar"_s, u"apr"_s, u"may"_s, u"jun"_s,
                                    u"jul"_s, u"aug"_s, u"sep"_s, u"oct"_s, u"nov"_s, u"dec"_s};
    const QDateTime now = m_config.clock->now().toLocalTime();
    const QString time = now.toString(u"HH:mm:ss"_s);
    const QStringList dates{now.toString(u"yyyy-MM-dd"_s),
                            months.at(now.date().month() - 1) + u'/' + now.toString(u"dd/yyyy"_s)};
    for (const QString &form : dates) {
        bool accepted = false;
        try {
            const QJsonObject body{{u"date"_s, form}, {u"time"_s, time}};
            co_await send("POST", clockPath + u"/set"_s, body);
            accepted = true;
        } catch (...) {
            // The router may want the other date form.
        }
        if (accepted) {
            co_return;
        }
    }
}

// The steps run in order: time-zone autodetection, clock correction, then NTP. If the NTP client
// is already enabled, the result is an empty string. Otherwise NTP is enabled with the servers
// joined by commas, a failure of the second set attempt propagates, and the returned text comes
// from ntpEnabledReport.
QCoro::Task<QString> RouterOsRestClient::ensureNtp() {
    try {
        const QJsonObject zone{{u"time-zone-autodetect"_s, u"yes"_s}};
        co_await send("POST", clockPath + u"/set"_s, zone);
    } catch (...) {
        // Older routers have no time-zone autodetection; the clock still gets NTP.
    }
    co_await setClockFromComputer();
    const RouterRow ntp = co_await getMap(ntpPath);
    if (RouterValues::toBool(ntp.value(u"enabled"_s))) {
        co_return QString();
    }
    const QString servers = ClientRules::ntpServers.join(u',');
    bool done = false;
    try {
        const QJsonObject body{{u"enabled"_s, u"true"_s}, {u"servers"_s, servers}};
        co_await send("POST", ntpPath + u"/set"_s, body);
        done = true;
    } catch (...) {
        // RouterOS 6 names the field server-dns-names.
    }
    if (!done) {
        const QJsonObject body{{u"enabled"_s, u"true"_s}, {u"server-dns-names"_s, servers}};
        co_await send("POST", ntpPath + u"/set"_s, body);
    }
    co_return ClientRules::ntpEnabledReport(ClientRules::ntpServers);
}

} // namespace tavix::mikrotik::rest
