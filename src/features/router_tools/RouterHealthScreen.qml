import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.RouterTools

// "صحة الراوتر": processor, memory, the users' speed and the router's facts, read every 2 s.
Page {
    id: screen
    objectName: "routerHealthScreen"
    readonly property alias controller: ctl
    function close() { if (StackView.view && StackView.view.depth > 1) StackView.view.pop() }
    Keys.onEscapePressed: close()
    Keys.onBackPressed: close()

    LiveHealthController { id: ctl }
    Component.onCompleted: ctl.start()

    header: GradientHeader {
        compact: true
        title: "صحة الراوتر"
        iconName: "monitor_heart"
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

    component Speed: ColumnLayout {
        property string iconName
        property color accentColor
        property string value
        property string label
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        spacing: 2
        Icon { Layout.alignment: Qt.AlignHCenter; name: parent.iconName; size: 26; color: Theme.readableAccent(parent.accentColor) }
        AppText { Layout.alignment: Qt.AlignHCenter; text: parent.value; textStyle: Theme.titleMedium; font.bold: true }
        AppText { Layout.alignment: Qt.AlignHCenter; text: parent.label; textStyle: Theme.bodySmall; color: Theme.onSurfaceVariant }
    }

    FeatureOffNotice {
        anchors.fill: parent
        visible: !ctl.enabled
    }

    Flickable {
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
                objectName: "healthPill"
                tone: ctl.pillTone
                text: ctl.pillText
                offlineIcon: "cloud_off"
            }
            BusyIndicator {
                Layout.alignment: Qt.AlignHCenter
                visible: !ctl.loaded
                running: visible
            }
            ErrorCard {
                objectName: "healthError"
                Layout.fillWidth: true
                visible: ctl.errorText !== ""
                title: "تعذّر القراءة"
                message: ctl.errorText
                iconName: "warning"
            }
            SectionCard {
                objectName: "performanceCard"
                Layout.fillWidth: true
                visible: ctl.hasResource
                title: "الأداء اللحظي"
                iconName: "memory"
                accentColor: "#3B74B8"
                ColumnLayout {
                    width: parent.width
                    spacing: 12
                    Gauge {
                        objectName: "cpuGauge"
                        Layout.fillWidth: true
                        label: "المعالج"
                        value: ctl.cpuText
                        fraction: ctl.cpuFraction
                        gaugeColor: ctl.cpuColor
                    }
                    Gauge {
                        objectName: "memoryGauge"
                        Layout.fillWidth: true
                        label: "الذاكرة"
                        value: ctl.memoryText
                        fraction: ctl.memoryFraction
                        gaugeColor: ctl.memoryColor
                    }
                    Sparkline {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 56
                        points: ctl.cpuPoints
                        scaleTop: 100
                    }
                }
            }
            SectionCard {
                Layout.fillWidth: true
                visible: ctl.hasResource
                title: "السرعة اللحظية"
                iconName: "swap_vert"
                accentColor: "#3E8A6B"
                RowLayout {
                    width: parent.width
                    Speed { iconName: "arrow_downward"; accentColor: "#3E8A6B"; value: ctl.downloadText; label: "تنزيل" }
                    Speed { iconName: "arrow_upward"; accentColor: "#3B74B8"; value: ctl.uploadText; label: "رفع" }
                }
            }
            SectionCard {
                Layout.fillWidth: true
                visible: ctl.hasResource
                title: "معلومات"
                iconName: "info"
                ColumnLayout {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: ctl.infoRows
                        delegate: RowLayout {
                            objectName: "info_" + modelData.label
                            Layout.fillWidth: true
                            AppText { Layout.fillWidth: true; text: modelData.label; textStyle: Theme.bodyMedium; color: Theme.onSurfaceVariant }
                            AppText { text: modelData.value; textStyle: Theme.bodyMedium; font.bold: true }
                        }
                    }
                }
            }
        }
    }
}
