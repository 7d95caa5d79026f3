import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Legal

// The privacy policy: twelve sections and a contact card; all of the text can be selected.
Page {
    id: screen
    signal closeRequested()
    function close() {
        if (StackView.view && StackView.view.depth > 1) StackView.view.pop()
        else closeRequested()
    }

    PrivacyPolicyController { id: policy }

    header: GradientHeader {
        compact: true
        title: "سياسة الخصوصية"
        subtitle: policy.lastUpdated
        iconName: "privacy_tip"
        actions: [
            HeaderIconButton { iconName: "arrow_back"; tooltip: "رجوع"; pressAction: function() { screen.close() } }
        ]
    }

    component Selectable: TextEdit {
        id: edit
        property var textStyle: Theme.bodyMedium
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        font: textStyle.font
        color: Theme.onSurface
        selectionColor: Theme.alpha(Theme.primary, 0.35)
        selectedTextColor: Theme.onSurface
        property real lineHeight: 1.6
        TextLineHeight { document: edit.textDocument; pixels: Math.round(edit.textStyle.pixelSize * edit.lineHeight) }
    }

    ListView {
        id: list
        objectName: "policyList"
        anchors.fill: parent
        topMargin: 16
        bottomMargin: 32
        spacing: 12
        model: policy.sections.length + 1
        delegate: Item {
            id: entry
            readonly property bool contact: index === policy.sections.length
            readonly property var section: contact ? null : policy.sections[index]
            x: 16
            width: list.width - 32
            height: card.implicitHeight

            Card {
                id: card
                width: parent.width
                padding: 16
                implicitHeight: (entry.contact ? contactRow.implicitHeight : sectionColumn.implicitHeight) + 32

                ColumnLayout {
                    id: sectionColumn
                    visible: !entry.contact
                    width: parent.width
                    spacing: 8
                    Selectable {
                        Layout.fillWidth: true
                        text: entry.section ? entry.section.title : ""
                        textStyle: Theme.titleMedium
                        lineHeight: Theme.titleMedium.lineHeight
                        color: Theme.primary
                    }
                    Repeater {
                        model: entry.section ? entry.section.paragraphs : []
                        Selectable {
                            Layout.fillWidth: true
                            text: modelData
                            textStyle: Theme.bodyMedium
                        }
                    }
                    Repeater {
                        model: entry.section ? entry.section.bulletPoints : []
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 10
                            Rectangle {
                                Layout.alignment: Qt.AlignTop
                                Layout.topMargin: 8
                                implicitWidth: 6
                                implicitHeight: 6
                                radius: 3
                                color: Theme.primary
                            }
                            Selectable {
                                Layout.fillWidth: true
                                text: modelData
                            }
                        }
                    }
                }

                PressableScale {
                    id: contactRow
                    visible: entry.contact
                    width: parent.width
                    implicitHeight: contactContent.implicitHeight
                    factor: 0.98
                    tapAction: function() { policy.copySupportEmail() }
                    RowLayout {
                        id: contactContent
                        width: parent.width
                        spacing: 12
                        IconBox { iconName: "mail" }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            AppText {
                                Layout.fillWidth: true
                                text: "بريد الخصوصية والدعم"
                                textStyle: Theme.titleSmall
                            }
                            AppText {
                                Layout.fillWidth: true
                                // Written left to right, at the start of the line.
                                text: "\u2066" + policy.supportEmail + "\u2069"
                                horizontalAlignment: Text.AlignLeft
                                textStyle: Theme.bodySmall
                                color: Theme.onSurfaceVariant
                            }
                        }
                        Icon { name: "content_copy"; size: 20; color: Theme.onSurfaceVariant }
                    }
                }
            }
        }
    }
}
