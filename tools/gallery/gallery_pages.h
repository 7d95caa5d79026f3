#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <vector>

class QQuickItem;

class QQuickItem;

namespace tavix::state {
class ProviderContainer;
}
namespace tavix::routersim {
class RouterSim;
}

namespace tavix::gallery {

// One page of the gallery: its file name, the view it loads, its height, what must be in place
// before it loads, what is done on it once it has loaded, and its width (0: the --size width).
struct Page {
    QString name;
    QUrl url;
    QVariantMap properties;
    int height = 0;
    std::function<void()> before;
    std::function<void(QQuickItem *root)> after = {};
    int width = 0;
};

std::vector<Page> pages();
// The start-up screens, the home shell with its banners and the app lock screens.
std::vector<Page> shellPages();
// The sign-in, verification, password and cloud setup screens, the guest upgrade sheet and the
// introduction pages.
std::vector<Page> accountPages();
// The account tab, its dialogs and messages, the account's tiles, the router logins sheet and
// the receipt sheet.
std::vector<Page> accountTabPages();
// The sell-cards dialog: to a customer, to a reseller with commission, of fixed cards, and
// over the available count with the service's refusal.
std::vector<Page> financialsPages();
// The hotspot users screen, its details and bulk delete sheets and the card limits editor with
// its confirmation, over a simulated router.
std::vector<Page> hotspotUsersPages();
// The routers screen and its dialogs, the router switcher and chips, the refresh and remote
// access sheets.
std::vector<Page> routersPages();
// The print studio's card previews, sheet page, carousel and form controls.
std::vector<Page> studioPages();
// The studio tab with its extras open: the design step with its dialogs, and each design in the
// header's carousel.
std::vector<Page> studioDesignPages();
// The vault: its home, the card lookup (prompt, results, no results), a batch's card actions sheet and
// reprint preview, and the share, bulk delete, cleanup and router check sheets.
std::vector<Page> vaultPages();
// The dashboard: busy over a simulated router (wide and narrow), offline, the demo client, the
// emergency lock and a guest.
std::vector<Page> dashboardPages();
// A fresh scene over an open scratch database, signed in as an operator who has seen the
// introduction; it is the view container until the next scene.
state::ProviderContainer &openScene(bool cloudReady = true);
// A scene like openScene() whose active router r1 is a simulated router on 127.0.0.1, kept until
// the next such scene; `prepare` shapes what it reports.
state::ProviderContainer &simulatedScene(const std::function<void(routersim::RouterSim &)> &prepare);
// The router scripts screen: items installed, one needing an update, an unreachable router, the
// settings card with the data guard on, and the card-expiry report.
std::vector<Page> routerScriptsPages();
// The router check screen: healthy, needing the user, repaired, failing, and waiting for the
// device's button, with the confirmation dialog over it.
std::vector<Page> routerHealthPages();
// The router access screens: the account screen's services tile, its dialogs and request sheet,
// the dashboard's invitation and the delivery tab's key card with its dialogs.
std::vector<Page> adminDeliveryPages();
// The factory setup screen in its phases with its dialogs, and the one-tap setup card idle and
// running.
std::vector<Page> routerSetupPages();
// The reports screen on each tab, filled and empty, and a page per report chart.
std::vector<Page> reportsPages();
// The alerts settings screen as set up, muted, for a guest and with the permission denied, its
// time picker, and the home layout editor's two tabs and rename dialog.
std::vector<Page> alertsPages();
// Closes the database of the last of those pages.
void endShellScene();
// The item named `name` at or under `from` in the visual tree: loaded tabs, pushed screens and
// repeated rows hang from their visual parents only, not as child objects.
QQuickItem *itemInTree(QQuickItem *from, const QString &name);

} // namespace tavix::gallery
