import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Reports

// "التقارير والرسوم": sales and profit per day, sales by profile and reseller, the peak hours
// and weekdays, and the router's connected users and usage. The first three tabs share one
// period; the usage tab has its own range. Tabs are built on their first visit.
Page {
    id: screen
    objectName: "reportsScreen"
    property int initialTab: 0
    readonly property int firstTab: Math.max(0, Math.min(3, initialTab))
    readonly property alias controller: reports
    readonly property alias currentTab: pages.currentIndex
    readonly property var tabTexts: ["المبيعات والأرباح", "البروفايلات والموزعون", "ساعات الذروة", "المتصلون والاستهلاك"]

    function close() { if (StackView.view) StackView.view.pop() }
    function showTab(index) { pages.setCurrentIndex(index) }

    ReportsController { id: reports }

    header: GradientHeader {
        compact: true
        title: "التقارير والرسوم"
        iconName: "insights"
        actions: [
            HeaderIconButton {
                objectName: "backButton"
                iconName: "arrow_back"
                tooltip: "رجوع"
                pressAction: function() { screen.close() }
            }
        ]
    }
    background: Rectangle { color: Theme.surface }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TabBar {
            id: tabs
            objectName: "reportsTabBar"
            Layout.fillWidth: true
            currentIndex: pages.currentIndex
            background: Rectangle { color: "transparent" }
            Repeater {
                model: screen.tabTexts
                TabButton {
                    id: button
                    required property string modelData
                    required property int index
                    objectName: "reportsTab" + index
                    width: implicitWidth
                    implicitHeight: 44
                    text: modelData
                    onClicked: pages.setCurrentIndex(index)
                    contentItem: AppText {
                        text: button.modelData
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        textStyle: Theme.textStyle(13, 1.3, button.checked ? 700 : 600)
                        color: button.checked ? Theme.readableAccent("#4781CC") : Theme.onSurfaceVariant
                        textFormat: Text.PlainText
                    }
                    background: Item {
                        Rectangle {
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: 3
                            radius: 1.5
                            visible: button.checked
                            color: "#4781CC"
                        }
                    }
                }
            }
        }

        SwipeView {
            id: pages
            objectName: "reportsPages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            Component.onCompleted: setCurrentIndex(screen.firstTab)

            Repeater {
                model: 4
                PartLoader {
                    id: page
                    required property int index
                    property bool visited: false
                    readonly property bool current: SwipeView.isCurrentItem
                    onCurrentChanged: if (current) visited = true
                    Component.onCompleted: if (current) visited = true
                    active: visited
                    sourceComponent: [salesTab, breakdownTab, peakTab, usageTab][index]
                }
            }
        }
    }

    Component { id: salesTab; SalesTab { controller: reports } }
    Component { id: breakdownTab; BreakdownTab { controller: reports } }
    Component { id: peakTab; PeakTab { controller: reports } }
    Component { id: usageTab; UsageTab { controller: reports } }
}
