#pragma once

#include "core/state/provider_container.h"
#include "domain/router_scripts/router_scripts_settings.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

namespace tavix::router_scripts {

// The script settings card of the router scripts screen: where the validity of VuvaZuv cards
// comes from, the expired note, and the data guard with its margin, interval, card scope and
// comment replacement. Every change is saved at once and then announced (saved), so the screen
// reads the router again. The switches and chips show the stored settings; the two fields keep
// what the user typed once they were filled.
class SettingsCardController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    // "comment" or "profile": the chip shown selected.
    Q_PROPERTY(QString source READ source NOTIFY changed)
    Q_PROPERTY(QString sourceExplanation READ sourceExplanation NOTIFY changed)
    // Empty unless the stored source is automatic.
    Q_PROPERTY(QString autoLine READ autoLine NOTIFY changed)
    Q_PROPERTY(bool expiredNote READ expiredNote NOTIFY changed)
    Q_PROPERTY(bool dataGuardEnabled READ dataGuardEnabled NOTIFY changed)
    Q_PROPERTY(bool includeAppCards READ includeAppCards NOTIFY changed)
    Q_PROPERTY(bool replaceComment READ replaceComment NOTIFY changed)
    Q_PROPERTY(QString scopeSubtitle READ scopeSubtitle CONSTANT)
    Q_PROPERTY(QString replaceWarningText READ replaceWarningText CONSTANT)
    // The fields: filled once from the stored settings, then what the user types.
    Q_PROPERTY(QString marginText READ marginText WRITE setMarginText NOTIFY fieldsChanged)
    Q_PROPERTY(QString intervalText READ intervalText WRITE setIntervalText NOTIFY fieldsChanged)
    Q_PROPERTY(QString intervalError READ intervalError NOTIFY fieldsChanged)
public:
    static inline const QString replaceWarning = QStringLiteral(
        "استبدال التعليق يمحو قيمة الدقائق (نظام VuvaZuv: التعليق = الدقائق). tavix-validity v4 يرجع حينها "
        "للرقم المحفوظ داخل ختم أول دخول، لكن عدّاد VuvaZuv القديم وأي أداة تقرأ التعليق ستفقده.");

    explicit SettingsCardController(QObject *parent = nullptr);
    explicit SettingsCardController(state::ProviderContainer &container, QObject *parent = nullptr);
    ~SettingsCardController() override;

    bool loaded() const { return m_shown.has_value(); }
    QString source() const;
    QString sourceExplanation() const;
    QString autoLine() const;
    bool expiredNote() const { return m_shown && m_shown->expiredNote; }
    bool dataGuardEnabled() const { return m_shown && m_shown->dataGuardEnabled; }
    bool includeAppCards() const { return m_shown && m_shown->dataGuardIncludeAppCards; }
    bool replaceComment() const { return m_shown && m_shown->dataGuardReplaceComment; }
    QString scopeSubtitle() const;
    QString replaceWarningText() const { return replaceWarning; }
    QString marginText() const { return m_marginText; }
    void setMarginText(const QString &text);
    QString intervalText() const { return m_intervalText; }
    void setIntervalText(const QString &text);
    QString intervalError() const;

    // A chip: stores that source, also when it is already the one shown.
    Q_INVOKABLE void chooseSource(const QString &source);
    Q_INVOKABLE void setExpiredNote(bool on);
    Q_INVOKABLE void setDataGuardEnabled(bool on);
    Q_INVOKABLE void setIncludeAppCards(bool on);
    // On asks first (replaceConfirmationRequested); off is saved at once.
    Q_INVOKABLE void setReplaceComment(bool on);
    Q_INVOKABLE void confirmReplaceComment();
    // Enter in the margin field, Enter in the interval field, and the save button.
    Q_INVOKABLE void submitMargin();
    Q_INVOKABLE void submitInterval();
    Q_INVOKABLE void saveFields();

    QCoro::Task<> save(RouterScriptsSettings settings);

Q_SIGNALS:
    void changed();
    void fieldsChanged();
    void replaceConfirmationRequested();
    // After each saved change: the screen refreshes.
    void saved();

private:
    void attach(state::ProviderContainer *container);
    void settingsChanged();
    void change(const RouterScriptsSettings::Changes &changes);
    bool vuvazuvCompat() const;

    QPointer<state::ProviderContainer> m_container;
    std::vector<state::Subscription> m_subscriptions;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::optional<RouterScriptsSettings> m_shown;
    bool m_fieldsFilled = false;
    QString m_marginText;
    QString m_intervalText;
};

} // namespace tavix::router_scripts
