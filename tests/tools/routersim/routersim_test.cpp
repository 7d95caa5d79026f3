/*
 * Checks the router simulator in two ways: matchesQuery is called directly against a table of
 * query-word lists over one fixed row, and the built program is run as child processes that a
 * Python client then talks to. Program starts the simulator and reads its standard output until it
 * has seen the listening ports the test needs. Those ports are then handed to the client. Its
 * destructor terminates the process, so each simulator lives as long as its test. write puts seed
 * data into the scratch directory and returns the file's path.
 */
#include "router_sim.h"
#include "support/test_paths.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tavix::routersim;
using namespace Qt::StringLiterals;

namespace {

// Starts the standalone program and returns the ports it printed.
struct Program {
    // Owned by this struct, so the child process is stopped when the struct goes out of scope.
    QProcess process;
    // Keyed by the first word of each matching output line, "api" or "api-ssl".
    QMap<QString, quint16> ports;

    // Blocks until every expected port is read or a 10 s wait brings no new output; in the second
    // case ports stays short, which the tests catch by checking its size.
    explicit Program(const QStringList &arguments) {
        process.start(QStringLiteral(ROUTERSIM_PROGRAM), arguments);
        const QRegularExpression line(u"^(api|api-ssl) 127\\.0\\.0\\.1:(\\d+)$"_s);
        // Only a run given a certificate is expected to print a second, TLS line.
        const int expected = arguments.contains(u"--tls-cert"_s) ? 2 : 1;
        while (ports.size() < expected && process.waitForReadyRead(10000)) {
            while (process.canReadLine()) {
                const auto m = line.match(QString::fromUtf8(process.readLine()).trimmed());
                if (m.hasMatch()) {
                    ports.insert(m.captured(1), static_cast<quint16>(m.captured(2).toUInt()));
                }
            }
        }
    }
    // Waits at most 5 s for the terminated process to exit.
    ~Program() {
        process.terminate();
        process.waitForFinished(5000);
    }
};

QString write(const QString &name, const QByteArray &content) {
    const QString path = tavix::test::scratchDir() + u'/' + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path;
}

} // namespace

// Per the expectations: an empty list matches, "?#|" ORs the two results before it, "?#!" negates,
// a bare name requires the property, "-name" requires its absence, and "<"/">" compare numbers
// (500 > 100).
TEST(RouterSimQuery, EvaluatesQueryWordsLikeRouterOs) {
    const TextRow row{{u"name"_s, u"card-1"_s}, {u"profile"_s, u"1h"_s}, {u"bytes-in"_s, u"500"_s}};
    struct Case {
        QStringList queries;
        bool matches;
    };
    const Case cases[] = {
        {{}, true},
        {{u"?name=card-1"_s}, true},
        {{u"?=name=card-1"_s}, true},
        {{u"?name=card-2"_s}, false},
        {{u"?name=card-2"_s, u"?name=card-1"_s, u"?#|"_s}, true},
        {{u"?name=a"_s, u"?name=b"_s, u"?name=c"_s, u"?#|"_s, u"?#|"_s}, false},
        {{u"?name=card-1"_s, u"?profile=1d"_s}, false},
        {{u"?comment"_s}, false},
        {{u"?-comment"_s}, true},
        {{u"?>bytes-in=100"_s}, true},
        {{u"?<bytes-in=100"_s}, false},
        {{u"?name=card-1"_s, u"?#!"_s}, false},
    };
    for (const auto &c : cases) {
        // Names the failing case's query words in the test output.
        SCOPED_TRACE(c.queries.join(u' ').toStdString());
        EXPECT_EQ(matchesQuery(row, c.queries), c.matches);
    }
}

// Needs librouteros and the openssl tool, and skips when librouteros is absent.
TEST(RouterSimProgram, ServesAThirdPartyClient) {
    const QString librouteros = u"/usr/lib/python3/dist-packages/librouteros/__init__.py"_s;
    if (!QFile::exists(librouteros)) {
        GTEST_SKIP() << "python3-librouteros is not installed (scripts/install-deps.sh installs it)";
    }
    const QString dir = tavix::test::scratchDir();
    QProcess openssl;
    // A throwaway self-signed key and certificate for the simulator's TLS port.
    openssl.start(u"openssl"_s, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-days"_s,
                                 u"2"_s, u"-subj"_s, u"/CN=routersim"_s, u"-keyout"_s, dir + u"/sim.key"_s,
                                 u"-out"_s, dir + u"/sim.crt"_s});
    ASSERT_TRUE(openssl.waitForFinished(60000));
    const QString seed = write(u"seed.json"_s, R"({"identity": "Office", "menus": {"/ip/hotspot/user": [
        {"name": "seeded-1", "password": "p", "profile": "default"}]}})");

    // Port 0 lets the program choose free ports, which Program reads back from its output.
    Program sim({u"--port"_s, u"0"_s, u"--tls-port"_s, u"0"_s, u"--tls-cert"_s, dir + u"/sim.crt"_s,
                 u"--tls-key"_s, dir + u"/sim.key"_s, u"--password"_s, u"secret"_s, u"--seed"_s, seed});
    // A second simulator without TLS and with the legacy login, so it prints one port.
    Program legacy(
        {u"--port"_s, u"0"_s, u"--password"_s, u"secret"_s, u"--legacy-login"_s, u"--seed"_s, seed});
    ASSERT_EQ(sim.ports.size(), 2);
    ASSERT_EQ(legacy.ports.size(), 1);

    QProcess client;
    // The client takes the plain, TLS and legacy ports as arguments in that order.
    client.start(u"/usr/bin/python3"_s,
                 {QStringLiteral(THIRD_PARTY_CLIENT), QString::number(sim.ports[u"api"_s]),
                  QString::number(sim.ports[u"api-ssl"_s]), QString::number(legacy.ports[u"api"_s])});
    ASSERT_TRUE(client.waitForFinished(60000));
    const QString out = QString::fromUtf8(client.readAllStandardOutput());
    // On a non-zero exit, both error output and standard output are shown.
    ASSERT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString() << out.toStdString();
    // The client prints one line per step; "seeded-1" comes from the seed file, and the two
    // refusals must raise the client's TrapError.
    EXPECT_EQ(
        out.split(u'\n', Qt::SkipEmptyParts),
        (QStringList{u"identity Office"_s, u"users added-1,seeded-1"_s, u"query seeded-1,added-1"_s,
                     u"comment ZQV=3600"_s, u"duplicate refused TrapError"_s,
                     u"wrong password refused TrapError"_s, u"tls identity Office"_s, u"legacy users 1"_s}));
}
