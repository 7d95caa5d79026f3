import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.RouterScripts.Screen

// What the application keeps on the active router to end cards: the clock, the automatic
// installation, the script settings, every managed item with its actions, the router's script
// log, and the card-expiry report.
Page {
    id: screen
    objectName: "routerScriptsScreen"
    signal closeRequested()
    readonly property alias controller: scripts

    function close() {
        if (StackView.view && StackView.view.depth > 1) StackView.view.pop()
        else closeRequested()
    }
    function openReport(text) {
        const dialog = reportComponent.createObject(screen, { report: text })
        dialog.closed.connect(function() { dialog.destroy() })
        dialog.open()
        return dialog
    }

    RouterScriptsController {
        id: scripts
        onReportReady: function(text) { screen.openReport(text) }
    }

    Keys.onEscapePressed: screen.close()
    Keys.onBackPressed: screen.close()

    header: GradientHeader {
        compact: true
        title: "سكربتات الراوتر"
        subtitle: scripts.subtitle
        iconName: "terminal"
        actions: [
            HeaderIconButton {
                objectName: "backButton"
                iconName: "arrow_back"
                tooltip: "رجوع"
                pressAction: function() { screen.close() }
            },
            HeaderIconButton {
                objectName: "refreshButton"
                iconName: "refresh"
                tooltip: "إعادة الفحص"
                pressAction: function() { scripts.refresh() }
            },
            HeaderIconButton {
                objectName: "reportButton"
                iconName: "assignment"
                tooltip: "تقرير تشخيص الفصل"
                pressAction: function() { scripts.diagnose() }
            }
        ]
    }
    background: Rectangle { color: Theme.surface }

    Flickable {
        id: scroller
        objectName: "scriptsList"
        anchors.fill: parent
        contentHeight: body.implicitHeight + 32
        clip: true
        ScrollIndicator.vertical: ScrollIndicator { }
        // Pulling the list down past its top reads the router again.
        PullToRefresh {
            target: scroller
            refreshing: scripts.itemsLoading
            onRefresh: scripts.refresh()
        }

        ColumnLayout {
            id: body
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 14

            WideColumns {
                Layout.fillWidth: true
                SectionCard {
                    objectName: "helpCard"
                    title: "قبل التثبيت"
                    iconName: "warning"
                    accentColor: "#EF6C00"
                    ColumnLayout {
                        width: parent.width
                        spacing: 4
                        Repeater {
                            model: scripts.writesLines
                            AppText {
                                required property string modelData
                                Layout.fillWidth: true
                                text: modelData
                                textStyle: Theme.bodySmall
                            }
                        }
                    }
                }
                ClockCard { controller: scripts }
                // Left out of the columns unless the account is a guest or the router the demo one.
                Item {
                    objectName: "demoNotice"
                    readonly property bool spacer: !scripts.demoNotice
                    height: scripts.demoNotice ? demoPill.implicitHeight : 0
                    StatusPill {
                        id: demoPill
                        width: Math.min(implicitWidth, parent.width)
                        text: "راوتر تجريبي — الحالة للعرض فقط"
                        statusColor: "#6A1B9A"
                        iconName: "science"
                    }
                }
                AutoInstallCard { controller: scripts }
                SettingsCard { onChanged: scripts.refresh() }
            }

            BusyIndicator {
                objectName: "itemsLoading"
                Layout.alignment: Qt.AlignHCenter
                visible: scripts.itemsLoading
                running: visible
            }
            ErrorCard {
                objectName: "itemsError"
                Layout.fillWidth: true
                visible: scripts.itemsError !== ""
                title: "تعذر قراءة حالة السكربتات"
                message: scripts.itemsError
                onRetry: function() { scripts.refresh() }
            }
            GridLayout {
                objectName: "itemCards"
                Layout.fillWidth: true
                visible: scripts.itemRows.count > 0
                columns: Math.max(1, Kit.wideColumnCount(width, scripts.itemRows.count))
                columnSpacing: 12
                rowSpacing: 12
                Repeater {
                    model: scripts.itemRows
                    FadeSlideIn {
                        required property var model
                        required property int index
                        Layout.fillWidth: true
                        Layout.preferredWidth: 300
                        Layout.alignment: Qt.AlignTop
                        implicitHeight: itemCard.implicitHeight
                        ItemCard {
                            id: itemCard
                            width: parent.width
                            item: model
                            onInstallPressed: scripts.install(model.key)
                            onTogglePressed: scripts.toggle(model.key)
                        }
                    }
                }
            }

            LogsCard {
                Layout.fillWidth: true
                controller: scripts
            }
        }
    }

    Component {
        id: reportComponent
        ReportDialog {
            parent: Overlay.overlay
            controller: scripts
        }
    }
}
