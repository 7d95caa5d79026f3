import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Legal

// The open-source licences of the software the program is built from.
Page {
    id: screen
    signal closeRequested()
    function close() {
        if (StackView.view && StackView.view.depth > 1) StackView.view.pop()
        else closeRequested()
    }

    AboutController { id: about }
    OpenSourceLicenses { id: licences }

    header: GradientHeader {
        compact: true
        title: "تراخيص البرمجيات مفتوحة المصدر"
        iconName: "description"
        actions: [
            HeaderIconButton { iconName: "arrow_back"; tooltip: "رجوع"; pressAction: function() { screen.close() } }
        ]
    }

    ListView {
        id: list
        anchors.fill: parent
        topMargin: 16
        bottomMargin: 32
        spacing: 8
        header: ColumnLayout {
            width: list.width
            spacing: 4
            Image {
                Layout.alignment: Qt.AlignHCenter
                Layout.margins: 8
                Layout.preferredWidth: 56
                Layout.preferredHeight: 56
                source: "qrc:/Tavix/Theme/app-icon.svg"
                sourceSize: Qt.size(112, 112)
                fillMode: Image.PreserveAspectCrop
                layer.enabled: true
                layer.effect: ShaderEffect {
                    property real radius: 14
                    property vector2d boxSize: Qt.vector2d(56, 56)
                    fragmentShader: "qrc:/Tavix/UiKit/rounded.frag.qsb"
                }
            }
            AppText {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "تافكس برو"
                textStyle: Theme.titleLarge
            }
            AppText {
                Layout.fillWidth: true
                Layout.bottomMargin: 12
                horizontalAlignment: Text.AlignHCenter
                text: about.versionText
                textStyle: Theme.bodySmall
                color: Theme.onSurfaceVariant
            }
        }
        model: licences.packages
        delegate: FadeSlideIn {
            index: model.index
            x: 16
            width: list.width - 32
            implicitHeight: row.implicitHeight
            Card {
                id: row
                width: parent.width
                padding: 12
                implicitHeight: rowColumn.implicitHeight + 24
                Column {
                    id: rowColumn
                    width: parent.width
                    LayoutMirroring.enabled: false
                    AppText { width: parent.width; text: modelData.name; textStyle: Theme.titleSmall }
                    AppText { width: parent.width; text: modelData.licence; textStyle: Theme.bodySmall; color: Theme.onSurfaceVariant }
                }
            }
        }
    }
}
