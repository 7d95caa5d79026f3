#include "features/hotspot_page/router_login_mode.h"

#include "features/hotspot_page/hotspot_dir.h"
#include "features/hotspot_page/login_mode_detection.h"
#include "infrastructure/mikrotik/client/client_providers.h"

#include <algorithm>

using namespace Qt::StringLiterals;
using tavix::mikrotik::HotspotServerDir;
using tavix::mikrotik::MikroTikClient;
using tavix::mikrotik::RouterFileInfo;

namespace tavix::hotspot_page {

namespace {

constexpr int pagesRead = 3;

bool isLoginPage(const QString &name) {
    return name.split(u'/').last().compare(u"login.html"_s, Qt::CaseInsensitive) == 0;
}

qsizetype rank(const QString &name) {
    const QString lower = name.toLower();
    if (lower == u"hotspot/login.html") {
        return 0;
    }
    if (lower == u"flash/hotspot/login.html") {
        return 1;
    }
    return lower.size() + 2;
}

QCoro::Task<std::optional<HotspotLoginMode>>
whenConfigured(QCoro::Task<mikrotik::RouterConnectionConfig> config, std::shared_ptr<MikroTikClient> client) {
    try {
        const mikrotik::RouterConnectionConfig current = co_await std::move(config);
        if (!current.isConfigured() || client->isDemo()) {
            co_return std::nullopt;
        }
        co_return co_await readRouterLoginMode(client);
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace

QCoro::Task<std::optional<HotspotLoginMode>> readRouterLoginMode(std::shared_ptr<MikroTikClient> client) {
    const QList<RouterFileInfo> files = co_await client->listFiles();
    QStringList pages;
    for (const RouterFileInfo &file : files) {
        if (isLoginPage(file.name)) {
            pages << file.name;
        }
    }
    if (pages.isEmpty()) {
        co_return std::nullopt;
    }
    std::stable_sort(pages.begin(), pages.end(),
                     [](const QString &a, const QString &b) { return rank(a) < rank(b); });

    // The page of the folder the hotspot serves decides first: an old page elsewhere must not
    // speak for it.
    QList<HotspotServerDir> servers;
    try {
        servers = co_await client->getHotspotServerDirs();
    } catch (...) {
        // Without the servers the ranking alone decides.
    }
    const QString served = (decideHotspotDir(files, QString(), servers).dir + u"/login.html"_s).toLower();
    const auto servedPage = std::find_if(pages.begin(), pages.end(), [&](const QString &name) {
        return HotspotServerDir::normalizeDir(name).toLower() == served;
    });
    if (servedPage != pages.end()) {
        std::rotate(pages.begin(), servedPage, servedPage + 1);
    }

    for (const QString &name : pages.mid(0, pagesRead)) {
        const QString page = co_await client->readTextFile(name);
        if (const std::optional<HotspotLoginMode> mode = detectLoginMode(page)) {
            co_return mode;
        }
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<HotspotLoginMode>> buildRouterLoginMode(state::Ref &ref) {
    ref.watch(mikrotik::routerConfigProvider);
    std::shared_ptr<MikroTikClient> client = ref.watch(mikrotik::mikrotikClientProvider);
    return whenConfigured(ref.container().future(mikrotik::routerConfigProvider), std::move(client));
}

} // namespace tavix::hotspot_page
