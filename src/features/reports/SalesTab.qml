import QtQuick
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Reports
import Tavix.Reports.Charts

// Money and sold cards per day of the period: the four figures, the revenue and profit lines,
// the cards per day and the period's summary.
TabShell {
    id: tab
    objectName: "salesTab"
    required property ReportsController controller
    readonly property var d: controller.sales
    phase: d.state
    errorMessage: d.error || ""
    refreshing: controller.refreshing[0]
    onRefresh: controller.refresh(0)
    property Item marginPillItem: StatusPill {
        id: marginPill
        objectName: "marginPill"
        visible: !!tab.d.marginPill
        text: tab.d.marginPill || ""
    }
    Component.onCompleted: controller.showTab(0)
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
                objectName: "revenueTile"
                Layout.fillWidth: true
                label: "صافي الإيراد"
                iconName: "payments"
                value: tab.d.revenue || 0
                suffix: tab.d.suffix || ""
            }
            StatTile {
                objectName: "profitTile"
                Layout.fillWidth: true
                label: "الربح"
                iconName: "savings"
                value: tab.d.profit || 0
                suffix: tab.d.suffix || ""
                accentColor: tab.d.profitNegative ? Theme.error : Theme.primary
                valueColor: tab.d.profitNegative ? Theme.error : foreground
            }
        }
    }
    FadeSlideIn {
        index: 1
        Layout.fillWidth: true
        RowLayout {
            width: parent.width
            spacing: 10
            StatTile {
                objectName: "cardsTile"
                Layout.fillWidth: true
                label: "كروت مباعة"
                iconName: "style"
                value: tab.d.cards || 0
            }
            StatTile {
                objectName: "dailyAverageTile"
                Layout.fillWidth: true
                label: "متوسط يومي"
                iconName: "calendar_today"
                value: tab.d.dailyAverage || 0
                suffix: tab.d.suffix || ""
            }
        }
    }
    FadeSlideIn {
        index: 2
        Layout.fillWidth: true
        SectionCard {
            width: parent.width
            title: "الإيراد والربح اليومي"
            iconName: "show_chart"
            trailing: tab.d.marginPill ? tab.marginPillItem : null
            ColumnLayout {
                width: parent.width
                spacing: 8
                ReportLineChart {
                    objectName: "revenueChart"
                    Layout.fillWidth: true
                    series: tab.d.revenueChart ? tab.d.revenueChart.series : []
                    labels: tab.d.revenueChart ? tab.d.revenueChart.labels : []
                    titles: tab.d.revenueChart ? tab.d.revenueChart.titles : []
                    emptyText: tab.d.revenueChart ? tab.d.revenueChart.emptyText : ""
                }
                ChartLegend {
                    Layout.fillWidth: true
                    visible: entries.length > 0
                    entries: tab.d.revenueLegend || []
                }
            }
        }
    }
    FadeSlideIn {
        index: 3
        Layout.fillWidth: true
        SectionCard {
            width: parent.width
            title: "الكروت المباعة يومياً"
            iconName: "bar_chart"
            ReportBarChart {
                objectName: "cardsChart"
                width: parent.width
                boxHeight: 180
                series: tab.d.cardsChart ? tab.d.cardsChart.series : []
                labels: tab.d.cardsChart ? tab.d.cardsChart.labels : []
                titles: tab.d.cardsChart ? tab.d.cardsChart.titles : []
            }
        }
    }
    FadeSlideIn {
        index: 4
        Layout.fillWidth: true
        visible: !tab.d.empty && (tab.d.summary || []).length > 0
        SectionCard {
            objectName: "summarySection"
            width: parent.width
            title: "ملخص الفترة"
            iconName: "receipt_long"
            ColumnLayout {
                width: parent.width
                spacing: 8
                Repeater {
                    model: tab.d.summary || []
                    SummaryLine {
                        required property var modelData
                        required property int index
                        objectName: "summaryLine" + index
                        Layout.fillWidth: true
                        entry: modelData
                    }
                }
            }
        }
    }
}
