#pragma once

// Router certificates for TLS tests, made by `openssl req -x509` in the test's scratch folder.

#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>
#include <utility>

namespace tavix::mikrotik::test {

struct Certificate {
    QString certFile;
    QString keyFile;
    QSslCertificate certificate;
    QSslKey key;
};

// Runs a tool and returns its trimmed standard output; a failure is a test failure.
QString runTool(const QString &program, const QStringList &arguments);
// A self-signed router certificate.
Certificate selfSigned(const QString &name);
// A certificate authority and a router certificate for 127.0.0.1 signed by it.
std::pair<Certificate, Certificate> authorityAndRouter();

} // namespace tavix::mikrotik::test
