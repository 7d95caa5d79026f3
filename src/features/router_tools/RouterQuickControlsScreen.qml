import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.RouterTools

// "تحكّم سريع": cutting and restoring the public internet, dropping every session and
// rebooting the router, each behind its question.
Page {
    id: screen
    objectName: "routerQuickControlsScreen"
    readonly property alias controller: ctl
    function close() { if (StackView.view && StackView.view.depth > 1) StackView.view.pop() }
    Keys.onEscapePressed: close()
    Keys.onBackPressed: close()

    FeatureSwitch {
        id: feature
        key: "router_quick_controls"
        // The state is read once the controls show.
        onChanged: if (on) ctl.start()
    }
    QuickControlsController { id: ctl; host: screen }
    Component.onCompleted: if (feature.on) ctl.start()

    header: GradientHeader {
        compact: true
        title: "تحكّم سريع"
        iconName: "bolt"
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

    FeatureOffNotice {
        anchors.fill: parent
        visible: !feature.on
    }

    Flickable {
        anchors.fill: parent
        visible: feature.on
        contentHeight: column.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollIndicator.vertical: ScrollIndicator { }

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: Math.min(760, screen.width - 32)
            spacing: 12

            SectionCard {
                Layout.fillWidth: true
                title: "الإنترنت العام"
                iconName: "public"
                ColumnLayout {
                    width: parent.width
                    spacing: 12
                    ProgressBar {
                        objectName: "internetLoading"
                        Layout.fillWidth: true
                        visible: ctl.loading
                        indeterminate: true
                    }
                    StatusPill {
                        objectName: "internetPill"
                        visible: !ctl.loading
                        text: ctl.internetPill
                        statusColor: ctl.blocked ? "#B4554D" : "#3E8A6B"
                        iconName: ctl.blocked ? "wifi_off" : "wifi"
                    }
                    ToolButtonTonal {
                        objectName: "internetButton"
                        text: ctl.internetButton
                        iconName: ctl.blocked ? "play_arrow" : "block"
                        accentColor: ctl.blocked ? "#3E8A6B" : "#B4554D"
                        enabled: !ctl.loading && ctl.busy === ""
                        running: ctl.busy === "internet"
                        onClicked: ctl.toggleInternet()
                    }
                }
            }
            SectionCard {
                Layout.fillWidth: true
                title: "المتصلون"
                iconName: "group"
                ToolButtonTonal {
                    objectName: "dropButton"
                    width: parent.width
                    text: "فصل كل المتصلين"
                    iconName: "link_off"
                    accentColor: "#B4802F"
                    enabled: ctl.busy === ""
                    running: ctl.busy === "drop"
                    onClicked: ctl.dropAll()
                }
            }
            SectionCard {
                Layout.fillWidth: true
                title: "الراوتر"
                iconName: "restart_alt"
                ToolButtonTonal {
                    objectName: "rebootButton"
                    width: parent.width
                    text: "إعادة تشغيل الراوتر"
                    iconName: "restart_alt"
                    accentColor: "#B4554D"
                    enabled: ctl.busy === ""
                    running: ctl.busy === "reboot"
                    onClicked: ctl.reboot()
                }
            }
        }
    }
}
