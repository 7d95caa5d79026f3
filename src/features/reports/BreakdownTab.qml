import QtQuick
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Reports
import Tavix.Reports.Charts

// Sales of the period by profile (a ring of revenue and the cards of each) and by reseller.
TabShell {
    id: tab
    objectName: "breakdownTab"
    required property ReportsController controller
    readonly property var d: controller.breakdown
    phase: d.state
    errorMessage: d.error || ""
    refreshing: controller.refreshing[1]
    onRefresh: controller.refresh(1)
    property Item profilePillItem: StatusPill { id: profilePill; visible: !!tab.d.profileCount; text: tab.d.profileCount || "" }
    property Item resellerPillItem: StatusPill { id: resellerPill; visible: !!tab.d.resellerCount; text: tab.d.resellerCount || "" }
    Component.onCompleted: controller.showTab(1)
    header: DayChips {
        objectName: "dayChips"
        selected: tab.controller.days
        onChosen: value => tab.controller.setDays(value)
    }

    FadeSlideIn {
        index: 0
        Layout.fillWidth: true
        SectionCard {
            width: parent.width
            title: "الإيراد حسب البروفايل"
            iconName: "donut_large"
            trailing: tab.d.profileCount ? tab.profilePillItem : null
            ReportPieChart {
                objectName: "profileRing"
                width: parent.width
                slices: tab.d.slices || []
            }
        }
    }
    FadeSlideIn {
        index: 1
        Layout.fillWidth: true
        SectionCard {
            width: parent.width
            title: "الكروت حسب البروفايل"
            iconName: "bar_chart"
            ReportBarChart {
                objectName: "profileChart"
                width: parent.width
                boxHeight: 190
                labelEvery: 1
                series: tab.d.profileChart ? tab.d.profileChart.series : []
                labels: tab.d.profileChart ? tab.d.profileChart.labels : []
                titles: tab.d.profileChart ? tab.d.profileChart.titles : []
            }
        }
    }
    FadeSlideIn {
        index: 2
        Layout.fillWidth: true
        SectionCard {
            width: parent.width
            title: "المبيعات حسب الموزّع"
            iconName: "groups"
            trailing: tab.d.resellerCount ? tab.resellerPillItem : null
            ColumnLayout {
                width: parent.width
                spacing: 0
                ReportBarChart {
                    objectName: "resellerChart"
                    Layout.fillWidth: true
                    boxHeight: 200
                    labelEvery: 1
                    series: tab.d.resellerChart ? tab.d.resellerChart.series : []
                    labels: tab.d.resellerChart ? tab.d.resellerChart.labels : []
                    titles: tab.d.resellerChart ? tab.d.resellerChart.titles : []
                    emptyText: tab.d.resellerChart ? tab.d.resellerChart.emptyText : ""
                }
                Item {
                    visible: (tab.d.resellerLines || []).length > 0
                    implicitHeight: 10
                }
                Repeater {
                    model: tab.d.resellerLines || []
                    SummaryLine {
                        required property var modelData
                        required property int index
                        objectName: "resellerLine" + index
                        Layout.fillWidth: true
                        Layout.bottomMargin: 6
                        entry: modelData
                    }
                }
            }
        }
    }
}
