/*
 * Tells QML whether one cloud feature key is on. The subscription re-emits changed on every
 * configuration update, and on() reads the configuration again each time it is called.
 */
#include "features/router_tools/feature_switch.h"

#include "core/cloud/app_config.h"
#include "core/state/view_container.h"

namespace tavix::router_tools {

FeatureSwitch::FeatureSwitch(QObject *parent)
    : FeatureSwitch(*state::viewContainer(), parent) {}

FeatureSwitch::FeatureSwitch(state::ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_container(&container) {
    m_subscriptions.push_back(container.listen(cloud::appConfigProvider, [this] { Q_EMIT changed(); }));
}

void FeatureSwitch::setKey(const QString &key) {
    if (key != m_key) {
        m_key = key;
        Q_EMIT changed();
    }
}

bool FeatureSwitch::on() const {
    return isOn(m_container, m_key);
}

// A null container or an empty key gives false without reading. A configuration that is not loaded
// gives false, whatever it holds.
bool FeatureSwitch::isOn(state::ProviderContainer *container, const QString &key) {
    if (!container || key.isEmpty()) {
        return false;
    }
    const cloud::AppConfig &config = container->read(cloud::appConfigProvider);
    return config.loaded && config.feature(key);
}

} // namespace tavix::router_tools
