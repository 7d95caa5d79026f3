#pragma once

#include "host/api/plugin_registry.h"

#include <QString>
#include <functional>

namespace tavix::host {

// How a secure-storage call ended.
struct SecureStorageReply {
    enum class Status {
        ok,        // done; for a read, `value` holds the secret
        notFound,  // a read or delete of a key that does not exist
        noBackend, // no credential store is available on this machine or session
        failed,    // the credential store refused or failed; `error` says why
    };
    Status status = Status::ok;
    QString value;
    QString error;
};

// The operating system's credential store (registered under plugin_names::secureStorage), text
// keys to text values. Every call answers exactly once through `done`, on the caller's thread,
// after the call has returned.
class SecureStorage : public PlatformPlugin {
public:
    using Done = std::function<void(const SecureStorageReply &)>;

    virtual void read(const QString &key, Done done) = 0;
    virtual void write(const QString &key, const QString &value, Done done) = 0;
    virtual void remove(const QString &key, Done done) = 0;
};

} // namespace tavix::host
