import QtQuick
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Reports
import Tavix.Reports.Charts

// At which hours of the day and on which weekdays cards are activated and sold.
TabShell {
    id: tab
    objectName: "peakTab"
    required property ReportsController controller
    readonly property var d: controller.peak
    phase: d.state
    errorMessage: d.error || ""
    refreshing: controller.refreshing[2]
    onRefresh: controller.refresh(2)
    property Item peakPillItem: StatusPill {
        id: peakPill
        objectName: "peakPill"
        visible: !!tab.d.peakPill
        text: tab.d.peakPill || ""
        iconName: "local_fire_department"
        statusColor: Theme.warning()
    }
    Component.onCompleted: controller.showTab(2)
    header: DayChips {
        objectName: "dayChips"
        selected: tab.controller.days
        onChosen: value => tab.controller.setDays(value)
    }

    FadeSlideIn {
        index: 0
        Layout.fillWidth: true
        RowLayout {
            width: parent.width
            spacing: 10
            StatTile {
                objectName: "activationsTile"
                Layout.fillWidth: true
                label: "تفعيلات"
                iconName: "bolt"
                value: tab.d.activations || 0
            }
            StatTile {
                objectName: "salesTile"
                Layout.fillWidth: true
                label: "مبيعات (كروت)"
                iconName: "sell"
                value: tab.d.sales || 0
            }
        }
    }
    FadeSlideIn {
        index: 1
        Layout.fillWidth: true
        SectionCard {
            width: parent.width
            title: "حسب ساعة اليوم"
            iconName: "schedule"
            trailing: tab.d.peakPill ? tab.peakPillItem : null
            ColumnLayout {
                width: parent.width
                spacing: 8
                ReportBarChart {
                    objectName: "hourChart"
                    Layout.fillWidth: true
                    boxHeight: 220
                    labelEvery: 3
                    highlightIndex: tab.d.peakIndex !== undefined ? tab.d.peakIndex : -1
                    series: tab.d.hourChart ? tab.d.hourChart.series : []
                    labels: tab.d.hourChart ? tab.d.hourChart.labels : []
                    titles: tab.d.hourChart ? tab.d.hourChart.titles : []
                    emptyText: tab.d.hourChart ? tab.d.hourChart.emptyText : ""
                }
                ChartLegend {
                    objectName: "peakLegend"
                    Layout.fillWidth: true
                    visible: entries.length > 0
                    entries: tab.d.legend || []
                }
            }
        }
    }
    FadeSlideIn {
        index: 2
        Layout.fillWidth: true
        SectionCard {
            width: parent.width
            title: "حسب يوم الأسبوع"
            iconName: "date_range"
            ReportBarChart {
                objectName: "weekdayChart"
                width: parent.width
                boxHeight: 200
                labelEvery: 1
                series: tab.d.weekdayChart ? tab.d.weekdayChart.series : []
                labels: tab.d.weekdayChart ? tab.d.weekdayChart.labels : []
                titles: tab.d.weekdayChart ? tab.d.weekdayChart.titles : []
            }
        }
    }
}
