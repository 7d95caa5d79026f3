#pragma once

// A RouterOsApiClient logged in to a simulated router on 127.0.0.1.

#include "infrastructure/mikrotik/api/router_os_api_client.h"
#include "router_sim.h"
#include "support/wait.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>

namespace tavix::mikrotik::test {

using api::RouterOsApiClient;
using api::RouterOsApiConfig;
using routersim::Behaviour;
using routersim::RouterSim;

inline const QString simUser = QStringLiteral("admin");
inline const QString simPassword = QStringLiteral("secret");

class ApiClientTest : public ::testing::Test {
protected:
    ApiClientTest() {
        sim.setLogin(simUser, simPassword);
        EXPECT_TRUE(sim.listen());
    }

    RouterOsApiConfig config() const {
        RouterOsApiConfig c;
        c.host = QStringLiteral("127.0.0.1");
        c.user = simUser;
        c.password = simPassword;
        c.port = sim.port();
        return c;
    }
    std::unique_ptr<RouterOsApiClient> makeClient(RouterOsApiConfig c) {
        return std::make_unique<RouterOsApiClient>(std::move(c));
    }
    RouterOsApiClient &client() {
        if (!m_client) {
            m_client = makeClient(config());
        }
        return *m_client;
    }

    template <typename T> static T await(QCoro::Task<T> task) {
        return tavix::test::waitFor(std::move(task), std::chrono::seconds(20));
    }
    // The error the task ends with, or null when it succeeds.
    template <typename T> static std::exception_ptr failure(QCoro::Task<T> task) {
        try {
            await(std::move(task));
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }

    // The command's sentences as the router received them, without their tags.
    QList<QStringList> sent(const QString &command) const {
        QList<QStringList> out = sim.received(command);
        for (QStringList &words : out) {
            words.removeIf([](const QString &w) { return w.startsWith(QStringLiteral(".tag=")); });
        }
        return out;
    }

    // Hotspot users "<prefix>0" ... on the simulated router; returns their ids.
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

private:
    std::unique_ptr<RouterOsApiClient> m_client;
};

// The value of the word "=key=value" in a sentence; empty when there is none.
inline QString wordValue(const QStringList &words, const QString &key) {
    for (const QString &word : words) {
        if (word.startsWith(QLatin1Char('=') + key + QLatin1Char('='))) {
            return word.mid(key.size() + 2);
        }
    }
    return QString();
}

// Expects a MikroTikException with this message and code (and details, when given).
inline void expectRouterError(const std::exception_ptr &error, const QString &message,
                              std::optional<int> code = std::nullopt,
                              std::optional<QString> details = std::nullopt) {
    const MikroTikException *e = asMikroTikException(error);
    ASSERT_NE(e, nullptr) << (error ? errorText(error).toStdString() : std::string("no error"));
    EXPECT_EQ(e->message(), message);
    EXPECT_EQ(e->code(), code);
    if (details) {
        EXPECT_EQ(e->details(), details);
    }
}

} // namespace tavix::mikrotik::test
