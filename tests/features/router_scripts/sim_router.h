/*
 * Starts a RouterSim that accepts the admin/secret login and builds a RouterOsApiClient aimed at
 * the port the sim is listening on. The client is closed when the fixture is destroyed.
 */
#pragma once

// A simulated router on 127.0.0.1 and an API client logged in to it.

#include "core/utils/app_clock.h"
#include "infrastructure/mikrotik/api/router_os_api_client.h"
#include "router_sim.h"

#include <gtest/gtest.h>
#include <memory>

namespace tavix::test {

struct SimRouter {
    // A null clock leaves the config's own clock in place. Passing one lets a test control the
    // time the client sees.
    explicit SimRouter(std::shared_ptr<AppClock> clock = nullptr) {
        sim.setLogin(QStringLiteral("admin"), QStringLiteral("secret"));
        // A failed listen marks the test failed, but construction still goes on and builds the
        // client.
        EXPECT_TRUE(sim.listen());
        mikrotik::api::RouterOsApiConfig config;
        config.host = QStringLiteral("127.0.0.1");
        config.user = QStringLiteral("admin");
        config.password = QStringLiteral("secret");
        config.port = sim.port();
        if (clock) {
            config.clock = std::move(clock);
        }
        client = std::make_shared<mikrotik::api::RouterOsApiClient>(config);
    }
    ~SimRouter() { client->close(); }

    routersim::RouterSim sim;
    std::shared_ptr<mikrotik::api::RouterOsApiClient> client;
};

} // namespace tavix::test
