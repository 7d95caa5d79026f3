#pragma once

// A RouterOsRestClient against the REST side of a simulated router on 127.0.0.1.

#include "infrastructure/mikrotik/rest/router_os_rest_client.h"
#include "rest_server.h"
#include "router_sim.h"
#include "support/test_clock.h"
#include "support/wait.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>

namespace tavix::mikrotik::test {

using rest::RouterOsRestClient;
using rest::RouterOsRestConfig;
using routersim::RestBehaviour;
using routersim::RestRequest;
using routersim::RestServer;
using routersim::RouterSim;

inline const QString restUser = QStringLiteral("admin");
inline const QString restPassword = QStringLiteral("secret");

class RestClientTest : public ::testing::Test {
protected:
    RestClientTest() {
        sim.setLogin(restUser, restPassword);
        EXPECT_TRUE(server.listen());
    }

    RouterOsRestConfig config() const {
        RouterOsRestConfig c;
        c.host = QStringLiteral("127.0.0.1:") + QString::number(server.port());
        c.user = restUser;
        c.password = restPassword;
        return c;
    }
    RouterOsRestClient &client() {
        if (!m_client) {
            m_client = std::make_unique<RouterOsRestClient>(config());
        }
        return *m_client;
    }
    void resetClient(RouterOsRestConfig c) { m_client = std::make_unique<RouterOsRestClient>(std::move(c)); }

    template <typename T> static T await(QCoro::Task<T> task) {
        return tavix::test::waitFor(std::move(task), std::chrono::seconds(20));
    }
    template <typename T> static std::exception_ptr failure(QCoro::Task<T> task) {
        try {
            await(std::move(task));
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }

    QStringList seedUsers(const QString &prefix, int count) {
        QStringList ids;
        for (int i = 0; i < count; ++i) {
            ids << sim.addRow(QStringLiteral("/ip/hotspot/user"),
                              {{QStringLiteral("name"), prefix + QString::number(i)},
                               {QStringLiteral("password"), QStringLiteral("pw")},
                               {QStringLiteral("profile"), QStringLiteral("default")}});
        }
        return ids;
    }

    RouterSim sim;
    RestServer server{sim};

private:
    std::unique_ptr<RouterOsRestClient> m_client;
};

} // namespace tavix::mikrotik::test
