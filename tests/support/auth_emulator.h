#pragma once

// The authentication emulator that scripts/auth-emulator.sh starts (it writes "host:port project"
// into the state folder named by TAVIX_AUTH_EMULATOR_STATE): its address, its own calls (the
// out-of-band codes it would have mailed, the administrator's calls) and unique e-mails. Tests
// that use it link Qt6::Network and QCoro6::Network.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>
#include <QUuid>

#include <QCoro/QCoroNetworkReply>

#include <memory>

#include <gtest/gtest.h>

#include "support/wait.h"

namespace tavix::test {

class AuthEmulator {
public:
    // Reads the address the start script left; false when the emulator is not running.
    bool locate() {
        QFile file(QStringLiteral(TAVIX_AUTH_EMULATOR_STATE "/address"));
        const QStringList address =
            file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed().split(u' ') : QStringList();
        if (address.size() != 2) {
            return false;
        }
        origin = QUrl(QStringLiteral("http://") + address[0]);
        project = address[1];
        return true;
    }
    // For a fixture's SetUp: finds the emulator, or skips the test without it (fails it in CI,
    // where the emulator must run). The caller stops when the test is skipped or failed.
    void locateOrSkip() {
        if (locate()) {
            return;
        }
        if (qEnvironmentVariable("CI") == QStringLiteral("true")) {
            FAIL() << "the authentication emulator is not running";
        }
        GTEST_SKIP() << "the authentication emulator is not running";
    }

    static QString uniqueEmail() {
        return QStringLiteral("u") + QUuid::createUuid().toString(QUuid::Id128).left(12) +
               QStringLiteral("@example.com");
    }

    QJsonObject call(const QByteArray &method, const QString &path, const QJsonObject &body = {}) {
        QNetworkRequest request(QUrl(origin.toString() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        request.setRawHeader("Authorization", "Bearer owner");
        std::unique_ptr<QNetworkReply> reply(
            method == "GET" ? m_network.get(request)
                            : m_network.sendCustomRequest(request, method, QJsonDocument(body).toJson(QJsonDocument::Compact)));
        tavix::test::waitFor(qCoro(reply.get()).waitForFinished());
        return QJsonDocument::fromJson(reply->readAll()).object();
    }
    // An administrator's call of the project ("accounts:update", …).
    QJsonObject projectCall(const QString &method, const QJsonObject &body) {
        return call("POST", QStringLiteral("/identitytoolkit.googleapis.com/v1/projects/") + project +
                                QStringLiteral("/") + method,
                    body);
    }
    void setEmailPrivacy(bool on) {
        call("PATCH", QStringLiteral("/emulator/v1/projects/") + project + QStringLiteral("/config"),
             {{QStringLiteral("emailPrivacyConfig"), QJsonObject{{QStringLiteral("enableImprovedEmailPrivacy"), on}}}});
    }
    // The links the emulator would have mailed to `email` for `type` ("VERIFY_EMAIL", …), as
    // paths on the emulator, oldest first.
    QStringList oobLinksFor(const QString &email, const QString &type) {
        const QJsonArray codes =
            call("GET", QStringLiteral("/emulator/v1/projects/") + project + QStringLiteral("/oobCodes"))
                .value(QStringLiteral("oobCodes"))
                .toArray();
        QStringList found;
        for (const QJsonValue &code : codes) {
            if (code[QStringLiteral("email")].toString() == email &&
                code[QStringLiteral("requestType")].toString() == type) {
                found << QUrl(code[QStringLiteral("oobLink")].toString())
                             .toString(QUrl::RemoveScheme | QUrl::RemoveAuthority);
            }
        }
        return found;
    }
    // Follows the newest link mailed to `email` for `type`, as the e-mail's reader would;
    // false when there is none.
    bool follow(const QString &email, const QString &type) {
        const QStringList links = oobLinksFor(email, type);
        if (links.isEmpty()) {
            return false;
        }
        call("GET", links.last());
        return true;
    }

    QUrl origin;
    QString project;

private:
    QNetworkAccessManager m_network;
};

} // namespace tavix::test
