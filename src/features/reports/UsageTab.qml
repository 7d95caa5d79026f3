import QtQuick
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Reports
import Tavix.Reports.Charts

// Connected users and data usage of the active router over its own range, from the samples
// taken every five minutes.
TabShell {
    id: tab
    objectName: "usageTab"
    required property ReportsController controller
    readonly property var d: controller.usage
    readonly property bool hasData: d.state === "data" && !d.empty
    phase: d.state
    errorMessage: d.error || ""
    refreshing: controller.refreshing[3]
    onRefresh: controller.refresh(3)
    property Item bytesPillItem: StatusPill { id: bytesPill; objectName: "bytesPill"; text: tab.d.bytesPill || "" }
    property Item avgPillItem: StatusPill {
        id: avgPill
        objectName: "avgPill"
        visible: !!tab.d.avgPill
        text: tab.d.avgPill || ""
        iconName: "local_fire_department"
        statusColor: Theme.warning()
    }
    Component.onCompleted: controller.showTab(3)
    header: DayChips {
        objectName: "rangeChips"
        values: [0, 1, 2]
        selected: tab.controller.range
        textOf: function(value) { return ["24 ساعة", "7 أيام", "30 يوماً"][value] }
        onChosen: value => tab.controller.setRange(value)
    }

    EmptyState {
        objectName: "usageEmpty"
        Layout.fillWidth: true
        Layout.preferredHeight: 260
        visible: tab.d.state === "data" && tab.d.empty === true
        iconName: "wifi_tethering"
        title: "لا توجد بيانات بعد"
        subtitle: tab.d.note || ""
    }
    FadeSlideIn {
        index: 0
        Layout.fillWidth: true
        visible: tab.hasData
        RowLayout {
            width: parent.width
            spacing: 10
            StatTile {
                objectName: "peakUsersTile"
                Layout.fillWidth: true
                label: "أعلى عدد متصلين"
                iconName: "groups"
                value: tab.d.peakUsers || 0
            }
            StatTile {
                objectName: "totalBytesTile"
                Layout.fillWidth: true
                label: "إجمالي الاستهلاك"
                iconName: "data_usage"
                valueText: tab.d.totalText || ""
            }
        }
    }
    FadeSlideIn {
        index: 1
        Layout.fillWidth: true
        visible: tab.hasData
        SectionCard {
            width: parent.width
            title: "المتصلون"
            iconName: "people"
            ColumnLayout {
                width: parent.width
                spacing: 8
                ReportLineChart {
                    objectName: "usersChart"
                    Layout.fillWidth: true
                    series: tab.d.usersChart ? tab.d.usersChart.series : []
                    labels: tab.d.usersChart ? tab.d.usersChart.labels : []
                    titles: tab.d.usersChart ? tab.d.usersChart.titles : []
                    labelEvery: tab.d.usersChart ? tab.d.usersChart.labelEvery : 0
                    emptyText: tab.d.usersChart ? tab.d.usersChart.emptyText : ""
                }
                ChartLegend {
                    Layout.fillWidth: true
                    visible: entries.length > 0
                    entries: tab.d.usersLegend || []
                }
            }
        }
    }
    FadeSlideIn {
        index: 2
        Layout.fillWidth: true
        visible: tab.hasData
        SectionCard {
            width: parent.width
            title: tab.d.bytesTitle || ""
            iconName: "swap_vert"
            trailing: tab.bytesPillItem
            ColumnLayout {
                width: parent.width
                spacing: 8
                ReportBarChart {
                    objectName: "bytesChart"
                    Layout.fillWidth: true
                    boxHeight: 220
                    yFormat: "bytes"
                    series: tab.d.bytesChart ? tab.d.bytesChart.series : []
                    labels: tab.d.bytesChart ? tab.d.bytesChart.labels : []
                    titles: tab.d.bytesChart ? tab.d.bytesChart.titles : []
                    emptyText: tab.d.bytesChart ? tab.d.bytesChart.emptyText : ""
                }
                ChartLegend {
                    Layout.fillWidth: true
                    entries: tab.d.bytesLegend || []
                }
            }
        }
    }
    FadeSlideIn {
        index: 3
        Layout.fillWidth: true
        visible: tab.hasData
        SectionCard {
            width: parent.width
            title: "متوسط المتصلين حسب الساعة"
            iconName: "schedule"
            trailing: tab.d.avgPill ? tab.avgPillItem : null
            ReportBarChart {
                objectName: "avgChart"
                width: parent.width
                boxHeight: 190
                labelEvery: 3
                highlightIndex: tab.d.avgPeak !== undefined ? tab.d.avgPeak : -1
                series: tab.d.avgChart ? tab.d.avgChart.series : []
                labels: tab.d.avgChart ? tab.d.avgChart.labels : []
                titles: tab.d.avgChart ? tab.d.avgChart.titles : []
            }
        }
    }
    AppText {
        Layout.fillWidth: true
        visible: tab.hasData
        text: tab.d.note || ""
        textStyle: Theme.bodySmall
        color: Theme.onSurfaceVariant
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
}
