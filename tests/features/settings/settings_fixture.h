#pragma once

// The settings page's controller on a fresh database, with an in-memory secret store and the
// router search aimed at nothing (tests aim it where they need it).

#include "core/security/secret_store.h"
#include "features/routers/discovery_options.h"
#include "features/settings/settings_controller.h"
#include "support/container_fixture.h"
#include "support/wait.h"

#include <chrono>
#include <gtest/gtest.h>

namespace tavix::test {

class SettingsTest : public ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        container->overrideWithValue(security::secretStoreProvider, std::shared_ptr<security::SecretStore>(secrets));
        container->overrideWith(routers::discoveryOptionsProvider, [this](state::Ref &) { return discovery; });
        container->overrideWith(routers::scanOptionsProvider, [this](state::Ref &) { return scan; });
        discovery.bindAddress = QHostAddress::LocalHost;
        discovery.bindPort = 0;
        discovery.target = QHostAddress::LocalHost;
        discovery.targetPort = 9; // nobody answers there
        discovery.requestGap = std::chrono::milliseconds(20);
        discovery.listenTime = std::chrono::milliseconds(200);
        discovery.probeCandidates = QStringList{};
        scan.networks = QStringList{};
        account->signInAsOperator();
    }

    std::unique_ptr<settings_screen::SettingsController> open() {
        auto controller = std::make_unique<settings_screen::SettingsController>(*container);
        EXPECT_TRUE(waitUntil([&] { return controller->loaded(); }));
        return controller;
    }
    // The stored value of a key of router r1 or of the global settings; "-" when absent.
    QString stored(const QString &key) {
        QStringList found = rows(QStringLiteral("SELECT value FROM router_settings WHERE router_id = 'r1' AND key = ?"), {key});
        found += rows(QStringLiteral("SELECT value FROM settings WHERE key = ?"), {key});
        return found.isEmpty() ? QStringLiteral("-") : found.first();
    }
    void store(const QString &key, const QString &value) {
        run(QStringLiteral("INSERT OR REPLACE INTO router_settings(router_id, key, value) VALUES('r1', ?, ?)"), {key, value});
    }

    std::shared_ptr<security::InMemorySecretStore> secrets = std::make_shared<security::InMemorySecretStore>();
    mikrotik::net::DiscoveryOptions discovery;
    mikrotik::net::ScanOptions scan;
};

} // namespace tavix::test
