#include "host/plugins/secure_storage_keychain.h"

#include "host/plugins/answer_later.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QMetaObject>

#include <qt6keychain/keychain.h>

using namespace Qt::StringLiterals;

namespace tavix::host {

namespace {
using Status = SecureStorageReply::Status;

// Names a credential store answers under on the session bus, when running or startable.
const QStringList storeNames{u"org.freedesktop.secrets"_s, u"org.kde.kwalletd6"_s, u"org.kde.kwalletd5"_s};

SecureStorageReply replyOf(const QKeychain::Job &job) {
    SecureStorageReply reply;
    switch (job.error()) {
    case QKeychain::NoError: reply.status = Status::ok; break;
    case QKeychain::EntryNotFound: reply.status = Status::notFound; break;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented: reply.status = Status::noBackend; break;
    default: reply.status = Status::failed; break;
    }
    if (reply.status != Status::ok) {
        reply.error = job.errorString();
    }
    return reply;
}

template <typename Job> void start(Job *job, const QString &key, SecureStorage::Done done) {
    job->setAutoDelete(true);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, job, [done](QKeychain::Job *finished) {
        SecureStorageReply reply = replyOf(*finished);
        if constexpr (std::is_same_v<Job, QKeychain::ReadPasswordJob>) {
            if (reply.status == Status::ok) {
                reply.value = static_cast<QKeychain::ReadPasswordJob *>(finished)->textData();
            }
        }
        done(reply);
    });
    job->start();
}
} // namespace

KeychainSecureStorage::KeychainSecureStorage(QString service) : m_service(std::move(service)) {}

bool KeychainSecureStorage::backendAvailable() {
    if (!m_backend) {
        // QtKeychain reports a missing session bus or Secret Service as a general error; tell
        // "nothing to store secrets in" apart before asking it.
        QDBusConnection bus = QDBusConnection::sessionBus();
        bool found = false;
        if (bus.isConnected() && bus.interface()) {
            const QDBusReply<QStringList> activatable = bus.interface()->call(u"ListActivatableNames"_s);
            for (const QString &name : storeNames) {
                found = found || bus.interface()->isServiceRegistered(name).value() ||
                        (activatable.isValid() && activatable.value().contains(name));
            }
        }
        m_backend = found;
    }
    return *m_backend;
}

void KeychainSecureStorage::read(const QString &key, Done done) {
    if (!backendAvailable()) {
        return answerLater(done, {Status::noBackend, {}, u"no credential store on the session bus"_s});
    }
    start(new QKeychain::ReadPasswordJob(m_service), key, std::move(done));
}

void KeychainSecureStorage::write(const QString &key, const QString &value, Done done) {
    if (!backendAvailable()) {
        return answerLater(done, {Status::noBackend, {}, u"no credential store on the session bus"_s});
    }
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setTextData(value);
    start(job, key, std::move(done));
}

void KeychainSecureStorage::remove(const QString &key, Done done) {
    if (!backendAvailable()) {
        return answerLater(done, {Status::noBackend, {}, u"no credential store on the session bus"_s});
    }
    start(new QKeychain::DeletePasswordJob(m_service), key, std::move(done));
}

void registerSecureStorage(PluginRegistry &registry) {
    registry.add(QString::fromLatin1(plugin_names::secureStorage), std::make_shared<KeychainSecureStorage>());
}

} // namespace tavix::host
