import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Navigation
import Tavix.Legal

// About the application: its icon, name and version, and the links to the privacy policy, the
// support address and the open-source licences.
Page {
    id: screen
    signal closeRequested()
    function close() {
        if (StackView.view && StackView.view.depth > 1) StackView.view.pop()
        else closeRequested()
    }
    function push(url) { AppNavigator.push(url) }

    AboutController { id: about }

    header: GradientHeader {
        compact: true
        title: "حول التطبيق"
        iconName: "info"
        actions: [
            HeaderIconButton { iconName: "arrow_back"; tooltip: "رجوع"; pressAction: function() { screen.close() } }
        ]
    }

    Flickable {
        id: list
        anchors.fill: parent
        contentHeight: body.implicitHeight + 16 + 32
        boundsBehavior: Flickable.DragOverBounds

        ColumnLayout {
            id: body
            x: 16
            y: 16
            width: list.width - 32
            spacing: 16

            FadeSlideIn {
                index: 0
                Layout.fillWidth: true
                implicitHeight: identity.implicitHeight
                ColumnLayout {
                    id: identity
                    width: parent.width
                    spacing: 6
                    Image {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.preferredWidth: 104
                        Layout.preferredHeight: 104
                        source: "qrc:/Tavix/Theme/app-icon.svg"
                        sourceSize: Qt.size(208, 208)
                        fillMode: Image.PreserveAspectCrop
                        layer.enabled: true
                        layer.effect: ShaderEffect {
                            property real radius: 26
                            property vector2d boxSize: Qt.vector2d(104, 104)
                            fragmentShader: "qrc:/Tavix/UiKit/rounded.frag.qsb"
                        }
                        Accessible.role: Accessible.Graphic
                        Accessible.name: "شعار تافكس برو"
                    }
                    AppText {
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        horizontalAlignment: Text.AlignHCenter
                        text: "تافكس برو"
                        textStyle: Theme.headlineMedium
                    }
                    AppText {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: "Tavix Pro"
                        textStyle: Theme.bodySmall
                        color: Theme.onSurfaceVariant
                    }
                    AppText {
                        objectName: "versionLine"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: "الإصدار " + about.versionText
                        textStyle: Theme.bodyMedium
                        color: Theme.onSurfaceVariant
                    }
                }
            }

            FadeSlideIn {
                index: 1
                Layout.fillWidth: true
                implicitHeight: links.implicitHeight
                Card {
                    id: links
                    width: parent.width
                    padding: 4
                    implicitHeight: linkColumn.implicitHeight + 8
                    Column {
                        id: linkColumn
                        width: parent.width
                        ItemDelegate {
                            width: parent.width
                            text: "سياسة الخصوصية"
                            iconName: "privacy_tip"
                            trailingIconName: "arrow_forward_ios"
                            onClicked: screen.push(about.privacyPolicyRoute)
                        }
                        Divider { width: parent.width - 28; anchors.horizontalCenter: parent.horizontalCenter }
                        ItemDelegate {
                            width: parent.width
                            text: "الدعم الفني"
                            iconName: "support_agent"
                            trailingIconName: "content_copy"
                            onClicked: about.copySupportEmail()
                            // The address is written left to right below the title.
                            subtitle: "\u2066" + about.supportEmail + "\u2069"
                        }
                        Divider { width: parent.width - 28; anchors.horizontalCenter: parent.horizontalCenter }
                        ItemDelegate {
                            width: parent.width
                            text: "تراخيص البرمجيات مفتوحة المصدر"
                            iconName: "description"
                            trailingIconName: "arrow_forward_ios"
                            onClicked: screen.push(about.licensesRoute)
                        }
                    }
                }
            }
        }
    }
}
