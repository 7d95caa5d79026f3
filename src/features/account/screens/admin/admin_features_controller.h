#pragma once

#include "core/cloud/document_value.h"
#include "features/account/screens/admin/admin_common.h"

#include <QList>
#include <QVariantList>
#include <QVariantMap>

namespace tavix::account::admin {

// One global switch of the catalogue: its key in the configuration's `features` map, title and
// description.
struct FeatureInfo {
    QString key;
    QString title;
    QString description;
};
// Every switch, in the order the tab lists them.
const QList<FeatureInfo> &featureCatalogue();

// The stored `features` map with `key` set to `on`; every other key, those outside the catalogue
// too, keeps its loaded value.
cloud::DocumentFields toggledFeatures(const QVariantMap &loaded, const QString &key, bool on);

// The feature switches tab: one row per catalogue entry with the loaded value; a toggle writes
// the whole map and every switch stays disabled until the write has ended. A switch moves when
// the configuration read again after the write shows its new value.
class AdminFeaturesController : public AdminTabController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    // [{ key, title, description, on }]
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool writing READ writing NOTIFY changed)
public:
    explicit AdminFeaturesController(QObject *parent = nullptr);
    explicit AdminFeaturesController(state::ProviderContainer &container, QObject *parent = nullptr);

    bool loaded() const;
    QVariantList rows() const;
    bool writing() const { return m_writing; }
    // The switch being written; empty when none is.
    QString writingKey() const { return m_writing ? m_writingKey : QString(); }

    Q_INVOKABLE void toggle(const QString &key, bool on);
    QCoro::Task<> runToggle(QString key, bool on);

private:
    void attach(state::ProviderContainer *container);

    std::vector<state::Subscription> m_subscriptions;
    bool m_writing = false;
    QString m_writingKey;
};

} // namespace tavix::account::admin
