import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Account

// Shown for the whole run when the cloud services failed to start: what happened, the
// recorded error and the setup steps. It has no action; only a restart leads past it.
Rectangle {
    id: screen
    objectName: "cloudSetup"
    color: Theme.surface
    readonly property var padding: Kit.screenPadding()

    CloudSetupController { id: setup }

    component StepTile: ColumnLayout {
        id: tile
        property var step
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Rectangle {
                width: 26
                height: 26
                radius: 7
                color: Theme.alpha(Theme.primary, 0.14)
                AppText {
                    anchors.centerIn: parent
                    text: String(tile.step.number)
                    textStyle: Theme.textStyle(13, 1.2, 800, Theme.readableAccent(Theme.primary))
                    wrapMode: Text.NoWrap
                }
            }
            Icon {
                name: tile.step.icon
                size: 20
                color: Theme.readableAccent(Theme.primary)
            }
            AppText {
                Layout.fillWidth: true
                text: tile.step.title
                textStyle: Theme.textStyle(14, 1.4, 800)
            }
        }
        // A right-to-left mark first: a body that starts with a Latin word still reads from the right.
        AppText {
            Layout.fillWidth: true
            Layout.leftMargin: 36
            text: "\u200F" + tile.step.body
            textStyle: Theme.textStyle(13, 1.6, 500, Theme.onSurfaceVariant)
            wrapMode: Text.Wrap
        }
        TextEdit {
            visible: tile.step.code !== ""
            Layout.fillWidth: true
            Layout.leftMargin: 36
            LayoutMirroring.enabled: false
            horizontalAlignment: TextEdit.AlignLeft
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.WrapAnywhere
            text: tile.step.code
            font.family: "monospace"
            font.pixelSize: 12
            color: Theme.onSurface
            selectionColor: Theme.alpha(Theme.primary, 0.35)
        }
        AppText {
            visible: tile.step.after !== ""
            Layout.fillWidth: true
            Layout.leftMargin: 36
            text: tile.step.after
            textStyle: Theme.textStyle(13, 1.6, 500, Theme.onSurfaceVariant)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        GradientHeader {
            Layout.fillWidth: true
            title: "إعداد السحابة مطلوب"
            iconName: "cloud_off"
        }

        Flickable {
            id: flick
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: body.implicitHeight + screen.padding.top + screen.padding.bottom
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollIndicator.vertical: ScrollIndicator { }

            ColumnLayout {
                id: body
                x: screen.padding.left
                y: screen.padding.top
                width: flick.width - screen.padding.left - screen.padding.right
                spacing: 14

                FadeSlideIn {
                    index: 0
                    Layout.fillWidth: true
                    implicitHeight: happened.implicitHeight
                    SectionCard {
                        id: happened
                        width: parent.width
                        title: "ما الذي حدث؟"
                        iconName: "info"
                        AppText {
                            width: parent.width
                            text: setup.whatHappened
                            textStyle: Theme.textStyle(13.5, 1.6, 500)
                        }
                    }
                }

                FadeSlideIn {
                    index: 1
                    Layout.fillWidth: true
                    implicitHeight: errorSection.implicitHeight
                    SectionCard {
                        id: errorSection
                        width: parent.width
                        title: "رسالة الخطأ"
                        iconName: "error_outline"
                        accentColor: Theme.error
                        Rectangle {
                            width: parent.width
                            implicitHeight: errorText.implicitHeight + 20
                            radius: 10
                            color: Theme.inputFill
                            TextEdit {
                                id: errorText
                                objectName: "errorText"
                                x: 10
                                y: 10
                                width: parent.width - 20
                                LayoutMirroring.enabled: false
                                horizontalAlignment: TextEdit.AlignLeft
                                readOnly: true
                                selectByMouse: true
                                wrapMode: TextEdit.WrapAnywhere
                                text: setup.errorText
                                font.family: "monospace"
                                font.pixelSize: 13
                                color: Theme.onSurface
                                selectionColor: Theme.alpha(Theme.primary, 0.35)
                            }
                        }
                    }
                }

                FadeSlideIn {
                    index: 2
                    Layout.fillWidth: true
                    implicitHeight: steps.implicitHeight
                    SectionCard {
                        id: steps
                        width: parent.width
                        title: "خطوات الإعداد"
                        iconName: "checklist"
                        ColumnLayout {
                            width: parent.width
                            spacing: 12
                            Repeater {
                                model: setup.steps
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 12
                                    Rectangle {
                                        visible: index > 0
                                        Layout.fillWidth: true
                                        implicitHeight: 1
                                        color: Theme.divider
                                    }
                                    StepTile {
                                        Layout.fillWidth: true
                                        step: modelData
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
