#include "features/hotspot_users/card_editor_entry.h"

namespace tavix::hotspot {

namespace {
CardEditorOpener &installed() {
    static CardEditorOpener opener;
    return opener;
}
} // namespace

void setCardEditorOpener(CardEditorOpener opener) { installed() = std::move(opener); }

QCoro::Task<bool> openCardEditor(QQuickItem *host, QList<HotspotUserView> views) {
    const CardEditorOpener opener = installed();
    if (!opener) {
        co_return false;
    }
    const bool edited = co_await opener(host, std::move(views));
    co_return edited;
}

} // namespace tavix::hotspot
