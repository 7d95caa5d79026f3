import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Navigation
import Tavix.Routers
import Tavix.Financials.Screens

// The financials tab: this month's revenue and profit in the header, then the overview, the
// resellers and the ledger in a swipeable tab view. Every figure is of the router in view.
Page {
    id: screen
    objectName: "financialsScreen"
    property bool tabActive: true
    property real safeTop: 0
    readonly property alias controller: fin

    FinancialsController { id: fin }

    function openSalesReport() {
        AppNavigator.push(salesReportPage)
    }
    function openReports() {
        AppNavigator.push("qrc:/Tavix/Reports/ReportsScreen.qml", { initialTab: 0 })
    }
    Component {
        id: salesReportPage
        PartLoader { source: "qrc:/Tavix/Financials/Screens/SalesReportScreen.qml" }
    }

    header: GradientHeader {
        title: "المالية والموزّعون"
        subtitle: fin.subtitle
        iconName: "account_balance_wallet"
        topInset: screen.safeTop
        actions: [
            HeaderIconButton {
                objectName: "chartsButton"
                iconName: "insert_chart"
                tooltip: "الرسوم البيانية"
                pressAction: function() { screen.openReports() }
            },
            HeaderIconButton {
                objectName: "salesReportButton"
                iconName: "summarize"
                tooltip: "تقرير المبيعات"
                pressAction: function() { screen.openSalesReport() }
            },
            HeaderIconButton {
                objectName: "refreshButton"
                iconName: "refresh"
                tooltip: "تحديث"
                pressAction: function() { fin.refresh() }
            }
        ]
        badges: RouterSwitcherChip { }
        bottomContent: ColumnLayout {
            spacing: 10
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                StatTile {
                    objectName: "monthRevenueTile"
                    Layout.fillWidth: true
                    glass: true
                    label: "إيراد الشهر"
                    iconName: "payments"
                    value: fin.monthRevenue
                    suffix: fin.suffix
                }
                StatTile {
                    objectName: "monthProfitTile"
                    Layout.fillWidth: true
                    glass: true
                    label: "ربح الشهر"
                    iconName: "savings"
                    value: fin.monthProfit
                    suffix: fin.suffix
                }
            }
            TabBar {
                id: tabs
                objectName: "financialsTabBar"
                Layout.fillWidth: true
                currentIndex: pages.currentIndex
                Repeater {
                    model: ["نظرة عامة", "الموزّعون", "المعاملات"]
                    TabButton {
                        id: tab
                        required property string modelData
                        required property int index
                        objectName: "financialsTab" + index
                        text: modelData
                        contentItem: Text {
                            text: tab.modelData
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            font: Theme.textStyle(13, 1.3, tab.checked ? 700 : 600).font
                            color: "white"
                            opacity: tab.checked ? 1 : 0.78
                            textFormat: Text.PlainText
                        }
                        background: Rectangle {
                            radius: 12
                            color: Qt.rgba(1, 1, 1, tab.checked ? 0.2 : (tab.hovered ? 0.08 : 0))
                            border.width: tab.checked ? 1 : 0
                            border.color: Qt.rgba(1, 1, 1, 0.3)
                        }
                    }
                }
            }
        }
    }
    background: Rectangle { color: Theme.surface }

    SwipeView {
        id: pages
        objectName: "financialsPages"
        anchors.fill: parent
        clip: true
        currentIndex: tabs.currentIndex
        OverviewTab { controller: fin; openSalesReport: screen.openSalesReport }
        ResellersTab { controller: fin }
        TransactionsTab { controller: fin }
    }
}
