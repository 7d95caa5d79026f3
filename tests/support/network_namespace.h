#pragma once

// A network of the test's own: the calling thread (and every thread and program it starts
// afterwards) leaves the host's network for a new, empty network namespace with its loopback
// up, where dummy interfaces take the addresses of routers and devices, real ports (21, 8728)
// are free and nothing reaches the host's networks. It needs root (CI runs tests as root); a
// test skips with the reason elsewhere. Enter it first in a test, before the threads it is to
// cover start. ctest runs each case in a process of its own, so the namespace ends with it.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tavix::test {

class NetworkNamespace {
public:
    // Enters a fresh namespace; reason() says why not when it could not.
    NetworkNamespace() {
        if (::geteuid() != 0) {
            m_reason = QStringLiteral("a network namespace of its own needs root");
            return;
        }
        if (::unshare(CLONE_NEWNET) != 0) {
            m_reason = QStringLiteral("unshare(CLONE_NEWNET) failed: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        if (!ip({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")})) {
            m_reason = QStringLiteral("the loopback of the namespace did not come up: ") + m_lastError;
        }
    }

    bool entered() const { return m_reason.isEmpty(); }
    const QString &reason() const { return m_reason; }

    // A dummy interface that is up, with these addresses ("10.10.200.2/16"); packets to an address
    // of its network that no interface holds go nowhere, as to a router that is off. False (see
    // lastError()) where the kernel has no dummy interfaces; addresses on "lo" work everywhere.
    bool addInterface(const QString &name, const QStringList &addresses) {
        if (!ip({QStringLiteral("link"), QStringLiteral("add"), name, QStringLiteral("type"), QStringLiteral("dummy")}) ||
            !ip({QStringLiteral("link"), QStringLiteral("set"), name, QStringLiteral("up")})) {
            return false;
        }
        for (const QString &address : addresses) {
            if (!addAddress(name, address)) {
                return false;
            }
        }
        return true;
    }
    bool addAddress(const QString &interfaceName, const QString &address) {
        return ip({QStringLiteral("addr"), QStringLiteral("add"), address, QStringLiteral("dev"), interfaceName});
    }
    const QString &lastError() const { return m_lastError; }

private:
    bool ip(const QStringList &arguments) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("ip"), arguments);
        const bool ok = process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
                        process.exitCode() == 0;
        if (!ok) {
            m_lastError = QStringLiteral("ip ") + arguments.join(u' ') + QStringLiteral(": ") +
                          QString::fromLocal8Bit(process.readAll()).trimmed();
        }
        return ok;
    }

    QString m_reason;
    QString m_lastError;
};

} // namespace tavix::test
