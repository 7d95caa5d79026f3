// The router's system state and clock, NTP, typed commands, reboot and reset over the RouterOS API.

#include "infrastructure/mikrotik/api/router_os_api_client.h"

#include <QDateTime>
#include <QLocale>
#include <QSet>

using namespace Qt::StringLiterals;

namespace tavix::mikrotik::api {

namespace {

const QString clockPath = u"/system/clock"_s;
const QString ntpPath = u"/system/ntp/client"_s;

MikroTikException unexpectedReply(const QString &path) {
    return MikroTikException(u"رد غير متوقع من الراوتر لـ "_s + path);
}

// The router going down cuts the connection before it answers: only a refusal (a failure with a
// code) or a connection that could not be made is a failure.
QCoro::Task<> expectGoingAway(QCoro::Task<ApiResponse> command) {
    try {
        co_await std::move(command);
    } catch (const RouterConnectException &) {
        throw;
    } catch (const MikroTikException &e) {
        if (e.code()) {
            throw;
        }
    }
}

} // namespace

bool RouterOsApiClient::isReadCommand(const QString &path) {
    static const QSet<QString> reads{u"print"_s, u"get"_s, u"getall"_s, u"export"_s, u"monitor"_s};
    return reads.contains(path.section(u'/', -1));
}

QCoro::Task<RouterResource> RouterOsApiClient::getSystemResource() {
    const QList<TextRow> rows = co_await print(u"/system/resource"_s);
    if (rows.isEmpty()) {
        throw unexpectedReply(u"/system/resource"_s);
    }
    co_return RouterResource::fromRow(toRouterRow(rows.first()));
}

QCoro::Task<> RouterOsApiClient::ping() {
    co_await getSystemResource();
}

QCoro::Task<QString> RouterOsApiClient::getSystemIdentity() {
    const QList<TextRow> rows = co_await print(u"/system/identity"_s);
    co_return rows.isEmpty() ? QString() : rows.first().value(u"name"_s);
}

QCoro::Task<RouterClock> RouterOsApiClient::getSystemClock() {
    const QList<TextRow> rows = co_await print(clockPath);
    if (rows.isEmpty()) {
        throw unexpectedReply(clockPath);
    }
    RouterClock clock = RouterClock::fromRow(toRouterRow(rows.first()));
    try {
        const QList<TextRow> ntp = co_await print(ntpPath);
        if (!ntp.isEmpty()) {
            clock.ntpEnabled = RouterValues::toBool(ntp.first().value(u"enabled"_s));
        }
    } catch (const MikroTikException &) {
        // The clock stands without the NTP state.
    }
    co_return clock;
}

QCoro::Task<QString> RouterOsApiClient::ensureNtp() {
    try {
        const QStringList zone{clockPath + u"/set"_s, u"=time-zone-autodetect=yes"_s};
        co_await run(zone);
    } catch (const MikroTikException &) {
        // Best effort: older versions have no autodetection.
    }
    co_await correctRouterDate();

    const QList<TextRow> ntp = co_await print(ntpPath);
    if (!ntp.isEmpty() && RouterValues::toBool(ntp.first().value(u"enabled"_s))) {
        co_return QString();
    }
    const QString servers = ClientRules::ntpServers.join(u',');
    bool byDnsNames = false;
    try {
        const QStringList command{ntpPath + u"/set"_s, u"=enabled=yes"_s, u"=servers="_s + servers};
        co_await run(command);
    } catch (const RouterConnectException &) {
        throw;
    } catch (const MikroTikException &) {
        // RouterOS 6 names the servers in another attribute.
        byDnsNames = true;
    }
    if (byDnsNames) {
        const QStringList command{ntpPath + u"/set"_s, u"=enabled=yes"_s, u"=server-dns-names="_s + servers};
        co_await run(command);
    }
    co_return ClientRules::ntpEnabledReport(ClientRules::ntpServers);
}

QCoro::Task<> RouterOsApiClient::correctRouterDate() {
    QString date;
    try {
        const QList<TextRow> rows = co_await print(clockPath);
        date = rows.isEmpty() ? QString() : rows.first().value(u"date"_s);
    } catch (const MikroTikException &) {
        co_return;
    }
    if (date.isEmpty() || clockYearPlausible(date)) {
        co_return;
    }
    const QDateTime now = settings().clock->now().toLocalTime();
    const QString time = now.time().toString(u"HH:mm:ss"_s);
    const QDate day = now.date();
    const QString monthName = QLocale::c().monthName(day.month(), QLocale::ShortFormat).toLower();
    const QStringList candidates{day.toString(u"yyyy-MM-dd"_s),
                                 monthName + u'/' + day.toString(u"dd"_s) + u'/' + QString::number(day.year())};
    for (const QString &candidate : candidates) {
        bool set = false;
        try {
            const QStringList command{clockPath + u"/set"_s, u"=date="_s + candidate, u"=time="_s + time};
            co_await run(command);
            set = true;
        } catch (const MikroTikException &) {
        }
        if (set) {
            co_return;
        }
    }
}

QCoro::Task<QList<TextRow>> RouterOsApiClient::runCommandPath(QString path, std::optional<TextRow> params) {
    QStringList command{ClientRules::commandPath(path)};
    if (params) {
        command << words(*params);
    }
    // Only a command that reads may be sent once more after a lost connection: a typed write may
    // already have been carried out when the connection went.
    const RunMode mode = isReadCommand(command.first()) ? RunMode::heavyRead : RunMode::heavyWrite;
    ApiResponse response = co_await run(command, mode);
    co_return std::move(response.rows);
}

QCoro::Task<> RouterOsApiClient::rebootRouter() {
    const QStringList command{u"/system/reboot"_s};
    co_await expectGoingAway(run(command));
}

QCoro::Task<> RouterOsApiClient::resetAndRun(QString fileName) {
    const QStringList command{u"/system/reset-configuration"_s, u"=no-defaults=yes"_s, u"=keep-users=yes"_s,
                              u"=skip-backup=yes"_s, u"=run-after-reset="_s + fileName};
    co_await expectGoingAway(run(command));
}

} // namespace tavix::mikrotik::api
