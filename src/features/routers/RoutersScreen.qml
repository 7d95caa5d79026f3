import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Navigation
import Tavix.Routers
import Tavix.Account

// The saved routers as cards: adding, activating, renaming and deleting them, their connection
// settings, and the tools that work on the active router.
Page {
    id: screen
    objectName: "routersScreen"
    signal closeRequested()
    readonly property alias controller: routers

    function close() {
        if (StackView.view && StackView.view.depth > 1) StackView.view.pop()
        else closeRequested()
    }
    function push(url) { AppNavigator.push(url) }
    // The router-name dialog; `done` gets the trimmed name.
    function askRouterName(title, actionLabel, initialText, done) {
        const dialog = nameDialog.createObject(screen, { title: title, actionLabel: actionLabel,
                                                         initialText: initialText || "" })
        dialog.accepted.connect(function() { done(dialog.name) })
        dialog.open()
        return dialog
    }

    SignedInAccount { id: signedIn }

    RoutersScreenController {
        id: routers
        onAddRequested: screen.askRouterName("إضافة راوتر", "إضافة وضبط الاتصال", "",
                                             function(name) { routers.add(name) })
        onRenameRequested: function(id, name) {
            screen.askRouterName("تغيير اسم الراوتر", "حفظ", name, function(newName) { routers.rename(id, newName) })
        }
        onDeleteRequested: function(id, title, text) {
            const dialog = deleteDialog.createObject(screen, { title: title, text: text })
            dialog.accepted.connect(function() { routers.remove(id) })
            dialog.open()
        }
        onSettingsRequested: screen.push("qrc:/Tavix/Settings/SettingsScreen.qml")
        onRemoteAccessRequested: RouterSheets.openRemoteAccessSheet(screen)
        onFactorySetupRequested: AppNavigator.push("qrc:/Tavix/RouterSetup/FactorySetupScreen.qml")
        onRefreshRequested: RouterSheets.openRouterRefreshSheet(screen)
    }

    Keys.onEscapePressed: screen.close()
    Keys.onBackPressed: screen.close()

    header: GradientHeader {
        compact: true
        title: "الراوترات"
        iconName: "router"
        badges: routers.countText !== "" ? screen.countPill : null
        actions: [
            HeaderIconButton {
                objectName: "secretsButton"
                iconName: "key"
                tooltip: "كلمات مرور راوتراتي المحفوظة"
                visible: routers.secretsButtonVisible
                pressAction: function() {
                    AccountSheets.showRouterSecretsSheet(screen, "كلمات مرور راوتراتي", signedIn.uid)
                }
            },
            HeaderIconButton {
                objectName: "healthButton"
                iconName: "health_and_safety"
                tooltip: "فحص الراوتر"
                visible: !routers.guest
                pressAction: function() { screen.push("qrc:/Tavix/RouterHealth/RouterCheckScreen.qml") }
            },
            HeaderIconButton {
                objectName: "backButton"
                iconName: "arrow_back"
                tooltip: "رجوع"
                pressAction: function() { screen.close() }
            }
        ]
    }
    // Placed in the header's badge row while it has a text.
    readonly property Item countPill: StatusPill {
        objectName: "countPill"
        text: routers.countText
        // The header is dark in both themes: the green meant for dark backgrounds.
        statusColor: Theme.success(!Theme.dark)
        iconName: "router"
    }
    background: Rectangle { color: Theme.surface }

    SkeletonList {
        objectName: "skeleton"
        anchors.fill: parent
        visible: routers.loading
        rowCount: 5
        rowHeight: 78
    }

    ScrollableError {
        objectName: "loadError"
        anchors.fill: parent
        visible: routers.failed && !routers.loading
        title: "تعذر تحميل الراوترات"
        message: routers.errorText
        details: routers.errorDetails
        onRetry: function() { routers.retry() }
    }

    Flickable {
        id: scroller
        objectName: "routerList"
        anchors.fill: parent
        visible: !routers.loading && !routers.failed
        contentHeight: body.implicitHeight + 16 + 96
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollIndicator.vertical: ScrollIndicator { }

        ColumnLayout {
            id: body
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12

            StatusPill {
                objectName: "guestPill"
                visible: routers.guest
                Layout.alignment: Qt.AlignLeft
                text: "وضع الاستعراض: إدارة الراوترات متاحة بعد إنشاء حساب"
                statusColor: Theme.warning()
                iconName: "visibility"
            }

            ColumnLayout {
                objectName: "boardFilter"
                visible: routers.boards.length > 0
                Layout.fillWidth: true
                spacing: 8
                RowLayout {
                    spacing: 6
                    Icon { name: "developer_board"; size: 18; color: Theme.onSurfaceVariant }
                    AppText {
                        text: "تصفية حسب طراز اللوحة"
                        textStyle: Theme.labelLarge
                        color: Theme.onSurfaceVariant
                    }
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 8
                    AppChip {
                        objectName: "boardChipAll"
                        label: "كل الطُرز"
                        selected: routers.chosenBoard === ""
                        tapAction: function() { routers.chooseBoard("") }
                    }
                    Repeater {
                        model: routers.boards
                        AppChip {
                            required property string modelData
                            objectName: "boardChip"
                            label: modelData
                            selected: routers.chosenBoard === modelData
                            tapAction: function() { routers.chooseBoard(modelData) }
                        }
                    }
                }
            }

            GridLayout {
                id: grid
                objectName: "routerCards"
                Layout.fillWidth: true
                columns: Math.max(1, Kit.wideColumnCount(width, routers.cards.length))
                columnSpacing: 12
                rowSpacing: 12
                Repeater {
                    model: routers.cards
                    FadeSlideIn {
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        Layout.preferredWidth: 300
                        Layout.alignment: Qt.AlignTop
                        implicitHeight: card.implicitHeight
                        RouterCard {
                            id: card
                            width: parent.width
                            router: modelData
                            onTapped: routers.tapCard(modelData.id)
                            onMenuChosen: function(key) { routers.menuAction(modelData.id, key) }
                        }
                    }
                }
            }

            Card {
                objectName: "showAllCard"
                visible: routers.showAllVisible
                Layout.fillWidth: true
                padding: 8
                Switch {
                    objectName: "showAllSwitch"
                    width: parent.width
                    text: "عرض بيانات كل الراوترات"
                    enabled: !routers.guest
                    checked: routers.showAll
                    onToggled: routers.setShowAll(checked)
                }
            }
        }
    }

    RoundButton {
        objectName: "addRouter"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 20
        text: "إضافة راوتر"
        iconName: "add"
        onClicked: routers.requestAdd()
    }

    Component {
        id: nameDialog
        RouterNameDialog {
            onClosed: destroy()
        }
    }
    Component {
        id: deleteDialog
        DeleteRouterDialog {
            onClosed: destroy()
        }
    }
}
