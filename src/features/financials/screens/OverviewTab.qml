import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Financials.Screens

// The overview: the sales report card, today's and the month's figures, the 30-day chart, the
// forecasts, the remarks and the month's rankings, all of the last analytics snapshot.
Item {
    id: tab
    objectName: "overviewTab"
    required property FinancialsController controller
    property var openSalesReport: null
    readonly property var o: controller.overview
    readonly property color blue: "#14498E"

    SkeletonList {
        anchors.fill: parent
        visible: tab.controller.overviewState === "loading"
        header: true
        rowCount: 5
        rowHeight: 78
    }
    ScrollableError {
        objectName: "overviewError"
        anchors.fill: parent
        anchors.margins: 16
        visible: tab.controller.overviewState === "error"
        title: "تعذّر حساب التحليلات"
        message: tab.controller.overviewError
        onDragEnded: if (contentY < -72) tab.controller.pullRefresh()
    }
    PartLoader {
        anchors.fill: parent
        active: tab.controller.overviewState === "data"
        sourceComponent: PullList {
            objectName: "overviewList"
            controller: tab.controller
            model: 1
            delegate: ColumnLayout {
                x: 16
                width: ListView.view.width - 32
                spacing: 14
                Item { implicitHeight: 2 }

                FadeSlideIn {
                    index: 0
                    Layout.fillWidth: true
                    PressableScale {
                        objectName: "salesReportCard"
                        width: parent.width
                        tapAction: function() { if (tab.openSalesReport) tab.openSalesReport() }
                        Card {
                            width: parent.width
                            RowLayout {
                                width: parent.width
                                spacing: 12
                                IconBox { iconName: "summarize"; accent: tab.blue }
                                Text {
                                    Layout.fillWidth: true
                                    text: "تقرير المبيعات"
                                    font: Theme.textStyle(15, 1.3, 700).font
                                    color: Theme.onSurface
                                    textFormat: Text.PlainText
                                }
                                Icon { name: "chevron_left"; size: 22; color: Theme.outline }
                            }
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
                            objectName: "todayRevenueTile"
                            Layout.fillWidth: true
                            label: "إيراد اليوم"; iconName: "today"; accentColor: "#3E8A6B"
                            value: tab.o.todayRevenue; suffix: tab.controller.suffix
                        }
                        StatTile {
                            objectName: "todayProfitTile"
                            Layout.fillWidth: true
                            label: "ربح اليوم"; iconName: "savings"; accentColor: "#14498E"
                            value: tab.o.todayProfit; suffix: tab.controller.suffix
                        }
                    }
                }
                FadeSlideIn {
                    index: 2
                    Layout.fillWidth: true
                    RowLayout {
                        width: parent.width
                        spacing: 10
                        StatTile {
                            objectName: "monthCardsTile"
                            Layout.fillWidth: true
                            label: "كروت مباعة (الشهر)"; iconName: "confirmation_number"; accentColor: "#5187CD"
                            value: tab.o.monthCards
                        }
                        StatTile {
                            objectName: "allTimeTile"
                            Layout.fillWidth: true
                            label: "إجمالي الإيراد"; iconName: "account_balance"; accentColor: "#B4802F"
                            value: tab.o.allTimeRevenue; suffix: tab.controller.suffix
                        }
                    }
                }
                FadeSlideIn {
                    index: 3
                    Layout.fillWidth: true
                    SectionCard {
                        width: parent.width
                        title: "الإيراد اليومي — آخر 30 يوم"
                        iconName: "show_chart"
                        accentColor: tab.blue
                        trailing: StatusPill {
                            objectName: "marginPill"
                            text: tab.o.pillText
                            iconName: tab.o.pillIcon
                            statusColor: tab.o.pillColor
                        }
                        RevenueChart {
                            width: parent.width
                            controller: tab.controller
                            amounts: tab.o.amounts
                            days: tab.o.days
                            empty: tab.o.chartEmpty
                            totalLine: tab.o.totalLine
                        }
                    }
                }
                FadeSlideIn {
                    index: 4
                    Layout.fillWidth: true
                    WideColumns {
                        width: parent.width
                        SectionCard {
                            title: "التنبؤ بالإيراد"
                            iconName: "auto_graph"
                            accentColor: "#4781CC"
                            ColumnLayout {
                                width: parent.width
                                spacing: 10
                                ForecastRow { Layout.fillWidth: true; forecast: tab.o.forecasts[0]; suffix: tab.controller.suffix }
                                Divider { Layout.fillWidth: true }
                                ForecastRow { Layout.fillWidth: true; forecast: tab.o.forecasts[1]; suffix: tab.controller.suffix }
                                Text {
                                    Layout.fillWidth: true
                                    text: tab.o.forecastNote
                                    wrapMode: Text.Wrap
                                    font: Theme.textStyle(11.5, 1.4).font
                                    color: Theme.onSurfaceVariant
                                    textFormat: Text.PlainText
                                }
                            }
                        }
                        SectionCard {
                            objectName: "insightsSection"
                            property bool spacer: tab.o.insights.length === 0
                            title: "رؤى"
                            iconName: "lightbulb"
                            accentColor: "#B4802F"
                            ColumnLayout {
                                width: parent.width
                                spacing: 8
                                Repeater {
                                    model: tab.o.insights
                                    InsightChip { required property var modelData; Layout.fillWidth: true; insight: modelData }
                                }
                            }
                        }
                        SectionCard {
                            objectName: "topProfilesSection"
                            title: "أكثر الباقات مبيعاً (الشهر)"
                            iconName: "local_offer"
                            accentColor: "#5A8CCD"
                            ColumnLayout {
                                width: parent.width
                                spacing: 10
                                Repeater {
                                    model: tab.o.profiles
                                    RankRow { required property var modelData; Layout.fillWidth: true; row: modelData; rowColor: "#5A8CCD" }
                                }
                                NoData { Layout.fillWidth: true; visible: tab.o.profiles.length === 0 }
                            }
                        }
                        SectionCard {
                            objectName: "topResellersSection"
                            title: "أكثر الموزّعين نشاطاً (الشهر)"
                            iconName: "groups"
                            accentColor: "#5187CD"
                            ColumnLayout {
                                width: parent.width
                                spacing: 10
                                Repeater {
                                    model: tab.o.topResellers
                                    RankRow { required property var modelData; Layout.fillWidth: true; row: modelData; rowColor: "#5187CD" }
                                }
                                NoData { Layout.fillWidth: true; visible: tab.o.topResellers.length === 0 }
                            }
                        }
                    }
                }
                Item { implicitHeight: 24 }
            }
        }
    }
}
