#include "features/dashboard/screen/home_layout_editor.h"

#include "core/cloud/account.h"
#include "core/cloud/account_repository.h"
#include "core/cloud/cloud_errors.h"
#include "core/cloud/home_layout.h"
#include "core/state/view_container.h"
#include "core/utils/tasks.h"
#include "features/account/screens/admin/home_layout_entry.h"
#include "ui/kit/snack.h"
#include "ui/navigation/app_navigator.h"

#include <QUrl>
#include <QVariantMap>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tavix::dashboard {

HomeLayoutEditorController::HomeLayoutEditorController(QObject *parent)
    : QObject(parent)
    , m_container(state::viewContainer()) {}

HomeLayoutEditorController::HomeLayoutEditorController(state::ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_container(&container) {}

HomeLayoutEditorController::~HomeLayoutEditorController() = default;

void HomeLayoutEditorController::setUid(const QString &uid) {
    const std::optional<QString> next = uid.isEmpty() ? std::nullopt : std::optional<QString>(uid);
    if (next != m_uid) {
        m_uid = next;
        Q_EMIT changed();
    }
}

bool HomeLayoutEditorController::renamable(bool quickTab, const QString &id) {
    static const QStringList sections{u"users"_s, u"quick"_s, u"resources"_s, u"alerts"_s, u"audit"_s};
    return quickTab || sections.contains(id);
}

QVariantList HomeLayoutEditorController::rows(bool quickTab) const {
    QVariantList out;
    if (!m_layout) {
        return out;
    }
    const cloud::HomeLayout &layout = *m_layout;
    const QStringList ids = quickTab ? cloud::allQuick(layout) : cloud::allSections(layout);
    const QStringList &hidden = quickTab ? layout.hiddenQuick : layout.hiddenSections;
    const QList<cloud::HomeItem> &catalogue = quickTab ? cloud::quickCatalogue() : cloud::sectionCatalogue();
    for (const QString &id : ids) {
        const QString key = (quickTab ? u"q."_s : u"s."_s) + id;
        QString fallback = id;
        for (const cloud::HomeItem &item : catalogue) {
            if (item.id == id) {
                fallback = item.label;
                break;
            }
        }
        out.append(QVariantMap{
            {u"key"_s, key},
            {u"id"_s, id},
            {u"title"_s, quickTab ? cloud::quickLabel(layout, id) : cloud::sectionLabel(layout, id)},
            {u"defaultTitle"_s, fallback},
            {u"customTitle"_s, layout.labels.value(key)},
            {u"shown"_s, !hidden.contains(id)},
            {u"renamable"_s, renamable(quickTab, id)},
        });
    }
    return out;
}

QVariantList HomeLayoutEditorController::sections() const { return rows(false); }
QVariantList HomeLayoutEditorController::quick() const { return rows(true); }

void HomeLayoutEditorController::load() {
    if (m_loadStarted) {
        return;
    }
    m_loadStarted = true;
    spawn(runLoad(), u"home layout editor: load"_s);
}

QCoro::Task<> HomeLayoutEditorController::runLoad() {
    QPointer<HomeLayoutEditorController> self(this);
    QPointer<state::ProviderContainer> container = m_container;
    const std::optional<QString> uid = m_uid;
    std::optional<cloud::HomeLayout> found;
    bool own = false;
    std::exception_ptr failure;
    try {
        if (!container) {
            throw std::runtime_error("no container");
        }
        std::shared_ptr<cloud::AccountRepository> repository = container->read(cloud::accountRepositoryProvider);
        found = co_await repository->watchHomeLayout(uid).first();
        own = found.has_value();
        if (!found && uid && self && container) {
            // What the account sees now: the layout for everybody.
            repository = container->read(cloud::accountRepositoryProvider);
            found = co_await repository->watchHomeLayout(std::nullopt).first();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        m_layout = cloud::HomeLayout{};
        m_hasOwn = false;
        m_loadFailed = true;
        Q_EMIT changed();
        Q_EMIT message(cloud::friendlyError(failure));
        co_return;
    }
    m_layout = found.value_or(cloud::HomeLayout{});
    m_hasOwn = own;
    Q_EMIT changed();
}

void HomeLayoutEditorController::move(int tab, int from, int to) {
    if (!m_layout) {
        return;
    }
    const bool quickTab = tab == 1;
    QStringList ids = quickTab ? cloud::allQuick(*m_layout) : cloud::allSections(*m_layout);
    if (from < 0 || from >= ids.size()) {
        return;
    }
    const QString id = ids.takeAt(from);
    ids.insert(std::clamp(to, 0, int(ids.size())), id);
    cloud::HomeLayoutChanges changes;
    (quickTab ? changes.quick : changes.sections) = ids;
    m_layout = cloud::copyWith(*m_layout, changes);
    Q_EMIT changed();
}

void HomeLayoutEditorController::setShown(int tab, const QString &id, bool shown) {
    if (!m_layout) {
        return;
    }
    const bool quickTab = tab == 1;
    QStringList hidden = quickTab ? m_layout->hiddenQuick : m_layout->hiddenSections;
    if (shown) {
        hidden.removeAll(id);
    } else if (!hidden.contains(id)) {
        hidden.append(id);
    }
    cloud::HomeLayoutChanges changes;
    (quickTab ? changes.hiddenQuick : changes.hiddenSections) = hidden;
    m_layout = cloud::copyWith(*m_layout, changes);
    Q_EMIT changed();
}

void HomeLayoutEditorController::rename(int tab, const QString &id, const QString &title) {
    if (!m_layout) {
        return;
    }
    const QString key = (tab == 1 ? u"q."_s : u"s."_s) + id;
    const QString trimmed = title.trimmed().left(maxTitleLength);
    QMap<QString, QString> labels = m_layout->labels;
    if (trimmed.isEmpty()) {
        labels.remove(key);
    } else {
        labels.insert(key, trimmed);
    }
    m_layout = cloud::copyWith(*m_layout, {.labels = labels});
    Q_EMIT changed();
}

void HomeLayoutEditorController::save() {
    if (saveEnabled()) {
        spawn(store(m_layout, u"حُفظ الترتيب"_s), u"home layout editor: save"_s);
    }
}

void HomeLayoutEditorController::reset() {
    if (resetEnabled()) {
        spawn(store(std::nullopt, m_uid ? u"يتبع الحساب الآن ترتيب الجميع"_s : u"أُعيد الترتيب الافتراضي"_s),
              u"home layout editor: reset"_s);
    }
}

QCoro::Task<> HomeLayoutEditorController::store(std::optional<cloud::HomeLayout> layout, QString success) {
    QPointer<HomeLayoutEditorController> self(this);
    QPointer<state::ProviderContainer> container = m_container;
    const std::optional<QString> uid = m_uid;
    m_busy = true;
    Q_EMIT changed();
    std::exception_ptr failure;
    try {
        if (!container) {
            throw std::runtime_error("no container");
        }
        const std::shared_ptr<cloud::AccountRepository> repository = container->read(cloud::accountRepositoryProvider);
        co_await repository->saveHomeLayout(layout, uid);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    m_busy = false;
    Q_EMIT changed();
    if (failure) {
        Q_EMIT message(cloud::friendlyError(failure));
        co_return;
    }
    Q_EMIT message(success);
    Q_EMIT closeRequested();
}

void installHomeLayoutEditor(state::ProviderContainer &container) {
    container.overrideWithValue(account::admin::homeLayoutEditorProvider,
                                account::admin::HomeLayoutOpener([](std::optional<QString> uid, QString title) {
                                    navigation::AppNavigator::instance().push(
                                        QVariant(QUrl(HomeLayoutEditorController::route)),
                                        {{u"uid"_s, uid.value_or(QString())}, {u"title"_s, title}});
                                }));
}

} // namespace tavix::dashboard
