/*
 * Decides whether the router is online. It checks routes, then DHCP clients, then PPPoE clients,
 * and stops at the first table that shows a live uplink. Each check is one print command, read as
 * rows of text fields.
 */
#include "features/router_tools/internet_state.h"

#include "infrastructure/mikrotik/mikrotik_client.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tavix::router_tools {

namespace {

// Matches without regard to case and surrounding blanks. Only "true" and "yes" count; a missing or
// empty field counts as no.
bool yes(const mikrotik::TextRow &row, const QString &field) {
    const QString value = row.value(field).trimmed().toLower();
    return value == u"true" || value == u"yes";
}

// A row without a disabled field counts as enabled.
bool enabled(const mikrotik::TextRow &row) {
    return !yes(row, u"disabled"_s);
}

// Any failure yields an empty list, and any_of over an empty list is false. path is taken by value
// because the coroutine can suspend.
QCoro::Task<QList<mikrotik::TextRow>> rowsOf(std::shared_ptr<mikrotik::MikroTikClient> client, QString path) {
    try {
        co_return co_await client->runCommandPath(path);
    } catch (...) {
        co_return QList<mikrotik::TextRow>();
    }
}

} // namespace

QCoro::Task<bool> internetUp(std::shared_ptr<mikrotik::MikroTikClient> client) {
    const QList<mikrotik::TextRow> routes = co_await rowsOf(client, u"/ip/route/print"_s);
    if (std::any_of(routes.cbegin(), routes.cend(), [](const mikrotik::TextRow &row) {
            return row.value(u"dst-address"_s).trimmed() == u"0.0.0.0/0" && yes(row, u"active"_s) && enabled(row);
        })) {
        co_return true;
    }
    // Reached only when no active default route was found, so this read is skipped for a router
    // that has one.
    const QList<mikrotik::TextRow> dhcp = co_await rowsOf(client, u"/ip/dhcp-client/print"_s);
    if (std::any_of(dhcp.cbegin(), dhcp.cend(), [](const mikrotik::TextRow &row) {
            return row.value(u"status"_s).trimmed() == u"bound" && enabled(row);
        })) {
        co_return true;
    }
    const QList<mikrotik::TextRow> pppoe = co_await rowsOf(client, u"/interface/pppoe-client/print"_s);
    co_return std::any_of(pppoe.cbegin(), pppoe.cend(),
                          [](const mikrotik::TextRow &row) { return yes(row, u"running"_s) && enabled(row); });
}

} // namespace tavix::router_tools
