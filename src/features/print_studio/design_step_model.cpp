#include "features/print_studio/design_step_model.h"

#include "core/cloud/app_config.h"
#include "core/security/lock_exceptions.h"
#include "core/state/view_container.h"
#include "core/utils/app_clock.h"
#include "core/utils/error_text.h"
#include "core/utils/tasks.h"
#include "engines/template/card_theme.h"
#include "engines/template/templates/template_registry.h"
#include "features/print_studio/design_step_rules.h"
#include "ui/kit/snack.h"

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tavix::studio {

namespace {

using templates::CardField;
using templates::CardSheetSettings;

constexpr int snackMs = 4000;

void tell(const QString &text, ui_kit::SnackKind kind) { ui_kit::AppSnack::instance().show(text, kind, snackMs); }

constexpr templates::CardTemplateFamily familyOrder[] = {
    templates::CardTemplateFamily::basic, templates::CardTemplateFamily::compact,
    templates::CardTemplateFamily::premium, templates::CardTemplateFamily::seasonal};

} // namespace

DesignStepModel::DesignStepModel(QObject *parent)
    : QObject(parent) {
    attach(state::viewContainer());
}

DesignStepModel::DesignStepModel(state::ProviderContainer &container, QObject *parent)
    : QObject(parent) {
    attach(&container);
}

DesignStepModel::~DesignStepModel() {
    *m_alive = false;
    disconnect(m_connection);
}

void DesignStepModel::attach(state::ProviderContainer *container) {
    m_container = container;
    if (!container) {
        return;
    }
    m_studio = container->read(printStudioProvider);
    m_connection = connect(m_studio.get(), &PrintStudioController::stateChanged, this, [this] { Q_EMIT changed(); });
    container->read(cloud::appConfigProvider);
    m_subscriptions.push_back(container->listen(cloud::appConfigProvider, [this] { Q_EMIT changed(); }));
}

bool DesignStepModel::feature(const QString &key) const {
    return m_container && m_container->read(cloud::appConfigProvider).feature(key);
}

QString DesignStepModel::templateName() const {
    return m_studio ? templates::TemplateRegistry::byId(design().templateId).name() : QString();
}

QString DesignStepModel::templateDescription() const {
    return m_studio ? templates::TemplateRegistry::byId(design().templateId).description() : QString();
}

QString DesignStepModel::templateGroupTitle() { return studio::templateGroupTitle(); }

QVariantList DesignStepModel::themes() {
    QVariantList rows;
    for (const templates::CardTheme &theme : templates::CardTheme::all()) {
        rows.append(QVariantMap{
            {u"id"_s, theme.id}, {u"name"_s, theme.name}, {u"accent"_s, double(theme.style.accentColor)}});
    }
    return rows;
}

QVariantList DesignStepModel::families() {
    QVariantList rows;
    for (templates::CardTemplateFamily family : familyOrder) {
        QVariantList chips;
        for (const templates::CardTemplate *t : templates::TemplateRegistry::byFamily(family)) {
            chips.append(QVariantMap{{u"id"_s, t->id()}, {u"name"_s, t->name()}, {u"description"_s, t->description()}});
        }
        rows.append(QVariantMap{{u"title"_s, templates::cardTemplateFamilyLabel(family)}, {u"templates"_s, chips}});
    }
    return rows;
}

QVariantList DesignStepModel::colorRows() {
    QVariantList rows;
    for (const StyleColorControl &row : styleColorControls()) {
        rows.append(QVariantMap{{u"key"_s, row.key}, {u"label"_s, row.label}});
    }
    return rows;
}

QVariantList DesignStepModel::sliders() {
    QVariantList rows;
    for (const StyleNumberControl &row : styleNumberControls()) {
        if (row.key == u"backgroundOpacity") {
            continue; // under the pictures, not among the style sliders
        }
        rows.append(QVariantMap{{u"key"_s, row.key},
                                {u"label"_s, row.label},
                                {u"min"_s, row.min},
                                {u"max"_s, row.max},
                                {u"divisions"_s, row.divisions}});
    }
    return rows;
}

QVariantMap DesignStepModel::styleValues() const {
    QVariantMap values;
    const templates::CardStyle style = m_studio ? design().style : templates::CardStyle();
    for (const StyleColorControl &row : styleColorControls()) {
        values.insert(row.key, double(style.*row.field));
    }
    for (const StyleNumberControl &row : styleNumberControls()) {
        values.insert(row.key, style.*row.field);
    }
    return values;
}

QVariant DesignStepModel::backgroundImage() const {
    return m_studio && m_studio->state().backgroundImage ? QVariant(*m_studio->state().backgroundImage) : QVariant();
}

QVariant DesignStepModel::logoImage() const {
    return m_studio && m_studio->state().logoImage ? QVariant(*m_studio->state().logoImage) : QVariant();
}

QVariantList DesignStepModel::fieldChips() {
    QVariantList rows;
    for (CardField field : templates::optionalCardFields()) {
        rows.append(QVariantMap{{u"name"_s, templates::cardFieldName(field)}, {u"label"_s, templates::cardFieldLabel(field)}});
    }
    return rows;
}

QVariantMap DesignStepModel::fieldStates() const {
    QVariantMap states;
    if (!m_studio) {
        return states;
    }
    const StudioState &s = m_studio->state();
    for (CardField field : templates::optionalCardFields()) {
        states.insert(templates::cardFieldName(field),
                      QVariantMap{{u"selected"_s, s.settings.has(field)},
                                  {u"enabled"_s, fieldChipEnabled(field, s)},
                                  {u"hint"_s, fieldHint(field, s).value_or(QString())}});
    }
    return states;
}

QStringList DesignStepModel::hintLines() const {
    QStringList lines;
    if (!m_studio) {
        return lines;
    }
    const StudioState &s = m_studio->state();
    for (CardField field : templates::optionalCardFields()) {
        if (!s.settings.has(field)) {
            continue;
        }
        if (const std::optional<QString> hint = fieldHint(field, s)) {
            lines.append(u"«"_s + templates::cardFieldLabel(field) + u"»: "_s + *hint);
        }
    }
    return lines;
}

QVariantList DesignStepModel::customFields() const {
    QVariantList rows;
    if (!m_studio) {
        return rows;
    }
    for (const templates::CustomField &f : design().customFields) {
        rows.append(QVariantMap{{u"key"_s, f.key},
                                {u"label"_s, f.label},
                                {u"value"_s, f.value},
                                {u"visible"_s, f.visible},
                                {u"text"_s, f.label + u": "_s + f.value}});
    }
    return rows;
}

void DesignStepModel::change(std::function<CardSheetSettings(CardSheetSettings)> edit) {
    if (m_studio) {
        m_studio->updateSettings(edit);
    }
}

void DesignStepModel::applyTheme(const QString &id) {
    if (const templates::CardTheme *theme = templates::CardTheme::byId(id); theme && m_studio) {
        m_studio->applyTheme(*theme);
    }
}

void DesignStepModel::setQrCard(bool on) {
    if (m_studio) {
        m_studio->setQrCard(on);
    }
}

void DesignStepModel::selectTemplate(const QString &id) {
    if (m_studio) {
        m_studio->selectTemplate(id);
    }
}

void DesignStepModel::restoreTemplateColors() {
    if (m_studio) {
        m_studio->selectTemplate(design().templateId);
    }
}

void DesignStepModel::setColor(const QString &key, double argb) {
    const auto value = templates::Argb(quint32(qint64(argb)));
    change([key, value](CardSheetSettings s) {
        s.style = withStyleColor(s.style, key, value);
        return s;
    });
}

void DesignStepModel::setShowBorder(bool on) {
    change([on](CardSheetSettings s) {
        s.style.showBorder = on;
        return s;
    });
}

void DesignStepModel::setStyleValue(const QString &key, double value) {
    change([key, value](CardSheetSettings s) {
        s.style = withStyleValue(s.style, key, value);
        return s;
    });
}

QString DesignStepModel::styleValueText(const QString &key, double value) const {
    return studio::styleValueText(key, value);
}

void DesignStepModel::setFieldPrinted(const QString &name, bool on) {
    const std::optional<CardField> field = templates::cardFieldFromName(name);
    if (!field || !m_studio) {
        return;
    }
    if (on && !fieldChipEnabled(*field, m_studio->state())) {
        return;
    }
    const CardField f = *field;
    change([f, on](CardSheetSettings s) { return s.toggleField(f, on); });
}

void DesignStepModel::showAllFields() {
    change([](CardSheetSettings s) {
        s.visibleFields = templates::optionalCardFields();
        return s;
    });
}

void DesignStepModel::hideAllFields() {
    change([](CardSheetSettings s) {
        s.visibleFields.clear();
        return s;
    });
}

void DesignStepModel::defaultFields() {
    change([](CardSheetSettings s) {
        s.visibleFields = CardSheetSettings().visibleFields;
        return s;
    });
}

void DesignStepModel::setShowTimeMode(bool on) {
    change([on](CardSheetSettings s) {
        s.showTimeMode = on;
        return s;
    });
}

bool DesignStepModel::canAddCustomField(const QString &label, const QString &value) const {
    return customFieldFrom(label, value, 0).has_value();
}

void DesignStepModel::addCustomField(const QString &label, const QString &value) {
    if (!m_container) {
        return;
    }
    const std::optional<templates::CustomField> field =
        customFieldFrom(label, value, m_container->read(appClockProvider)->nowMs());
    if (!field) {
        return;
    }
    const templates::CustomField added = *field;
    change([added](CardSheetSettings s) {
        s.customFields.push_back(added);
        return s;
    });
}

void DesignStepModel::setCustomFieldVisible(const QString &key, bool visible) {
    change([key, visible](CardSheetSettings s) {
        for (templates::CustomField &f : s.customFields) {
            if (f.key == key) {
                f.visible = visible;
                break;
            }
        }
        return s;
    });
}

void DesignStepModel::removeCustomField(const QString &key) {
    change([key](CardSheetSettings s) {
        std::erase_if(s.customFields, [&key](const templates::CustomField &f) { return f.key == key; });
        return s;
    });
}

void DesignStepModel::setNetworkName(const QString &text) {
    change([text](CardSheetSettings s) {
        s.networkName = text;
        return s;
    });
}

void DesignStepModel::setSupportPhone(const QString &text) {
    change([text](CardSheetSettings s) {
        s.supportPhone = text;
        return s;
    });
}

void DesignStepModel::setLabelsLanguage(const QString &language) {
    change([language](CardSheetSettings s) {
        s.labelsLanguage = language;
        return s;
    });
}

void DesignStepModel::setCurrency(const QString &text) {
    change([text](CardSheetSettings s) {
        s.currency = text;
        return s;
    });
}

void DesignStepModel::run(QCoro::Task<> task) {
    ++m_running;
    tavix::spawn(std::move(task), u"print studio: design"_s);
}

void DesignStepModel::saveIdentityAsDefault() {
    if (m_studio) {
        run(runSaveIdentity());
    }
}

QCoro::Task<> DesignStepModel::runSaveIdentity() {
    auto alive = m_alive;
    std::shared_ptr<PrintStudioController> studio = m_studio;
    bool saved = false;
    std::exception_ptr failure;
    try {
        co_await studio->saveIdentityAsDefault();
        saved = true;
    } catch (const security::GuestModeException &) {
        // The guard has announced the refusal; the account layer offers the guest to sign up.
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) {
        co_return;
    }
    if (saved) {
        tell(u"تم اعتماد هوية الشبكة كافتراضية لكل الكروت"_s, ui_kit::SnackKind::Success);
    } else if (failure) {
        tell(userErrorText(failure), ui_kit::SnackKind::Error);
    }
    if (--m_running == 0) {
        Q_EMIT operationsEnded();
    }
}

void DesignStepModel::pickPicture(const QUrl &file, bool background) {
    if (m_studio && file.isValid() && !file.isEmpty()) {
        run(runPick(file.isLocalFile() ? file.toLocalFile() : file.toString(), background));
    }
}

void DesignStepModel::removePicture(bool background) {
    if (m_studio) {
        run(runSetPicture(std::nullopt, QString(), background));
    }
}

QCoro::Task<> DesignStepModel::runPick(QString path, bool background) {
    auto alive = m_alive;
    std::optional<QString> refusal;
    QByteArray bytes;
    if (QFileInfo(path).size() > maxPictureBytes) {
        refusal = pictureTooLargeText();
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            refusal = notAnImageText();
        } else {
            bytes = file.read(maxPictureBytes + 1);
            refusal = pictureRefusal(bytes);
        }
    }
    if (*alive && m_shown) {
        if (refusal) {
            tell(*refusal, ui_kit::SnackKind::Error);
        } else {
            co_await runSetPicture(bytes, pictureExtension(path), background);
            co_return;
        }
    }
    if (*alive && --m_running == 0) {
        Q_EMIT operationsEnded();
    }
}

QCoro::Task<> DesignStepModel::runSetPicture(std::optional<QByteArray> bytes, QString ext, bool background) {
    auto alive = m_alive;
    std::shared_ptr<PrintStudioController> studio = m_studio;
    std::exception_ptr failure;
    try {
        if (background) {
            co_await studio->setBackground(std::move(bytes), std::move(ext));
        } else {
            co_await studio->setLogo(std::move(bytes), std::move(ext));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) {
        co_return;
    }
    if (failure) {
        tell(userErrorText(failure), ui_kit::SnackKind::Error);
    }
    if (--m_running == 0) {
        Q_EMIT operationsEnded();
    }
}

QCoro::Task<> DesignStepModel::settled() {
    auto alive = m_alive;
    while (*alive && m_running > 0) {
        co_await qCoro(this, &DesignStepModel::operationsEnded);
    }
}

} // namespace tavix::studio
