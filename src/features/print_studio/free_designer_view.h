#pragma once

#include "engines/template/card_field.h"
#include "engines/template/card_preset.h"
#include "features/print_studio/studio_state_view.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

namespace tavix::studio {

// The free designer's rules that need no studio: which printed fields each element shows a
// switch for, and the texts of its sliders.
namespace free_designer {
std::vector<templates::CardField> fieldsOf(templates::CardElement element);
QString switchTitle(templates::CardField field);
QString mmText(double value);
QString scaleText(double value);
// "2 معدَّل", empty without a tweak.
QString tweaksStatus(std::size_t tweaks);
// "مقاس الكارت الفعلي: 32×16 مم".
QString sizeLine(double widthPt, double heightPt);
// The pill's text for the elements whose offset was cut back, empty for none.
QString outOfBoundsText(const std::vector<templates::CardElement> &elements);
} // namespace free_designer

// The free designer section: where each element of the card sits and how large it is, the
// printed fields of the selected element, and the saved designs. It lives while the section is
// on the screen; a new one starts with the user name selected and loads the saved designs.
class FreeDesignerView : public StudioStateView {
    Q_OBJECT
    QML_ELEMENT
    // The geometry's message when the layout does not fit its paper, else empty.
    Q_PROPERTY(QString geometryError READ geometryError NOTIFY changed)
    Q_PROPERTY(double previewAspect READ previewAspect NOTIFY changed)
    Q_PROPERTY(QString sizeLine READ sizeLine NOTIFY changed)
    Q_PROPERTY(QString outOfBoundsText READ outOfBoundsText NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(int selectedElement READ selectedElement NOTIFY changed)
    // {label, tweaked} per element, in chip order.
    Q_PROPERTY(QVariantList elementChips READ elementChips NOTIFY changed)
    // {field, title, on} of the selected element.
    Q_PROPERTY(QVariantList fieldSwitches READ fieldSwitches NOTIFY changed)
    Q_PROPERTY(double dx READ dx NOTIFY changed)
    Q_PROPERTY(double dy READ dy NOTIFY changed)
    Q_PROPERTY(double fontScale READ fontScale NOTIFY changed)
    Q_PROPERTY(QString restoreElementLabel READ restoreElementLabel NOTIFY changed)
    Q_PROPERTY(bool canRestoreElement READ canRestoreElement NOTIFY changed)
    Q_PROPERTY(bool canRestoreAll READ canRestoreAll NOTIFY changed)
    Q_PROPERTY(bool presetsLoaded READ presetsLoaded NOTIFY presetsChanged)
    Q_PROPERTY(QStringList presetNames READ presetNames NOTIFY presetsChanged)
public:
    explicit FreeDesignerView(QObject *parent = nullptr);
    explicit FreeDesignerView(state::ProviderContainer &container, QObject *parent = nullptr);

    QString geometryError() const { return m_geometryError; }
    double previewAspect() const { return m_aspect; }
    QString sizeLine() const;
    QString outOfBoundsText() const;
    QString status() const;
    int selectedElement() const { return int(m_selected); }
    QVariantList elementChips() const;
    QVariantList fieldSwitches() const;
    double dx() const { return tweak().dxMm; }
    double dy() const { return tweak().dyMm; }
    double fontScale() const { return tweak().fontScale; }
    QString restoreElementLabel() const;
    bool canRestoreElement() const { return !tweak().isIdentity(); }
    bool canRestoreAll() const;
    bool presetsLoaded() const { return m_presetsLoaded; }
    QStringList presetNames() const;

    Q_INVOKABLE void selectElement(int index);
    Q_INVOKABLE void setField(const QString &name, bool on);
    Q_INVOKABLE void setDx(double mm);
    Q_INVOKABLE void setDy(double mm);
    Q_INVOKABLE void setFontScale(double scale);
    Q_INVOKABLE void restoreElement();
    Q_INVOKABLE void restoreAll();
    Q_INVOKABLE QString mmText(double value) const { return free_designer::mmText(value); }
    Q_INVOKABLE QString scaleText(double value) const { return free_designer::scaleText(value); }
    Q_INVOKABLE void applyPreset(int index);
    // The save dialog's text; blank text does nothing.
    Q_INVOKABLE void savePreset(const QString &text);
    Q_INVOKABLE void deletePreset(const QString &name);
    Q_INVOKABLE QString deleteTitle(const QString &name) const;

    // Resolves once the first load of the saved designs has finished.
    QCoro::Task<> presetsReady();

Q_SIGNALS:
    void presetsChanged();
    // A plain snack bar's text.
    void snack(const QString &text);

protected:
    void onState() override;

private:
    templates::CardElementTweak tweak() const;
    void changeTweak(const templates::CardElementTweak::Changes &changes);
    QCoro::Task<> reloadPresets();
    // Runs a change of the saved list; the new list shows, or the failure in the snack bar.
    QCoro::Task<> changePresets(std::function<QCoro::Task<std::vector<templates::CardPreset>>()> change,
                                QString doneText);
    void setPresets(std::vector<templates::CardPreset> presets);

    templates::CardElement m_selected = templates::CardElement::username;
    std::vector<templates::CardPreset> m_presets;
    bool m_presetsLoaded = false;
    QString m_geometryError;
    double m_aspect = 1.6;
    double m_widthPt = 1;
    double m_heightPt = 1;
};

} // namespace tavix::studio
