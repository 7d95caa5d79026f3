#pragma once

#include "core/cloud/cloud_records.h"
#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavix::dashboard {

// The home layout editor: the order, visibility and titles of the dashboard's sections and
// quick tiles, for everybody (no uid) or for one account. It edits a copy and stores it only on
// "حفظ"; the reset removes the stored layout. Offered to administrators only.
class HomeLayoutEditorController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The account whose own layout is edited; empty for the global layout. Set before load().
    Q_PROPERTY(QString uid READ uid WRITE setUid NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // The load failed: nothing may be stored from the empty layout shown then.
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)
    Q_PROPERTY(bool hasOwnLayout READ hasOwnLayout NOTIFY changed)
    Q_PROPERTY(bool saveEnabled READ saveEnabled NOTIFY changed)
    Q_PROPERTY(bool resetEnabled READ resetEnabled NOTIFY changed)
    Q_PROPERTY(QString resetLabel READ resetLabel NOTIFY changed)
    // Rows of a tab: key ("s.<id>" or "q.<id>"), id, title, defaultTitle, customTitle, shown, renamable.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    Q_PROPERTY(QVariantList quick READ quick NOTIFY changed)
public:
    static inline const QString defaultTitle = QStringLiteral("ترتيب الشاشة الرئيسية — للجميع");
    static inline const QString route = QStringLiteral("qrc:/Tavix/Dashboard/HomeLayoutEditorScreen.qml");
    static constexpr int maxTitleLength = 40;

    explicit HomeLayoutEditorController(QObject *parent = nullptr);
    explicit HomeLayoutEditorController(state::ProviderContainer &container, QObject *parent = nullptr);
    ~HomeLayoutEditorController() override;

    QString uid() const { return m_uid.value_or(QString()); }
    void setUid(const QString &uid);
    bool loaded() const { return m_layout.has_value(); }
    bool busy() const { return m_busy; }
    bool loadFailed() const { return m_loadFailed; }
    bool hasOwnLayout() const { return m_hasOwn; }
    bool saveEnabled() const { return loaded() && !m_busy && !m_loadFailed; }
    bool resetEnabled() const { return saveEnabled() && (!m_uid || m_hasOwn); }
    QString resetLabel() const { return m_uid ? QStringLiteral("ترتيب الجميع") : QStringLiteral("الافتراضي"); }
    QVariantList sections() const;
    QVariantList quick() const;
    const std::optional<cloud::HomeLayout> &layout() const { return m_layout; }

    // Only the sections users, quick, resources, alerts and audit, and every quick tile.
    static bool renamable(bool quickTab, const QString &id);

    Q_INVOKABLE void load();
    QCoro::Task<> runLoad();
    // Moves the row at `from` of a tab (0 sections, 1 quick) to `to`, counted after the removal.
    Q_INVOKABLE void move(int tab, int from, int to);
    Q_INVOKABLE void setShown(int tab, const QString &id, bool shown);
    // The rename dialog's result: empty removes the custom title.
    Q_INVOKABLE void rename(int tab, const QString &id, const QString &title);
    Q_INVOKABLE void save();
    Q_INVOKABLE void reset();
    QCoro::Task<> store(std::optional<cloud::HomeLayout> layout, QString success);

Q_SIGNALS:
    void changed();
    // A snack bar's text.
    void message(const QString &text);
    // Stored: the page closes.
    void closeRequested();

private:
    QVariantList rows(bool quickTab) const;

    QPointer<state::ProviderContainer> m_container;
    std::optional<QString> m_uid;
    std::optional<cloud::HomeLayout> m_layout;
    bool m_hasOwn = false;
    bool m_busy = false;
    bool m_loadFailed = false;
    bool m_loadStarted = false;
};

// Puts the editor behind the administration panel's two entries: it opens as a page of the
// application's navigation.
void installHomeLayoutEditor(state::ProviderContainer &container);

} // namespace tavix::dashboard
