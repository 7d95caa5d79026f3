/*
 * Drives the free designer section from the studio state and sends its edits to the studio
 * controller. onState recomputes the preview aspect, the card size and any geometry error whenever
 * the state is ready, and the getters read those values together with the selected element's
 * tweak. Offsets, font scale, field switches and presets all go through m_studio; nothing in the
 * settings is edited here. Preset loads and changes run as coroutines that hold their own copy of
 * the alive flag, so a result that arrives after the view has gone is dropped.
 */
#include "features/print_studio/free_designer_view.h"

#include "core/state/view_container.h"
#include "core/utils/error_text.h"
#include "core/utils/tasks.h"
#include "engines/layout/page_geometry.h"
#include "features/print_studio/widgets/card_live_preview.h"

#include <QCoro/QCoroSignal>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tavix::studio {

using templates::CardElement;
using templates::CardField;

namespace free_designer {

// The username element has no field switch. timeData shows two switches, one for the time limit
// and one for the data quota.
std::vector<CardField> fieldsOf(CardElement element) {
    switch (element) {
    case CardElement::networkName:
        return {CardField::networkName};
    case CardElement::username:
        return {};
    case CardElement::password:
        return {CardField::password};
    case CardElement::timeData:
        return {CardField::timeLimit, CardField::dataQuota};
    case CardElement::price:
        return {CardField::price};
    case CardElement::supportPhone:
        return {CardField::supportPhone};
    case CardElement::cardId:
        return {CardField::cardId};
    }
    // Reached only for a value outside the enum's cases, which then gets no switch.
    return {};
}

QString switchTitle(CardField field) {
    return u"إظهار \""_s + templates::cardFieldLabel(field) + u"\" على الكارت"_s;
}

QString mmText(double value) { return QString::number(value, 'f', 1) + u" مم"_s; }

QString scaleText(double value) { return u"×"_s + QString::number(value, 'f', 2); }

QString tweaksStatus(std::size_t tweaks) {
    return tweaks == 0 ? QString() : QString::number(tweaks) + u" معدَّل"_s;
}

// Points are divided by layout::kPointsPerMm and rounded to whole millimetres, so any fraction of
// a millimetre is not shown.
QString sizeLine(double widthPt, double heightPt) {
    const double perMm = layout::kPointsPerMm;
    return u"مقاس الكارت الفعلي: "_s + QString::number(widthPt / perMm, 'f', 0) + u"×"_s +
           QString::number(heightPt / perMm, 'f', 0) + u" مم"_s;
}

QString outOfBoundsText(const std::vector<CardElement> &elements) {
    // No overflowing element gives an empty text; otherwise the element labels are joined with the
    // Arabic comma.
    if (elements.empty()) {
        return {};
    }
    QStringList labels;
    for (CardElement element : elements) {
        labels.append(templates::cardElementLabel(element));
    }
    return u"خارج حدود الكارت (قُيّدت الإزاحة): "_s + labels.join(u"، "_s);
}

} // namespace free_designer

FreeDesignerView::FreeDesignerView(QObject *parent)
    : StudioStateView(state::viewContainer(), parent) {
    // Runs here so the geometry and size hold state values from the start; a virtual call made
    // while StudioStateView is still being built could not reach this override. The preset load
    // then starts without being awaited.
    onState();
    tavix::spawn(reloadPresets(), u"free designer: saved designs"_s);
}

FreeDesignerView::FreeDesignerView(state::ProviderContainer &container, QObject *parent)
    : StudioStateView(&container, parent) {
    onState();
    tavix::spawn(reloadPresets(), u"free designer: saved designs"_s);
}

void FreeDesignerView::onState() {
    if (!ready()) {
        return;
    }
    const templates::CardSheetSettings &settings = state().settings;
    // The error and the aspect are reset before computing, so a layout that fits again clears the
    // old message. The aspect stays 1.6 when the height is not positive or the grid does not fit.
    m_geometryError.clear();
    m_aspect = 1.6;
    try {
        const layout::PageGeometry geometry = layout::PageGeometry::compute(settings.layout);
        // The ratio test also rejects zero and negative widths, and NaN fails both comparisons.
        if (geometry.cardHeightPt() > 0 && geometry.cardWidthPt() / geometry.cardHeightPt() > 0) {
            m_aspect = geometry.cardWidthPt() / geometry.cardHeightPt();
        }
    } catch (const layout::GridDoesNotFitException &e) {
        m_geometryError = e.message();
    }
    const QSizeF size = print_studio::CardPreview::cardSizePt(settings, 1, 1);
    m_widthPt = size.width();
    m_heightPt = size.height();
}

templates::CardElementTweak FreeDesignerView::tweak() const {
    // Before the state is ready, the identity tweak is returned, so dx, dy and fontScale read its
    // defaults and canRestoreElement is false.
    return ready() ? state().settings.tweak(m_selected) : templates::CardElementTweak();
}

QString FreeDesignerView::sizeLine() const {
    return m_geometryError.isEmpty() ? free_designer::sizeLine(m_widthPt, m_heightPt) : QString();
}

QString FreeDesignerView::outOfBoundsText() const {
    if (!ready() || !m_geometryError.isEmpty()) {
        return {};
    }
    return free_designer::outOfBoundsText(state().settings.overflowingElements(m_widthPt, m_heightPt));
}

QString FreeDesignerView::status() const {
    // Counts the entries in settings.elements, the per-element tweaks: 2 gives "2 معدَّل" and 0
    // gives an empty status.
    return ready() ? free_designer::tweaksStatus(state().settings.elements.size()) : QString();
}

QVariantList FreeDesignerView::elementChips() const {
    QVariantList out;
    for (CardElement element : templates::allCardElements()) {
        const bool tweaked = ready() && !state().settings.tweak(element).isIdentity();
        out.append(QVariantMap{{u"label"_s, templates::cardElementLabel(element)}, {u"tweaked"_s, tweaked}});
    }
    return out;
}

QVariantList FreeDesignerView::fieldSwitches() const {
    QVariantList out;
    for (CardField field : free_designer::fieldsOf(m_selected)) {
        out.append(QVariantMap{{u"field"_s, templates::cardFieldName(field)},
                               {u"title"_s, free_designer::switchTitle(field)},
                               {u"on"_s, ready() && state().settings.has(field)}});
    }
    return out;
}

QString FreeDesignerView::restoreElementLabel() const {
    return u"استعادة "_s + templates::cardElementLabel(m_selected);
}

bool FreeDesignerView::canRestoreAll() const { return ready() && !state().settings.elements.empty(); }

QStringList FreeDesignerView::presetNames() const {
    QStringList names;
    for (const templates::CardPreset &preset : m_presets) {
        names.append(preset.name);
    }
    return names;
}

void FreeDesignerView::selectElement(int index) {
    const auto &elements = templates::allCardElements();
    // The index is a position in allCardElements, which is also the chip order. An index out of
    // range, or the element already selected, returns without emitting changed.
    if (index < 0 || std::size_t(index) >= elements.size() || elements[std::size_t(index)] == m_selected) {
        return;
    }
    m_selected = elements[std::size_t(index)];
    Q_EMIT changed();
}

void FreeDesignerView::setField(const QString &name, bool on) {
    // A name unknown to cardFieldFromName is ignored. Otherwise the lambda captures the field and
    // the flag by value and edits the copy of the settings that it is given.
    const std::optional<CardField> field = templates::cardFieldFromName(name);
    if (!ready() || !field) {
        return;
    }
    const CardField f = *field;
    m_studio->updateSettings([f, on](templates::CardSheetSettings s) { return s.toggleField(f, on); });
}

void FreeDesignerView::changeTweak(const templates::CardElementTweak::Changes &changes) {
    if (ready()) {
        // The new tweak is the current tweak with only the given members of Changes applied; each
        // setter below fills a single member.
        m_studio->setTweak(m_selected, tweak().copyWith(changes));
    }
}

void FreeDesignerView::setDx(double mm) { changeTweak({.dxMm = mm}); }
void FreeDesignerView::setDy(double mm) { changeTweak({.dyMm = mm}); }
void FreeDesignerView::setFontScale(double scale) { changeTweak({.fontScale = scale}); }

void FreeDesignerView::restoreElement() {
    if (ready()) {
        m_studio->setTweak(m_selected, templates::CardElementTweak());
    }
}

void FreeDesignerView::restoreAll() {
    if (ready()) {
        m_studio->resetTweaks();
    }
}

void FreeDesignerView::setPresets(std::vector<templates::CardPreset> presets) {
    m_presets = std::move(presets);
    // Marking the list as loaded before the signal lets presetsReady see the flag once it wakes.
    m_presetsLoaded = true;
    Q_EMIT presetsChanged();
}

QCoro::Task<> FreeDesignerView::reloadPresets() {
    if (!ready()) {
        co_return;
    }
    // The alive flag and the controller are copied before the await, so the controller lives
    // through the load and a list that arrives after the view is gone is not stored. Before the
    // state is ready, nothing loads and presetsLoaded stays false.
    auto alive = m_alive;
    std::shared_ptr<PrintStudioController> studio = m_studio;
    std::vector<templates::CardPreset> presets = co_await studio->loadPresets();
    if (*alive) {
        setPresets(std::move(presets));
    }
}

QCoro::Task<> FreeDesignerView::presetsReady() {
    auto alive = m_alive;
    // Returns at once when the presets are already loaded. Otherwise it waits on each
    // presetsChanged until setPresets has run, and it stops early once the alive flag is false.
    while (*alive && !m_presetsLoaded) {
        co_await qCoro(this, &FreeDesignerView::presetsChanged);
    }
}

void FreeDesignerView::applyPreset(int index) {
    if (!ready() || index < 0 || std::size_t(index) >= m_presets.size()) {
        return;
    }
    // The entry is copied out of the list, so the snack names the preset that was applied.
    const templates::CardPreset preset = m_presets[std::size_t(index)];
    m_studio->applyPreset(preset);
    Q_EMIT snack(u"طُبِّق القالب \""_s + preset.name + u"\""_s);
}

void FreeDesignerView::savePreset(const QString &text) {
    const QString name = text.trimmed();
    if (!ready() || name.isEmpty()) {
        return;
    }
    std::shared_ptr<PrintStudioController> studio = m_studio;
    tavix::spawn(changePresets([studio, name] { return studio->savePreset(name); },
                               u"حُفظ القالب \""_s + name + u"\""_s),
                 u"free designer: save design"_s);
}

void FreeDesignerView::deletePreset(const QString &name) {
    if (!ready()) {
        return;
    }
    std::shared_ptr<PrintStudioController> studio = m_studio;
    // The empty text means a successful delete shows no snack; only a failure is reported.
    tavix::spawn(changePresets([studio, name] { return studio->deletePreset(name); }, QString()),
                 u"free designer: delete design"_s);
}

QCoro::Task<> FreeDesignerView::changePresets(std::function<QCoro::Task<std::vector<templates::CardPreset>>()> change,
                                              QString doneText) {
    auto alive = m_alive;
    std::vector<templates::CardPreset> presets;
    std::exception_ptr failure;
    // Any exception from the change is kept, not rethrown. The alive flag is checked before
    // anything touches the view, and a failure leaves the saved list as it was and shows
    // userErrorText.
    try {
        presets = co_await change();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) {
        co_return;
    }
    if (failure) {
        Q_EMIT snack(userErrorText(failure));
        co_return;
    }
    setPresets(std::move(presets));
    if (!doneText.isEmpty()) {
        Q_EMIT snack(doneText);
    }
}

QString FreeDesignerView::deleteTitle(const QString &name) const { return u"حذف القالب \""_s + name + u"\"؟"_s; }

} // namespace tavix::studio
