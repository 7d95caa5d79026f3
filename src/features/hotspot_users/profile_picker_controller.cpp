#include "features/hotspot_users/profile_picker_controller.h"

#include "core/state/view_container.h"
#include "core/utils/error_text.h"
#include "infrastructure/mikrotik/client/client_providers.h"

using namespace Qt::StringLiterals;

namespace tavix::hotspot {

ProfilePickerController::ProfilePickerController(QObject *parent)
    : ProfilePickerController(*state::viewContainer(), parent) {}

ProfilePickerController::ProfilePickerController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent), m_container(&container) {
    m_subscriptions.push_back(container.listen(mikrotik::hotspotProfileInfosProvider, [this] { Q_EMIT changed(); }));
    container.read(mikrotik::hotspotProfileInfosProvider);
}

QString ProfilePickerController::phase() const {
    const auto &value = m_container->read(mikrotik::hotspotProfileInfosProvider);
    return value.hasData() ? u"ready"_s : value.hasError() ? u"error"_s : u"loading"_s;
}

QString ProfilePickerController::errorText() const {
    const auto &value = m_container->read(mikrotik::hotspotProfileInfosProvider);
    return value.hasError() ? userErrorText(value.error()) : QString();
}

QVariantList ProfilePickerController::entries() const {
    QVariantList list;
    const auto &value = m_container->read(mikrotik::hotspotProfileInfosProvider);
    if (value.hasData()) {
        for (const mikrotik::HotspotProfileInfo &info : *value.value()) {
            list.append(QVariantMap{{u"name"_s, info.name}, {u"summary"_s, info.summary()}});
        }
    }
    return list;
}

void ProfilePickerController::retry() {
    if (m_container) {
        m_container->invalidate(mikrotik::hotspotProfileInfosProvider);
        m_container->read(mikrotik::hotspotProfileInfosProvider);
    }
}

} // namespace tavix::hotspot
