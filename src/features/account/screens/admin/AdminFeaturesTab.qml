import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Account.Admin

// The global feature switches, one row each; every switch waits while one is written and moves
// when the configuration read again shows its new value.
Item {
    id: tab
    objectName: "adminFeaturesTab"
    readonly property alias controller: features

    AdminFeaturesController { id: features }

    BusyIndicator {
        objectName: "featuresLoading"
        anchors.centerIn: parent
        visible: !features.loaded
        running: visible
    }

    Flickable {
        anchors.fill: parent
        visible: features.loaded
        contentHeight: column.implicitHeight + 16 + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollIndicator.vertical: ScrollIndicator { }

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: parent.width - 32
            FadeSlideIn {
                Layout.fillWidth: true
                implicitHeight: card.implicitHeight
                SectionCard {
                    id: card
                    width: parent.width
                    title: "الميزات"
                    iconName: "toggle_on"
                    ColumnLayout {
                        width: parent.width
                        spacing: 4
                        Repeater {
                            model: features.rows
                            RowLayout {
                                required property var modelData
                                required property int index
                                Layout.fillWidth: true
                                spacing: 12
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    Layout.topMargin: 6
                                    Layout.bottomMargin: 6
                                    spacing: 2
                                    AppText {
                                        Layout.fillWidth: true
                                        text: modelData.title
                                        textStyle: Theme.textStyle(13.5, 1.35, 700)
                                    }
                                    AppText {
                                        Layout.fillWidth: true
                                        text: modelData.description
                                        textStyle: Theme.bodySmall
                                        color: Theme.onSurfaceVariant
                                    }
                                }
                                // Shows the stored value; a tap asks for the other one.
                                Switch {
                                    objectName: "feature_" + modelData.key
                                    checkable: false
                                    checked: modelData.on
                                    enabled: !features.writing
                                    onClicked: features.toggle(modelData.key, !modelData.on)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
