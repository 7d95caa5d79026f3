#pragma once

#include "core/state/provider_container.h"
#include "features/print_studio/print_studio_controller.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QCoro/QCoroTask>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace tavix::studio {

// Step 2 "الشكل" of the studio screen: the design's values as the step shows them, the cloud
// switches of the themes and the QR code, and the operations behind its controls. Every change
// goes through the studio controller, which stores the design at once.
class DesignStepModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Set by the view: a picture read after the screen went away is dropped.
    Q_PROPERTY(bool shown MEMBER m_shown)
    Q_PROPERTY(QString templateName READ templateName NOTIFY changed)
    Q_PROPERTY(QString templateDescription READ templateDescription NOTIFY changed)
    Q_PROPERTY(QString templateGroupTitle READ templateGroupTitle CONSTANT)
    Q_PROPERTY(bool themesShown READ themesShown NOTIFY changed)
    Q_PROPERTY(bool qrSwitchShown READ qrSwitchShown NOTIFY changed)
    // The lists below are fixed; the values that change come in the maps after them, so the
    // controls stay in place (a slider being dragged is not made anew).
    // {id, name, accent}
    Q_PROPERTY(QVariantList themes READ themes CONSTANT)
    Q_PROPERTY(QString themeId READ themeId NOTIFY changed)
    Q_PROPERTY(bool qrCard READ qrCard NOTIFY changed)
    // {title, templates: [{id, name, description}]}
    Q_PROPERTY(QVariantList families READ families CONSTANT)
    Q_PROPERTY(QString templateId READ templateId NOTIFY changed)
    // {key, label}
    Q_PROPERTY(QVariantList colorRows READ colorRows CONSTANT)
    Q_PROPERTY(bool showBorder READ showBorder NOTIFY changed)
    // {key, label, min, max, divisions}
    Q_PROPERTY(QVariantList sliders READ sliders CONSTANT)
    // Each colour and slider value of the style by its key.
    Q_PROPERTY(QVariantMap styleValues READ styleValues NOTIFY changed)
    Q_PROPERTY(QVariant backgroundImage READ backgroundImage NOTIFY changed)
    Q_PROPERTY(QVariant logoImage READ logoImage NOTIFY changed)
    // {name, label}
    Q_PROPERTY(QVariantList fieldChips READ fieldChips CONSTANT)
    // Field name to {selected, enabled, hint}.
    Q_PROPERTY(QVariantMap fieldStates READ fieldStates NOTIFY changed)
    // "«label»: hint" of each printed field that would come out empty.
    Q_PROPERTY(QStringList hintLines READ hintLines NOTIFY changed)
    Q_PROPERTY(bool showTimeMode READ showTimeMode NOTIFY changed)
    // {key, label, value, visible, text}
    Q_PROPERTY(QVariantList customFields READ customFields NOTIFY changed)
    Q_PROPERTY(QString networkName READ networkName NOTIFY changed)
    Q_PROPERTY(QString supportPhone READ supportPhone NOTIFY changed)
    Q_PROPERTY(QString labelsLanguage READ labelsLanguage NOTIFY changed)
    Q_PROPERTY(QString currency READ currency NOTIFY changed)
public:
    explicit DesignStepModel(QObject *parent = nullptr);
    explicit DesignStepModel(state::ProviderContainer &container, QObject *parent = nullptr);
    ~DesignStepModel() override;

    QString templateName() const;
    QString templateDescription() const;
    static QString templateGroupTitle();
    bool themesShown() const { return feature(QStringLiteral("card_themes")); }
    bool qrSwitchShown() const { return feature(QStringLiteral("qr_card")); }
    static QVariantList themes();
    QString themeId() const { return m_studio ? design().cardThemeId : QString(); }
    bool qrCard() const { return m_studio && design().qrCard; }
    static QVariantList families();
    QString templateId() const { return m_studio ? design().templateId : QString(); }
    static QVariantList colorRows();
    bool showBorder() const { return m_studio && design().style.showBorder; }
    static QVariantList sliders();
    QVariantMap styleValues() const;
    QVariant backgroundImage() const;
    QVariant logoImage() const;
    static QVariantList fieldChips();
    QVariantMap fieldStates() const;
    QStringList hintLines() const;
    bool showTimeMode() const { return m_studio && design().showTimeMode; }
    QVariantList customFields() const;
    QString networkName() const { return m_studio ? design().networkName : QString(); }
    QString supportPhone() const { return m_studio ? design().supportPhone : QString(); }
    QString labelsLanguage() const { return m_studio ? design().labelsLanguage : QString(); }
    QString currency() const { return m_studio ? design().currency : QString(); }

    Q_INVOKABLE void applyTheme(const QString &id);
    Q_INVOKABLE void setQrCard(bool on);
    // Also for the selected template: its default style comes back and the theme mark goes.
    Q_INVOKABLE void selectTemplate(const QString &id);
    Q_INVOKABLE void restoreTemplateColors();
    Q_INVOKABLE void setColor(const QString &key, double argb);
    Q_INVOKABLE void setShowBorder(bool on);
    Q_INVOKABLE void setStyleValue(const QString &key, double value);
    Q_INVOKABLE QString styleValueText(const QString &key, double value) const;
    // A field chip by its field name; the logo goes on only with a logo picture.
    Q_INVOKABLE void setFieldPrinted(const QString &name, bool on);
    Q_INVOKABLE void showAllFields();
    Q_INVOKABLE void hideAllFields();
    Q_INVOKABLE void defaultFields();
    Q_INVOKABLE void setShowTimeMode(bool on);
    Q_INVOKABLE bool canAddCustomField(const QString &label, const QString &value) const;
    Q_INVOKABLE void addCustomField(const QString &label, const QString &value);
    Q_INVOKABLE void setCustomFieldVisible(const QString &key, bool visible);
    Q_INVOKABLE void removeCustomField(const QString &key);
    Q_INVOKABLE void setNetworkName(const QString &text);
    Q_INVOKABLE void setSupportPhone(const QString &text);
    Q_INVOKABLE void setLabelsLanguage(const QString &language);
    Q_INVOKABLE void setCurrency(const QString &text);
    // The identity becomes the active router's default; a guest gets the prompt to sign up.
    Q_INVOKABLE void saveIdentityAsDefault();
    // A picked file: its size is checked before it is read, then that it is a picture.
    Q_INVOKABLE void pickPicture(const QUrl &file, bool background);
    Q_INVOKABLE void removePicture(bool background);

    // Resolves when the picture or identity operation started last has ended.
    QCoro::Task<> settled();

Q_SIGNALS:
    void changed();
    // The last running picture or identity operation has ended.
    void operationsEnded();

private:
    void attach(state::ProviderContainer *container);
    const templates::CardSheetSettings &design() const { return m_studio->state().settings; }
    bool feature(const QString &key) const;
    void change(std::function<templates::CardSheetSettings(templates::CardSheetSettings)> edit);
    void run(QCoro::Task<> task);
    QCoro::Task<> runPick(QString path, bool background);
    QCoro::Task<> runSetPicture(std::optional<QByteArray> bytes, QString ext, bool background);
    QCoro::Task<> runSaveIdentity();

    QPointer<state::ProviderContainer> m_container;
    std::shared_ptr<PrintStudioController> m_studio;
    std::vector<state::Subscription> m_subscriptions;
    QMetaObject::Connection m_connection;
    bool m_shown = true;
    int m_running = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tavix::studio
