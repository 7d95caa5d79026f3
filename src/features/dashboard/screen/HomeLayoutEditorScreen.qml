import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Dashboard

// Arranges the dashboard for everybody (no uid) or for one account: the order of the sections
// and of the quick tiles (dragged by their handles), which of them show, and custom titles.
// Nothing is stored before "حفظ"; the back action discards the changes.
Page {
    id: screen
    objectName: "homeLayoutEditorScreen"
    property string uid: ""
    property string title: ""
    signal closeRequested()
    readonly property alias controller: editor
    readonly property alias tabIndex: tabs.currentIndex

    function close() {
        if (StackView.view && StackView.view.depth > 1) StackView.view.pop()
        else closeRequested()
    }
    function openRename(tab, row) {
        const dialog = renameComponent.createObject(screen, {
            tab: tab, entryId: row.id, initialText: row.customTitle, hint: row.defaultTitle })
        dialog.result.connect(function(tab, id, text) { editor.rename(tab, id, text) })
        dialog.closed.connect(function() { dialog.destroy() })
        dialog.open()
        return dialog
    }

    HomeLayoutEditorController {
        id: editor
        uid: screen.uid
        onMessage: function(text) { AppSnack.hide(); AppSnack.show(text) }
        onCloseRequested: screen.close()
    }
    Component.onCompleted: editor.load()

    Keys.onEscapePressed: screen.close()
    Keys.onBackPressed: screen.close()

    header: GradientHeader {
        compact: true
        title: screen.title !== "" ? screen.title : "ترتيب الشاشة الرئيسية — للجميع"
        iconName: "dashboard_customize"
        actions: [
            HeaderIconButton {
                objectName: "backButton"
                iconName: "arrow_back"
                tooltip: "رجوع"
                pressAction: function() { screen.close() }
            }
        ]
        bottomContent: TabBar {
            id: tabs
            objectName: "layoutTabs"
            TabButton { objectName: "sectionsTab"; width: implicitWidth; text: "الأقسام" }
            TabButton { objectName: "quickTab"; width: implicitWidth; text: "الوصول السريع" }
        }
    }
    background: Rectangle { color: Theme.surface }

    BusyIndicator {
        objectName: "layoutLoading"
        anchors.centerIn: parent
        visible: !editor.loaded
        running: visible
    }

    StackLayout {
        anchors.fill: parent
        visible: editor.loaded
        currentIndex: tabs.currentIndex
        LayoutList { objectName: "sectionsList"; tab: 0; entries: editor.sections; controller: editor; page: screen }
        LayoutList { objectName: "quickList"; tab: 1; entries: editor.quick; controller: editor; page: screen }
    }

    footer: ToolBar {
        visible: editor.loaded
        padding: 12
        background: Rectangle { color: Theme.cardFill; Divider { width: parent.width } }
        RowLayout {
            anchors.fill: parent
            spacing: 10
            Button {
                objectName: "saveLayout"
                Layout.fillWidth: true
                text: "حفظ"
                iconName: "save"
                enabled: editor.saveEnabled
                onClicked: editor.save()
            }
            Button {
                objectName: "resetLayout"
                Layout.fillWidth: true
                kind: "outlined"
                text: editor.resetLabel
                iconName: "restart_alt"
                enabled: editor.resetEnabled
                onClicked: editor.reset()
            }
        }
    }

    // One tab's reorderable list: a row moves while its handle is dragged and lands where it is
    // dropped.
    component LayoutList: ListView {
        id: list
        property int tab: 0
        property var entries: []
        // The editor and the page (an inline component sees no ids of the file).
        property var controller
        property var page
        readonly property real rowHeight: 60
        clip: true
        model: entries
        topMargin: 8
        bottomMargin: 8
        ScrollIndicator.vertical: ScrollIndicator { }
        delegate: Item {
            id: row
            required property var modelData
            required property int index
            objectName: "layoutRow_" + modelData.key
            width: list.width
            height: list.rowHeight
            z: handleDrag.active ? 2 : 1

            Rectangle {
                id: card
                x: 16
                y: 4 + (handleDrag.active ? handleDrag.translation.y : 0)
                width: parent.width - 32
                height: parent.height - 8
                radius: 14
                color: handleDrag.active ? Theme.surfaceContainerHighest : Theme.cardFill
                border.width: 1
                border.color: Theme.cardBorder

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 6
                    anchors.rightMargin: 6
                    spacing: 6
                    Item {
                        objectName: "dragHandle"
                        implicitWidth: 40
                        Layout.fillHeight: true
                        Icon {
                            anchors.centerIn: parent
                            name: "drag_indicator"
                            size: 22
                            color: Theme.onSurfaceVariant
                        }
                        DragHandler {
                            id: handleDrag
                            target: null
                            xAxis.enabled: false
                            onActiveChanged: {
                                if (!active) {
                                    const to = Math.max(0, Math.min(list.count - 1,
                                        row.index + Math.round(translation.y / list.rowHeight)))
                                    if (to !== row.index) list.controller.move(list.tab, row.index, to)
                                }
                            }
                        }
                    }
                    AppText {
                        objectName: "rowTitle"
                        Layout.fillWidth: true
                        text: row.modelData.title
                        textStyle: Theme.textStyle(13.5, 1.35, 600)
                        color: row.modelData.shown ? Theme.onSurface : Theme.faded
                        elide: Text.ElideRight
                    }
                    ToolButton {
                        objectName: "renameButton"
                        visible: row.modelData.renamable
                        iconName: "edit"
                        iconColor: Theme.primary
                        onClicked: list.page.openRename(list.tab, row.modelData)
                        ToolTip.visible: hovered
                        ToolTip.text: "تعديل العنوان"
                        Accessible.name: "تعديل العنوان"
                    }
                    Switch {
                        objectName: "shownSwitch"
                        checked: row.modelData.shown
                        onToggled: list.controller.setShown(list.tab, row.modelData.id, checked)
                    }
                }
            }
        }
    }

    Component {
        id: renameComponent
        Dialog {
            id: dialog
            objectName: "renameDialog"
            property int tab: 0
            property string entryId: ""
            property string initialText: ""
            property string hint: ""
            signal result(int tab, string id, string text)

            parent: Overlay.overlay
            anchors.centerIn: parent
            modal: true
            width: Math.min(parent ? parent.width - 48 : 400, 400)
            title: "العنوان"
            onOpened: field.forceActiveFocus()

            contentItem: ColumnLayout {
                LayoutMirroring.enabled: true
                LayoutMirroring.childrenInherit: true
                TextField {
                    id: field
                    objectName: "titleField"
                    Layout.fillWidth: true
                    text: dialog.initialText
                    placeholderText: dialog.hint
                    maximumLength: 40
                    focus: true
                }
            }
            footer: DialogButtonBox {
                LayoutMirroring.enabled: true
                LayoutMirroring.childrenInherit: true
                Button {
                    objectName: "titleDefault"
                    kind: "text"
                    text: "الافتراضي"
                    onClicked: { dialog.result(dialog.tab, dialog.entryId, ""); dialog.close() }
                }
                Button {
                    objectName: "titleSave"
                    text: "حفظ"
                    onClicked: { dialog.result(dialog.tab, dialog.entryId, field.text.trim()); dialog.close() }
                }
            }
        }
    }
}
