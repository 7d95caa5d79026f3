import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.RouterTools

// "حظر المواقع والأجهزة": the blocked sites and the blocked devices, each card while its switch
// is on.
Page {
    id: screen
    objectName: "netFilterScreen"
    function close() { if (StackView.view && StackView.view.depth > 1) StackView.view.pop() }
    Keys.onEscapePressed: close()
    Keys.onBackPressed: close()

    FeatureSwitch { id: sites; key: "site_block" }
    FeatureSwitch { id: macs; key: "mac_block" }

    header: GradientHeader {
        compact: true
        title: "حظر المواقع والأجهزة"
        iconName: "block"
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
        visible: !sites.on && !macs.on
    }

    Flickable {
        anchors.fill: parent
        visible: sites.on || macs.on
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
            Loader {
                objectName: "siteCardLoader"
                Layout.fillWidth: true
                active: sites.on
                visible: active
                sourceComponent: SiteBlockCard { host: screen }
            }
            Loader {
                objectName: "macCardLoader"
                Layout.fillWidth: true
                active: macs.on
                visible: active
                sourceComponent: MacBlockCard { host: screen }
            }
        }
    }
}
