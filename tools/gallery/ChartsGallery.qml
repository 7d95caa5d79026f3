import QtQuick
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Reports.Charts

// One report chart in its states, right to left as the application shows it.
Rectangle {
    id: page
    // "line", "bar" or "pie"
    property string chart: "line"
    color: Theme.surface
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    readonly property var days: ["1/6", "2/6", "3/6", "4/6", "5/6", "6/6", "7/6", "8/6", "9/6", "10/6", "11/6", "12/6"]
    readonly property var revenue: [1200, 1800, 900, 2600, 3100, 2400, 0, 1500, 4200, 3800, 2900, 3300]
    readonly property var profit: [500, 800, -150, 1100, 1400, 900, -200, 600, 2000, 1700, 1200, 1500]

    ColumnLayout {
        x: 16
        y: 16
        width: page.width - 32
        spacing: 14

        SectionCard {
            visible: page.chart === "line"
            Layout.fillWidth: true
            title: "خطان ومساحة، وقيمة سالبة"
            iconName: "show_chart"
            ColumnLayout {
                width: parent.width
                ReportLineChart {
                    Layout.fillWidth: true
                    series: [{ label: "الإيراد", color: "#104489", values: page.revenue, area: true },
                             { label: "الربح", color: "#3578CF", values: page.profit, area: false }]
                    labels: page.days
                    titles: page.days
                }
                ChartLegend {
                    Layout.fillWidth: true
                    entries: [{ label: "الإيراد", color: "#104489" }, { label: "الربح (الإيراد − التكلفة)", color: "#3578CF" }]
                }
            }
        }
        SectionCard {
            visible: page.chart === "line"
            Layout.fillWidth: true
            title: "قيمة واحدة، وكلها أصفار، وبلا بيانات"
            iconName: "show_chart"
            ColumnLayout {
                width: parent.width
                ReportLineChart {
                    Layout.fillWidth: true
                    boxHeight: 160
                    series: [{ label: "متصلون", color: "#16509C", values: [7], area: true }]
                    labels: ["10:05"]
                    titles: ["10:05"]
                }
                ReportLineChart {
                    Layout.fillWidth: true
                    boxHeight: 160
                    series: [{ label: "الإيراد", color: "#104489", values: [0, 0, 0, 0, 0, 0, 0], area: true }]
                    labels: page.days
                    titles: page.days
                }
                ReportLineChart {
                    Layout.fillWidth: true
                    series: []
                    emptyText: "ستظهر هنا مبيعات الفترة المختارة"
                }
            }
        }
        SectionCard {
            visible: page.chart === "bar"
            Layout.fillWidth: true
            title: "عمودان لكل ساعة، والذروة مبرزة"
            iconName: "bar_chart"
            ColumnLayout {
                width: parent.width
                ReportBarChart {
                    Layout.fillWidth: true
                    labelEvery: 3
                    highlightIndex: 20
                    series: [{ label: "تفعيل", color: "#2769BE", values: [0, 0, 0, 0, 0, 0, 1, 2, 4, 6, 8, 9, 7, 6, 8, 9, 11, 13, 16, 19, 22, 18, 9, 3] },
                             { label: "بيع", color: "#1E5CAE", values: [0, 0, 0, 0, 0, 1, 2, 3, 5, 7, 9, 8, 7, 8, 9, 10, 12, 14, 17, 18, 20, 15, 7, 2] }]
                    labels: Array.from({ length: 24 }, (_, h) => String(h))
                    titles: Array.from({ length: 24 }, (_, h) => String(h))
                }
                ChartLegend {
                    Layout.fillWidth: true
                    entries: [{ label: "تفعيل الكروت", color: "#2769BE" }, { label: "بيع الكروت", color: "#1E5CAE" }]
                }
                ReportBarChart {
                    Layout.fillWidth: true
                    boxHeight: 190
                    labelEvery: 1
                    yFormat: "bytes"
                    series: [{ label: "تنزيل", color: "#4F86CF", values: [5.2e9, 3.1e9, 7.7e9, 1.2e9, 6.4e9] },
                             { label: "رفع", color: "#0A3671", values: [0.8e9, 0.5e9, 1.1e9, 0.2e9, 0.9e9] }]
                    labels: ["6/6", "7/6", "8/6", "9/6", "10/6"]
                    titles: ["6/6", "7/6", "8/6", "9/6", "10/6"]
                }
                ReportBarChart {
                    Layout.fillWidth: true
                    series: [{ label: "كروت", color: "#1E5CAE", values: [0, 0, 0] }]
                    emptyText: "لا مبيعات للموزعين في هذه الفترة"
                }
            }
        }
        SectionCard {
            visible: page.chart === "pie"
            Layout.fillWidth: true
            title: "الحصص 90 و8 و2"
            iconName: "donut_large"
            ReportPieChart {
                width: parent.width
                slices: [{ name: "شهري 30 يوم", value: 90, text: "90.00 ج" },
                         { name: "يومي", value: 8, text: "8.00 ج" },
                         { name: "بدون بروفايل", value: 2, text: "2.00 ج" }]
            }
        }
        SectionCard {
            visible: page.chart === "pie"
            Layout.fillWidth: true
            title: "ثماني شرائح فأكثر، وبلا مبيعات"
            iconName: "donut_large"
            ColumnLayout {
                width: parent.width
                ReportPieChart {
                    Layout.fillWidth: true
                    slices: [{ name: "1H", value: 30, text: "30" }, { name: "24H", value: 22, text: "22" },
                             { name: "7D", value: 15, text: "15" }, { name: "30D", value: 12, text: "12" },
                             { name: "1Giga", value: 9, text: "9" }, { name: "5Giga", value: 6, text: "6" },
                             { name: "VIP", value: 4, text: "4" }, { name: "طلاب", value: 2, text: "2" },
                             { name: "ضيوف", value: 1, text: "1" }]
                }
                ReportPieChart {
                    Layout.fillWidth: true
                    slices: [{ name: "x", value: 0, text: "0" }, { name: "y", value: -5, text: "-5" }]
                }
            }
        }
    }
}
