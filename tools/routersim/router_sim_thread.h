#pragma once

// The simulated router on a thread of its own, for benchmarks: its work overlaps the client's
// as a real router's does. Work on the router is handed over with run() and waited for.

#include "router_sim.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <memory>

namespace tavix::routersim {

class RouterSimThread {
public:
    RouterSimThread() {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        run([this] {
            m_sim = std::make_unique<RouterSim>();
            m_sim->setLogin(QStringLiteral("admin"), QStringLiteral("secret"));
            m_sim->listen();
            m_port = m_sim->port();
        });
    }
    ~RouterSimThread() {
        run([this] {
            m_sim.reset();
            m_context.moveToThread(QCoreApplication::instance()->thread());
        });
        m_thread.quit();
        m_thread.wait();
    }
    RouterSimThread(const RouterSimThread &) = delete;
    RouterSimThread &operator=(const RouterSimThread &) = delete;

    template <typename F> void run(F work) {
        QMetaObject::invokeMethod(
            &m_context, [&] { work(); }, Qt::BlockingQueuedConnection);
    }
    // Only inside run(). Logins: "admin" with "secret".
    RouterSim &sim() { return *m_sim; }
    quint16 port() const { return m_port; }

private:
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<RouterSim> m_sim;
    quint16 m_port = 0;
};

} // namespace tavix::routersim
