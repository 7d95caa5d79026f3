#include "features/dashboard/quick_tiles.h"

#include "ui/navigation/app_navigator.h"
#include "ui/navigation/home_tab.h"
#include "ui/theme/accent.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tavix::dashboard {

namespace {

TileTarget push(const QString &route, QVariantMap properties = {}) {
    TileTarget target;
    target.route = route;
    target.properties = std::move(properties);
    return target;
}

TileTarget tab(navigation::HomeTab homeTab) {
    TileTarget target;
    target.kind = TileTarget::Kind::Tab;
    target.tab = navigation::tabIndex(homeTab);
    return target;
}

TileTarget sheet(const QString &function) {
    TileTarget target;
    target.kind = TileTarget::Kind::Sheet;
    target.sheet = function;
    return target;
}

// A tile whose screen is still to come.
QuickTileRow later(const QString &id, const QString &iconName, TileRule rule = TileRule::Always) {
    return {id, iconName, rule, {}, true};
}

} // namespace

QVariantMap TileTarget::toMap() const {
    static const char *const kinds[] = {"push", "tab", "sheet"};
    return {{u"kind"_s, QString::fromLatin1(kinds[int(kind)])},
            {u"route"_s, route},
            {u"properties"_s, properties},
            {u"tab"_s, tab},
            {u"sheet"_s, sheet}};
}

TileTarget placeholderTarget(const QString &title, const QString &iconName) {
    return push(u"qrc:/Tavix/UiKit/PlaceholderPage.qml"_s, {{u"title"_s, title}, {u"iconName"_s, iconName}});
}

TileTarget hotspotUsersTarget(const QString &filter) {
    return push(u"qrc:/Tavix/HotspotUsers/HotspotUsersScreen.qml"_s, {{u"initialFilter"_s, filter}});
}

// Every tile: its icon, when it is offered and where it leads. A later screen takes the place
// of its tile's placeholder here.
const QList<QuickTileRow> &quickTileTable() {
    using navigation::HomeTab;
    static const QList<QuickTileRow> table{
        {u"vault"_s, u"inventory_2"_s, TileRule::Always, push(u"qrc:/Tavix/Vault/VaultScreen.qml"_s)},
        {u"studio"_s, u"print"_s, TileRule::Always, tab(HomeTab::studio)},
        later(u"radar"_s, u"radar"_s),
        {u"users"_s, u"manage_accounts"_s, TileRule::Always, hotspotUsersTarget(u"all"_s)},
        {u"financials"_s, u"account_balance_wallet"_s, TileRule::Always, tab(HomeTab::financials)},
        {u"routers"_s, u"router"_s, TileRule::Always, push(u"qrc:/Tavix/Routers/RoutersScreen.qml"_s)},
        {u"refresh"_s, u"auto_fix_high"_s, TileRule::Always, sheet(u"openRouterRefreshSheet"_s)},
        {u"factory"_s, u"restart_alt"_s, TileRule::SignedInMember,
         push(u"qrc:/Tavix/RouterSetup/FactorySetupScreen.qml"_s)},
        later(u"antenna"_s, u"settings_input_antenna"_s, TileRule::SignedInMember),
        {u"remote"_s, u"travel_explore"_s, TileRule::SignedInMember, sheet(u"openRemoteAccessSheet"_s)},
        {u"scripts"_s, u"terminal"_s, TileRule::Always,
         push(u"qrc:/Tavix/RouterScripts/Screen/RouterScriptsScreen.qml"_s)},
        later(u"terminal"_s, u"code"_s),
        {u"routerHealth"_s, u"health_and_safety"_s, TileRule::RouterHealth,
         push(u"qrc:/Tavix/RouterHealth/RouterCheckScreen.qml"_s)},
        later(u"routerControls"_s, u"bolt"_s, TileRule::QuickControls),
        later(u"netQuality"_s, u"speed"_s, TileRule::NetQuality),
        later(u"netFilter"_s, u"block"_s, TileRule::NetFilter),
        {u"reports"_s, u"insights"_s, TileRule::Always,
         push(u"qrc:/Tavix/Reports/ReportsScreen.qml"_s, {{u"initialTab"_s, 0}})},
        later(u"routerBackup"_s, u"settings_backup_restore"_s),
        {u"audit"_s, u"history"_s, TileRule::Always, push(u"qrc:/Tavix/AuditLog/AuditLogScreen.qml"_s)},
        {u"hotspotPage"_s, u"web"_s, TileRule::Always,
         push(u"qrc:/Tavix/HotspotEditor/HotspotPageScreen.qml"_s)},
        {u"account"_s, u"badge"_s, TileRule::Always, tab(HomeTab::account)},
        {u"backup"_s, u"cloud_upload"_s, TileRule::Always, push(u"qrc:/Tavix/Backup/BackupScreen.qml"_s)},
        {u"settings"_s, u"settings"_s, TileRule::Always,
         push(navigation::AppNavigator::routerSettingsRoute().toString())},
    };
    return table;
}

const QuickTileRow *quickTileRow(const QString &id) {
    const QList<QuickTileRow> &table = quickTileTable();
    auto it =
        std::find_if(table.cbegin(), table.cend(), [&id](const QuickTileRow &row) { return row.id == id; });
    return it == table.cend() ? nullptr : &*it;
}

std::optional<TileTarget> tileTarget(const QString &id, const cloud::HomeLayout &layout) {
    const QuickTileRow *row = quickTileRow(id);
    if (!row) {
        return std::nullopt;
    }
    return row->placeholder ? placeholderTarget(cloud::quickLabel(layout, id), row->iconName) : row->target;
}

bool tileOffered(TileRule rule, const cloud::AppConfig &config,
                 const std::optional<cloud::AccountProfile> &profile) {
    auto on = [&config](const QString &key) { return config.loaded && config.feature(key); };
    switch (rule) {
    case TileRule::Always:
        return true;
    case TileRule::SignedInMember:
        return profile.has_value() && !profile->guest;
    case TileRule::RouterHealth:
        return on(u"router_health"_s);
    case TileRule::QuickControls:
        return on(u"router_quick_controls"_s);
    case TileRule::NetQuality:
        return on(u"net_quality"_s);
    case TileRule::NetFilter:
        return on(u"site_block"_s) || on(u"mac_block"_s);
    }
    return false;
}

QList<QuickAction> quickActions(const cloud::HomeLayout &layout, const cloud::AppConfig &config,
                                const std::optional<cloud::AccountProfile> &profile, int firstPosition,
                                bool dark) {
    QList<QuickAction> tiles;
    for (const QString &id : cloud::visibleQuick(layout)) {
        const QuickTileRow *row = quickTileRow(id);
        if (!row || !tileOffered(row->rule, config, profile)) {
            continue;
        }
        const int i = int(tiles.size());
        tiles.append({id, firstPosition + i, cloud::quickLabel(layout, id), row->iconName, tileShade(i, dark),
                      *tileTarget(id, layout)});
    }
    return tiles;
}

QColor baseShade(int index) {
    const int i = std::clamp(index, 0, 12);
    return QColor::fromHslF(214.0 / 360.0, 0.84 - 0.018 * i, 0.26 + 0.02 * i);
}

QColor tileShade(int index, bool dark) {
    return theme::readableAccent(baseShade(index), dark);
}

int quickColumns(double width) {
    const double columns = width > 0 ? std::floor(width / 165.0) : 0;
    return int(std::clamp(columns, 3.0, 8.0));
}

} // namespace tavix::dashboard
