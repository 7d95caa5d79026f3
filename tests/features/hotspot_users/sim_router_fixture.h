#pragma once

// A signed-in operator whose active router is the simulated router on loopback, over the API.

#include "infrastructure/mikrotik/api/router_os_api_client.h"
#include "infrastructure/mikrotik/client/client_providers.h"
#include "router_sim.h"
#include "support/container_fixture.h"

#include <memory>

namespace tavix::test {

class SimRouterTest : public ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        account->signInAsOperator();
        sim.setLogin(QStringLiteral("admin"), QStringLiteral("secret"));
        ASSERT_TRUE(sim.listen());
        mikrotik::api::RouterOsApiConfig config;
        config.host = QStringLiteral("127.0.0.1");
        config.user = QStringLiteral("admin");
        config.password = QStringLiteral("secret");
        config.port = sim.port();
        config.clock = clock;
        api = std::make_shared<mikrotik::api::RouterOsApiClient>(config);
        current = api;
        container->overrideWith(mikrotik::mikrotikClientProvider, [this](state::Ref &) { return current; });
    }
    void TearDown() override {
        api->close();
        ContainerTest::TearDown();
    }

    routersim::RouterSim sim;
    std::shared_ptr<mikrotik::api::RouterOsApiClient> api;
    // What the client provider gives; a test may put another client here.
    std::shared_ptr<mikrotik::MikroTikClient> current;
};

} // namespace tavix::test
