#pragma once

#include <QString>

#include <map>
#include <memory>
#include <vector>

namespace tavix::host {

// A platform service that the host provides to the application: secure storage, printing,
// sharing, URL launching and the cloud. Each service is a small abstract interface derived from
// this one, registered under its name.
class PlatformPlugin {
public:
    virtual ~PlatformPlugin() = default;
};

// Plug-in names, in the order the host registers them.
namespace plugin_names {
inline constexpr const char *cloudDocuments = "cloud_firestore";
inline constexpr const char *authentication = "firebase_auth";
inline constexpr const char *cloudCore = "firebase_core";
inline constexpr const char *secureStorage = "secure_storage";
inline constexpr const char *printing = "printing";
inline constexpr const char *sharing = "share";
inline constexpr const char *urlLauncher = "url_launcher";
} // namespace plugin_names

// The registry the host fills before it starts the application. The application reaches
// platform services only through it; a service that is not registered is absent (nullptr),
// and callers handle that.
class PluginRegistry {
public:
    void add(const QString &name, std::shared_ptr<PlatformPlugin> plugin) {
        if (!m_plugins.count(name)) {
            m_order.push_back(name);
        }
        m_plugins[name] = std::move(plugin);
    }

    template <typename T = PlatformPlugin> std::shared_ptr<T> get(const QString &name) const {
        auto it = m_plugins.find(name);
        if (it == m_plugins.end()) {
            return nullptr;
        }
        return std::dynamic_pointer_cast<T>(it->second);
    }

    // Names in registration order.
    const std::vector<QString> &names() const { return m_order; }

private:
    std::map<QString, std::shared_ptr<PlatformPlugin>> m_plugins;
    std::vector<QString> m_order;
};

} // namespace tavix::host
