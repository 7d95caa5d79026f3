#include "test_certificates.h"

#include "support/test_paths.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tavix::mikrotik::test {

QString runTool(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

namespace {

QByteArray readAll(const QString &path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

Certificate loadCertificate(const QString &cert, const QString &key) {
    return {cert, key, QSslCertificate(readAll(cert), QSsl::Pem),
            QSslKey(readAll(key), QSsl::Rsa, QSsl::Pem)};
}

} // namespace

Certificate selfSigned(const QString &name) {
    const QString dir = tavix::test::scratchDir();
    const QString cert = dir + u'/' + name + u".crt"_s;
    const QString key = dir + u'/' + name + u".key"_s;
    runTool(u"openssl"_s, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-days"_s, u"2"_s,
                           u"-subj"_s, u"/CN="_s + name, u"-keyout"_s, key, u"-out"_s, cert});
    return loadCertificate(cert, key);
}

std::pair<Certificate, Certificate> authorityAndRouter() {
    const QString dir = tavix::test::scratchDir();
    Certificate ca = selfSigned(u"authority"_s);
    const QString key = dir + u"/signed.key"_s;
    const QString csr = dir + u"/signed.csr"_s;
    const QString cert = dir + u"/signed.crt"_s;
    const QString ext = dir + u"/san.ext"_s;
    QFile extFile(ext);
    extFile.open(QIODevice::WriteOnly);
    extFile.write("subjectAltName=IP:127.0.0.1\n");
    extFile.close();
    runTool(u"openssl"_s, {u"req"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-subj"_s, u"/CN=127.0.0.1"_s,
                           u"-keyout"_s, key, u"-out"_s, csr});
    runTool(u"openssl"_s,
            {u"x509"_s, u"-req"_s, u"-in"_s, csr, u"-CA"_s, ca.certFile, u"-CAkey"_s, ca.keyFile,
             u"-CAcreateserial"_s, u"-days"_s, u"2"_s, u"-extfile"_s, ext, u"-out"_s, cert});
    return {ca, loadCertificate(cert, key)};
}

} // namespace tavix::mikrotik::test
