#include "features/router_scripts/managed_item.h"

using namespace Qt::StringLiterals;

namespace tavix::router_scripts {

QString kindName(ManagedItemKind kind) {
    switch (kind) {
    case ManagedItemKind::validityEngine:
        return u"validityEngine"_s;
    case ManagedItemKind::profileValidity:
        return u"profileValidity"_s;
    case ManagedItemKind::dataGuard:
        return u"dataGuard"_s;
    case ManagedItemKind::vuvazuvLogin:
        return u"vuvazuvLogin"_s;
    case ManagedItemKind::ttlRule:
        return u"ttlRule"_s;
    }
    return {};
}

QString stateLabel(ManagedState state) {
    switch (state) {
    case ManagedState::notInstalled:
        return u"غير مثبت"_s;
    case ManagedState::installed:
        return u"مثبت"_s;
    case ManagedState::needsUpdate:
        return u"يحتاج تحديث"_s;
    case ManagedState::disabled:
        return u"معطّل"_s;
    case ManagedState::notNeeded:
        return u"غير مطلوب"_s;
    }
    return {};
}

QString ManagedItem::key() const {
    return profile ? kindName(kind) + u':' + *profile : kindName(kind);
}

QString ManagedItem::stateLabel() const {
    if (state == ManagedState::installed && installedVersion) {
        return u"مثبت v"_s + QString::number(*installedVersion);
    }
    return router_scripts::stateLabel(state);
}

QString actionLabel(ReadyProfileAction action) {
    return action == ReadyProfileAction::created ? u"أُنشئ"_s : u"موجود مسبقاً"_s;
}

} // namespace tavix::router_scripts
