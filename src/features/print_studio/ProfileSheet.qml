import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit

// The router's hotspot user profiles to pick from, from 60 % of the window up to 92 % when
// dragged. `answered` gives the picked name, "#manual#", "#new#", "#manage#", or "" when
// dismissed.
Drawer {
    id: sheet
    objectName: "profileSheet"
    property var ctl
    property string answer: ""
    signal answered(string answer)
    readonly property real windowHeight: parent ? parent.height : 800
    property real sheetHeight: windowHeight * 0.6

    edge: Qt.BottomEdge
    modal: true
    width: parent ? parent.width : 640
    height: sheetHeight
    Component.onCompleted: parent = Overlay.overlay
    onClosed: {
        answered(answer)
        destroy()
    }
    function finish(value) {
        answer = value
        close()
    }

    contentItem: ColumnLayout {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        spacing: 8

        // The drag handle: pulling it up grows the sheet to 92 %.
        Item {
            Layout.fillWidth: true
            implicitHeight: 22
            DragHandler {
                target: null
                yAxis.enabled: true
                xAxis.enabled: false
                property real startHeight: 0
                onActiveChanged: if (active) startHeight = sheet.sheetHeight
                onTranslationChanged: {
                    if (active)
                        sheet.sheetHeight = Math.max(sheet.windowHeight * 0.6,
                                                     Math.min(sheet.windowHeight * 0.92, startHeight - translation.y))
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 10
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                AppText {
                    text: "بروفايلات الراوتر"
                    textStyle: Theme.textStyle(16, 1.35, 700)
                }
                AppText {
                    Layout.fillWidth: true
                    text: sheet.ctl.clientName
                    textStyle: Theme.textStyle(11.5, 1.35, 0)
                    color: Theme.onSurfaceVariant
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }
            Item {
                implicitWidth: 40
                implicitHeight: 40
                ToolButton {
                    objectName: "sheetRefresh"
                    anchors.fill: parent
                    visible: sheet.ctl.profilesStatus !== "loading"
                    iconName: "refresh"
                    ToolTip.text: "تحديث"
                    ToolTip.visible: hovered
                    onClicked: sheet.ctl.refreshProfiles()
                }
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 22
                    height: 22
                    visible: sheet.ctl.profilesStatus === "loading"
                    running: visible
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            ErrorCard {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.margins: 16
                visible: sheet.ctl.profilesStatus === "error"
                dense: true
                title: "تعذر قراءة البروفايلات"
                message: sheet.ctl.profilesError
                onRetry: function() { sheet.ctl.refreshProfiles() }
            }
            SkeletonList {
                anchors.fill: parent
                visible: sheet.ctl.profilesStatus === "loading"
                rowCount: 4
                rowHeight: 64
            }
            ListView {
                id: list
                objectName: "profileList"
                anchors.fill: parent
                visible: sheet.ctl.profilesStatus === "ready"
                clip: true
                model: sheet.ctl.profileRows
                header: AppText {
                    visible: list.count === 0
                    width: list.width
                    height: visible ? implicitHeight + 16 : 0
                    leftPadding: 16
                    rightPadding: 16
                    text: "لا توجد بروفايلات على الراوتر — أنشئ بروفايلاً من زر «بروفايل جديد» أدناه."
                    textStyle: Theme.textStyle(13, 1.5, 0)
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.WordWrap
                }
                delegate: ItemDelegate {
                    required property var modelData
                    LayoutMirroring.enabled: true
                    LayoutMirroring.childrenInherit: true
                    objectName: "profileRow_" + modelData.name
                    width: list.width
                    onClicked: sheet.finish(modelData.name)
                    Accessible.name: modelData.name
                    Accessible.checked: modelData.name === sheet.ctl.profile
                    contentItem: RowLayout {
                        spacing: 12
                        Icon {
                            name: modelData.name === sheet.ctl.profile ? "radio_button_checked" : "radio_button_unchecked"
                            size: 22
                            color: modelData.name === sheet.ctl.profile ? Theme.primary : Theme.onSurfaceVariant
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            AppText {
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignLeft
                                text: modelData.name
                                textStyle: Theme.textStyle(14, 1.3, 700)
                                maximumLineCount: 1
                                elide: Text.ElideRight
                            }
                            AppText {
                                Layout.fillWidth: true
                                visible: modelData.summary !== ""
                                horizontalAlignment: Text.AlignLeft
                                text: modelData.summary
                                textStyle: Theme.textStyle(11.5, 1.35, 0)
                                color: Theme.onSurfaceVariant
                                wrapMode: Text.WordWrap
                            }
                        }
                        StatusPill {
                            visible: modelData.managesValidity
                            text: "البروفايل يدير الصلاحية"
                            statusColor: Theme.info()
                            iconName: "code"
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.bottomMargin: 12
            spacing: 8
            Button {
                objectName: "sheetManual"
                Layout.fillWidth: true
                kind: "outlined"
                iconName: "edit"
                text: "كتابة يدوياً"
                onClicked: sheet.finish("#manual#")
            }
            Button {
                objectName: "sheetNew"
                Layout.fillWidth: true
                kind: "outlined"
                iconName: "add"
                text: "بروفايل جديد"
                onClicked: sheet.finish("#new#")
            }
            Button {
                objectName: "sheetManage"
                Layout.fillWidth: true
                kind: "outlined"
                iconName: "tune"
                text: "إدارة"
                onClicked: sheet.finish("#manage#")
            }
        }
    }
}
