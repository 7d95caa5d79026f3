/*
 * Reads router rows for system resources, the clock and DHCP leases into plain records, and
 * derives readings from them: memory use, a believable clock year, the GMT offset, clock drift and
 * zone gap against this computer, and which remote-access path the router allows. Router dates
 * come in ISO or month-name form and times as h:mm:ss, read by local parsers that give none for
 * anything unreadable or impossible.
 */
#include "infrastructure/mikrotik/system_records.h"

#include <QRegularExpression>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace tavix::mikrotik {

namespace {

std::optional<QDate> parseRouterDate(const QString &value) {
    static const QRegularExpression iso(u"^(\\d{4})-(\\d{2})-(\\d{2})$"_s);
    static const QRegularExpression legacy(
        u"^(jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)/(\\d{1,2})/(\\d{4})$"_s);
    static const QString months = u"janfebmaraprmayjunjulaugsepoctnovdec"_s;
    const QString date = value.trimmed().toLower();
    QDate parsed;
    if (const auto m = iso.match(date); m.hasMatch()) {
        parsed = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    } else if (const auto m = legacy.match(date); m.hasMatch()) {
        // The month comes from its place in the packed abbreviations: "mar" sits at index 6, so
        // 6/3+1 gives 3.
        parsed = QDate(m.captured(3).toInt(), static_cast<int>(months.indexOf(m.captured(1)) / 3 + 1),
                       m.captured(2).toInt());
    }
    // QDate rejects impossible days such as 2025-02-30, so those give none just as unmatched text
    // does.
    if (!parsed.isValid()) {
        return std::nullopt;
    }
    return parsed;
}

std::optional<QTime> parseRouterTime(const QString &value) {
    static const QRegularExpression pattern(u"^(\\d{1,2}):(\\d{2}):(\\d{2})$"_s);
    const auto m = pattern.match(value.trimmed());
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    const QTime parsed(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Hours past 23 or minutes and seconds past 59 pass the pattern but make an invalid QTime,
    // which gives none.
    if (!parsed.isValid()) {
        return std::nullopt;
    }
    return parsed;
}

} // namespace

RouterResource RouterResource::fromRow(const RouterRow &row) {
    RouterResource r;
    r.cpuLoad = RouterValues::toInt(row.value(u"cpu-load"_s));
    r.totalMemory = RouterValues::toInt(row.value(u"total-memory"_s));
    r.freeMemory = RouterValues::toInt(row.value(u"free-memory"_s));
    r.uptime = rowText(row, u"uptime"_s);
    r.version = rowText(row, u"version"_s);
    r.boardName = rowText(row, u"board-name"_s);
    r.totalHddSpace = RouterValues::toInt(row.value(u"total-hdd-space"_s));
    r.freeHddSpace = RouterValues::toInt(row.value(u"free-hdd-space"_s));
    return r;
}

double RouterResource::memoryUsage() const {
    if (totalMemory == 0) {
        return 0.0;
    }
    return static_cast<double>(totalMemory - freeMemory) / static_cast<double>(totalMemory);
}

bool clockYearPlausible(const QString &date) {
    static const QRegularExpression fourDigits(u"\\d{4}"_s);
    const auto m = fourDigits.match(date);
    // Only the first run of four digits counts, so "jan/31/2025" and "2025-01-31" both give 2025;
    // text without one gives 0, which fails the range.
    const int year = m.hasMatch() ? m.captured(0).toInt() : 0;
    return year >= 2020 && year <= 2099;
}

RouterClock RouterClock::fromRow(const RouterRow &row) {
    RouterClock clock;
    clock.date = rowText(row, u"date"_s);
    clock.time = rowText(row, u"time"_s);
    clock.gmtOffset = rowText(row, u"gmt-offset"_s);
    clock.timeZoneName = rowText(row, u"time-zone-name"_s);
    return clock;
}

QString RouterClock::label() const {
    QString out = date + u' ' + time;
    if (!gmtOffset.isEmpty()) {
        out += u" ("_s + gmtOffset + u')';
    }
    return out;
}

std::optional<qint64> RouterClock::offsetSeconds() const {
    static const QRegularExpression signedHours(u"^([+-])(\\d{1,2}):(\\d{2})$"_s);
    const QString offset = gmtOffset.trimmed();
    if (offset.isEmpty()) {
        return 0;
    }
    if (const auto m = signedHours.match(offset); m.hasMatch()) {
        // "-03:30" gives 3·3600 + 30·60 = 12600 seconds, negated to -12600.
        const qint64 seconds = m.captured(2).toLongLong() * 3600 + m.captured(3).toLongLong() * 60;
        return m.captured(1) == u"-"_s ? -seconds : seconds;
    }
    bool ok = false;
    // For example 4294956496 becomes 4294956496 − 4294967296 = −10800, three hours behind UTC.
    const qint64 value = offset.toLongLong(&ok, 10);
    if (!ok) {
        return std::nullopt;
    }
    // The router writes negative offsets as unsigned 32-bit numbers.
    return value >= 2147483648LL ? value - 4294967296LL : value;
}

std::optional<std::chrono::milliseconds> RouterClock::driftFrom(const QDateTime &now) const {
    const auto routerDate = parseRouterDate(date);
    const auto routerTime = parseRouterTime(time);
    if (!routerDate || !routerTime) {
        return std::nullopt;
    }
    // Both sides as wall-clock readings, without their time zones.
    const QDateTime local = now.toLocalTime();
    // Stamping both readings as UTC makes msecsTo a plain difference of wall times with no zone or
    // DST conversion: router 12:05:00 against local 12:00:00 on the same day gives +300000 ms.
    const QDateTime routerWall(*routerDate, *routerTime, QTimeZone::utc());
    const QDateTime computerWall(local.date(), local.time(), QTimeZone::utc());
    return std::chrono::milliseconds(computerWall.msecsTo(routerWall));
}

std::optional<qint64> RouterClock::zoneGapFrom(const QDateTime &now) const {
    const auto offset = offsetSeconds();
    if (!offset) {
        return std::nullopt;
    }
    // A router at +10800 seconds seen from a computer at UTC+2 (7200) gives a gap of 3600.
    return *offset - now.toLocalTime().offsetFromUtc();
}

DhcpLease DhcpLease::fromRow(const RouterRow &row) {
    return {rowText(row, u"address"_s), rowText(row, u"mac-address"_s), rowText(row, u"host-name"_s)};
}

bool RemoteAccessStatus::behindNat() const {
    // Gives false when either side is unknown, so it claims NAT only when the public address is
    // known not to be one of the router's own.
    return !publicAddress.isEmpty() && !routerAddresses.isEmpty() && !routerAddresses.contains(publicAddress);
}

bool RemoteAccessStatus::backToHomeSupported() const {
    static const QRegularExpression majorMinor(u"^(\\d+)\\.(\\d+)"_s);
    const QString arch = architecture.toLower();
    // Any other architecture is refused before the version is read.
    if (arch != u"arm"_s && arch != u"arm64"_s && arch != u"tile"_s) {
        return false;
    }
    const auto m = majorMinor.match(version.trimmed());
    if (!m.hasMatch()) {
        return false;
    }
    const int major = m.captured(1).toInt();
    const int minor = m.captured(2).toInt();
    // The version must be above 7.11: "7.12.1" passes, "7.11" and "6.49" do not, and text without
    // a leading major.minor fails.
    return major > 7 || (major == 7 && minor > 11);
}

RemoteAccessPath RemoteAccessStatus::path() const {
    // Checked first because behindNat() reads false with either side missing, which would
    // otherwise give publicIp.
    if (publicAddress.isEmpty() || routerAddresses.isEmpty()) {
        return RemoteAccessPath::unknown;
    }
    if (!behindNat()) {
        return RemoteAccessPath::publicIp;
    }
    return backToHomeSupported() ? RemoteAccessPath::backToHome : RemoteAccessPath::needsRelay;
}

QString RemoteAccessStatus::remoteAddress() const {
    // The DNS name wins over the public address; the result is host:apiSslPort, or empty when
    // neither is known.
    const QString host = dnsName.isEmpty() ? publicAddress : dnsName;
    if (host.isEmpty()) {
        return {};
    }
    return host + u':' + QString::number(apiSslPort);
}

} // namespace tavix::mikrotik
