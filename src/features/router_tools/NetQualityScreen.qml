import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.RouterTools

// "جودة الشبكة": the router's answer time, the availability since the screen opened and the
// outage log, probed every 3 s.
Page {
    id: screen
    objectName: "netQualityScreen"
    readonly property alias controller: ctl
    function close() { if (StackView.view && StackView.view.depth > 1) StackView.view.pop() }
    Keys.onEscapePressed: close()
    Keys.onBackPressed: close()

    NetQualityController { id: ctl }
    Component.onCompleted: ctl.start()

    header: GradientHeader {
        compact: true
        title: "جودة الشبكة"
        iconName: "speed"
        actions: [
            HeaderIconButton {
                visible: screen.StackView.view !== null && screen.StackView.index > 0
                iconName: "arrow_back"
                tooltip: "رجوع"
                pressAction: function() { screen.close() }
            }
        ]
    }
    background: Rectangle { color: Theme.surface }

    component InfoRow: RowLayout {
        property string label
        property string value
        property color valueColor: Theme.onSurface
        Layout.fillWidth: true
        AppText { Layout.fillWidth: true; text: parent.label; textStyle: Theme.bodyMedium; color: Theme.onSurfaceVariant }
        AppText { text: parent.value; textStyle: Theme.bodyMedium; font.bold: true; color: parent.valueColor }
    }

    FeatureOffNotice {
        anchors.fill: parent
        visible: !ctl.enabled
    }

    Flickable {
        id: flick
        anchors.fill: parent
        visible: ctl.enabled
        contentHeight: column.implicitHeight + 40
        clip: true
        ScrollIndicator.vertical: ScrollIndicator { }
        onDragEnded: if (contentY < -60) ctl.pollNow()

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: Math.min(760, screen.width - 32)
            spacing: 12

            MonitorPill {
                objectName: "qualityPill"
                tone: ctl.pillTone
                text: ctl.pillText
            }
            BusyIndicator {
                objectName: "qualityWaiting"
                Layout.alignment: Qt.AlignHCenter
                visible: !ctl.loaded
                running: visible
            }
            ErrorCard {
                objectName: "qualityError"
                Layout.fillWidth: true
                visible: ctl.loaded && ctl.errorShown
                title: "تعذّر الوصول للراوتر"
                message: ctl.errorText
                iconName: "warning"
            }
            SectionCard {
                Layout.fillWidth: true
                visible: ctl.loaded
                title: "زمن الاستجابة للراوتر"
                iconName: "network_ping"
                accentColor: ctl.latencyColor
                ColumnLayout {
                    width: parent.width
                    spacing: 8
                    AppText {
                        objectName: "latencyValue"
                        text: ctl.latencyText
                        textStyle: Theme.headlineSmall
                        font.bold: true
                        color: Theme.readableAccent(ctl.latencyColor)
                    }
                    Sparkline {
                        objectName: "latencySpark"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 56
                        points: ctl.latencyPoints
                        scaleTop: ctl.latencyTop
                    }
                }
            }
            SectionCard {
                Layout.fillWidth: true
                visible: ctl.loaded
                title: "التوفّر خلال الجلسة"
                iconName: "insights"
                accentColor: ctl.availabilityColor
                ColumnLayout {
                    width: parent.width
                    spacing: 10
                    Gauge {
                        objectName: "availabilityGauge"
                        Layout.fillWidth: true
                        label: "نسبة التوفّر"
                        value: ctl.availabilityText
                        fraction: ctl.availabilityFraction
                        gaugeColor: ctl.availabilityColor
                    }
                    InfoRow { label: "حالة الإنترنت"; value: ctl.internetText }
                    InfoRow { label: "مدة الجلسة"; value: ctl.sessionText }
                    InfoRow { objectName: "outageCount"; label: "عدد الانقطاعات"; value: String(ctl.outageCount) }
                }
            }
            SectionCard {
                Layout.fillWidth: true
                visible: ctl.loaded
                title: "سجل الانقطاعات"
                iconName: "history"
                ColumnLayout {
                    width: parent.width
                    spacing: 8
                    AppText {
                        visible: ctl.outageRows.length === 0
                        text: "لا انقطاعات مسجّلة."
                        color: Theme.onSurfaceVariant
                        textStyle: Theme.bodyMedium
                    }
                    Repeater {
                        model: ctl.outageRows
                        delegate: RowLayout {
                            Layout.fillWidth: true
                            spacing: 10
                            Icon { name: modelData.icon; size: 20; color: Theme.readableAccent(modelData.color) }
                            AppText { Layout.fillWidth: true; text: modelData.start; textStyle: Theme.bodyMedium }
                            AppText {
                                objectName: "outageLength"
                                text: modelData.length
                                textStyle: Theme.bodyMedium
                                font.bold: modelData.open
                                color: modelData.open ? Theme.readableAccent("#B4554D") : Theme.onSurface
                            }
                        }
                    }
                }
            }
        }
    }
}
