/*
 * Builds the gallery pages for the Print Studio screen. studioScene opens a scene through
 * openScene, enables the card_themes and qr_card flags, waits for the studio controller to restore
 * its state and sets a network name; the designed variant also applies the ocean theme, custom
 * fields, price and support-phone fields, and a generated logo. Page actions then open parts of
 * the screen by setting QML properties on items found by object name. Events are pumped between
 * steps, so sections created by one step exist before the next step looks them up. A carousel page
 * is added for each registered card template.
 */
#include "core/cloud/app_config.h"
#include "core/state/provider_container.h"
#include "engines/template/card_element_tweak.h"
#include "engines/template/card_theme.h"
#include "engines/template/templates/template_registry.h"
#include "features/print_studio/print_studio_controller.h"
#include "gallery_pages.h"

#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

using namespace Qt::StringLiterals;

namespace tavix::gallery {

namespace {

QUrl frame() { return QUrl(u"qrc:/Tavix/Gallery/ScreenFrame.qml"_s); }
QVariantMap studioScreen() {
    return {{u"screen"_s, QUrl(u"qrc:/Tavix/PrintStudio/PrintStudioScreen.qml"_s)}, {u"snack"_s, QString()}};
}

// Paints a 240×120 diagonal gradient from one color to the other and returns it encoded as PNG,
// used as the studio logo.
QByteArray picture(QColor from, QColor to) {
    QImage image(240, 120, QImage::Format_ARGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 240, 120);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    // Painting must end before the image is saved.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A scene whose studio has restored its state, with both cloud switches of the design step on.
std::shared_ptr<studio::PrintStudioController> studioScene(bool designed) {
    state::ProviderContainer &c = openScene();
    cloud::AppConfig config;
    config.loaded = true;
    config.features[u"card_themes"_s] = true;
    config.features[u"qr_card"_s] = true;
    // Replaces the whole config that freshScene set, so app_lock is not among its features.
    c.overrideWithValue(cloud::appConfigProvider, config);
    std::shared_ptr<studio::PrintStudioController> controller = c.read(studio::printStudioProvider);
    // Waits until the controller has restored its state before changing it.
    QCoro::waitFor(controller->initialized());
    // updateSettings passes a copy of the settings and stores the value the lambda returns.
    controller->updateSettings([](templates::CardSheetSettings s) {
        s.networkName = u"نت الحي"_s;
        return s;
    });
    if (designed) {
        controller->applyTheme(*templates::CardTheme::byId(u"ocean"_s));
        controller->updateSettings([](templates::CardSheetSettings s) {
            s.customFields = {{u"cf_1"_s, u"الفرع"_s, u"الخرطوم"_s, true}, {u"cf_2"_s, u"الهاتف"_s, u"0912"_s, false}};
            // Turns on the price and support-phone fields.
            s = s.toggleField(templates::CardField::price, true).toggleField(templates::CardField::supportPhone, true);
            return s;
        });
        QCoro::waitFor(controller->setLogo(picture(Qt::darkBlue, Qt::cyan), u"png"_s));
    }
    return controller;
}

QQuickItem *item(QQuickItem *root, const QString &name) { return root->findChild<QQuickItem *>(name); }

// Opening the extras creates the design step, so events are processed before the step is looked
// up; the step opens only when designOpen is true.
void openExtras(QQuickItem *root, bool designOpen) {
    if (QQuickItem *screen = item(root, u"printStudioScreen"_s)) {
        screen->setProperty("extrasOpen", true);
    }
    QCoreApplication::processEvents();
    if (QQuickItem *step = item(root, u"designStep"_s); step && designOpen) {
        step->setProperty("open", true);
    }
}

void openHexDialog(QQuickItem *root) {
    openExtras(root, true);
    QCoreApplication::processEvents();
    // The accent color row keeps its hex dialog in a property; nothing opens when the row or the
    // dialog is missing.
    if (QQuickItem *row = itemInTree(root, u"color_accentColor"_s)) {
        if (QObject *dialog = row->property("hexDialog").value<QObject *>()) {
            QMetaObject::invokeMethod(dialog, "open");
        }
    }
}

// openExtras has already processed events, so the design step exists when its addCustomField
// function is called.
void openCustomFieldDialog(QQuickItem *root) {
    openExtras(root, true);
    if (QQuickItem *step = item(root, u"designStep"_s)) {
        QMetaObject::invokeMethod(step, "addCustomField");
    }
}

// The extras with the design step closed: the free designer with the user name moved out of the
// card and the network name enlarged, two saved designs, and the layout step on `columns` × `rows`.
void extrasScene(int columns, int rows) {
    std::shared_ptr<studio::PrintStudioController> controller = studioScene(false);
    controller->updateSettings([](templates::CardSheetSettings s) {
        // Moves the username 25 mm and scales the network name by 1.4.
        s = s.withTweak(templates::CardElement::username, templates::CardElementTweak{.dxMm = 25});
        return s.withTweak(templates::CardElement::networkName, templates::CardElementTweak{.fontScale = 1.4});
    });
    // Saves two named presets, each awaited in turn.
    for (const QString &name : {u"كروت العيد"_s, u"الفرع الشمالي"_s}) {
        QCoro::waitFor(controller->savePreset(name));
    }
    // Only the grid of the page layout changes, to columns by rows.
    controller->updateLayout([columns, rows](layout::PageLayoutSpec l) { return l.withGrid(columns, rows); });
}

// Scrolls the studio's list until the item named `name` stands near its top.
void scrollTo(QQuickItem *root, const QString &name) {
    QQuickItem *list = item(root, u"studioList"_s);
    QQuickItem *target = item(root, name);
    if (!list || !target) {
        return;
    }
    QCoreApplication::processEvents();
    auto *content = list->property("contentItem").value<QQuickItem *>();
    // The target's offset within the list content; contentY is set 300 above it and clamped at 0,
    // so a target at 1000 gives 700 and one at 200 gives 0.
    const qreal y = target->mapToItem(content, QPointF()).y();
    // The header stays pinned over the top of the list.
    list->setProperty("contentY", std::max<qreal>(0, y - 300));
}

// Opens the extras with the design step closed, then the layout step, then scrolls to
// scrollTarget.
void openLayout(QQuickItem *root, const QString &scrollTarget) {
    openExtras(root, false);
    QCoreApplication::processEvents();
    if (QQuickItem *step = item(root, u"layoutStep"_s)) {
        step->setProperty("open", true);
    }
    scrollTo(root, scrollTarget);
}

// The full-screen page over the studio, zoomed three times about the page's upper right corner.
void openFullPage(QQuickItem *root) {
    openExtras(root, false);
    QQuickItem *screen = item(root, u"printStudioScreen"_s);
    // Without the screen's engine or a window the overlay cannot be built, so the action stops.
    QQmlEngine *engine = screen ? qmlEngine(screen) : nullptr;
    if (!engine || !root->window()) {
        return;
    }
    QQmlComponent component(engine, QUrl(u"qrc:/Tavix/PrintStudio/FullPagePreview.qml"_s));
    auto *page = qobject_cast<QQuickItem *>(
        component.createWithInitialProperties({{u"ctl"_s, screen->property("ctl")}}));
    if (!page) {
        return;
    }
    QQuickItem *content = root->window()->contentItem();
    // QObject ownership and visual parent are both the window's content item; full size and z 100
    // put the overlay over the whole studio.
    page->setParent(content);
    page->setParentItem(content);
    page->setSize(content->size());
    page->setZ(100);
    // Events run so the overlay is laid out before its width is read for the zoom point.
    QCoreApplication::processEvents();
    // Zooms by 3 about the point 40 from the right edge and 120 from the top.
    QMetaObject::invokeMethod(page, "zoomAt", Q_ARG(QVariant, 3.0), Q_ARG(QVariant, page->width() - 40),
                              Q_ARG(QVariant, 120.0));
}

// The free designer open, under the pinned header.
void openDesigner(QQuickItem *root) {
    // Opens the extras with the design step closed, then opens the free designer section and
    // scrolls it under the pinned header.
    openExtras(root, false);
    QCoreApplication::processEvents();
    if (QQuickItem *section = item(root, u"freeDesignerSection"_s)) {
        section->setProperty("open", true);
    }
    scrollTo(root, u"freeDesignerSection"_s);
}

} // namespace

// The fixed pages come first, then one carousel page per registered template.
std::vector<Page> studioDesignPages() {
    std::vector<Page> pages{
        {u"studio-extras"_s, frame(), studioScreen(), 1300, [] { studioScene(false); },
         [](QQuickItem *root) { openExtras(root, false); }, 900},
        {u"studio-design"_s, frame(), studioScreen(), 5600, [] { studioScene(true); },
         [](QQuickItem *root) { openExtras(root, true); }, 900},
        {u"studio-design-hex"_s, frame(), studioScreen(), 1000, [] { studioScene(true); }, openHexDialog, 900},
        {u"studio-design-custom"_s, frame(), studioScreen(), 1000, [] { studioScene(true); }, openCustomFieldDialog,
         900},
    };
    pages.push_back({u"studio-designer"_s, frame(), studioScreen(), 1900, [] { extrasScene(6, 17); },
                     openDesigner, 900});
    pages.push_back({u"studio-layout"_s, frame(), studioScreen(), 2000, [] { extrasScene(8, 24); },
                     [](QQuickItem *root) { openLayout(root, u"layoutStep"_s); }, 900});
    pages.push_back({u"studio-layout-default"_s, frame(), studioScreen(), 2000, [] { extrasScene(6, 17); },
                     [](QQuickItem *root) { openLayout(root, u"layoutStep"_s); }, 900});
    pages.push_back({u"studio-fullpage"_s, frame(), studioScreen(), 1000, [] { extrasScene(6, 17); }, openFullPage,
                     900});
    for (const templates::CardTemplate *t : templates::TemplateRegistry::all()) {
        const QString id = t->id();
        // The lambda captures the template id by value, so it stays valid after the loop moves on.
        pages.push_back({u"studio-carousel-"_s + id, frame(), studioScreen(), 470,
                         [id] { studioScene(false)->selectTemplate(id); }, {}, 900});
    }
    return pages;
}

} // namespace tavix::gallery
