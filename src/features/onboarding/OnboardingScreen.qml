import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import Tavix.Theme
import Tavix.UiKit
import Tavix.Navigation
import Tavix.Onboarding

// The four introduction pages: a counter and "تخطي" above, the swiped pages, the dots and the
// next or start button below, over the current page's gradient. `finished` on skip and start.
Item {
    id: screen
    objectName: "onboarding"
    signal finished()

    OnboardingController {
        id: pages
        onFinished: screen.finished()
    }

    readonly property var current: pages.pages[pages.index]
    property color fromColor: current.colors[0]
    property color toColor: current.colors[1]
    Behavior on fromColor {
        enabled: !Theme.reduceMotion
        ColorAnimation { duration: 450; easing.type: Easing.OutCubic }
    }
    Behavior on toColor {
        enabled: !Theme.reduceMotion
        ColorAnimation { duration: 450; easing.type: Easing.OutCubic }
    }

    // From the top right corner to the bottom left one.
    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: screen.width
                y1: 0
                x2: 0
                y2: screen.height
                GradientStop { position: 0; color: screen.fromColor }
                GradientStop { position: 1; color: screen.toColor }
            }
            startX: 0; startY: 0
            PathLine { x: screen.width; y: 0 }
            PathLine { x: screen.width; y: screen.height }
            PathLine { x: 0; y: screen.height }
            PathLine { x: 0; y: 0 }
        }
    }

    ColumnLayout {
        width: Math.min(480, screen.width - 32)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.topMargin: 12
        anchors.bottomMargin: 20
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            AppText {
                objectName: "pageCounter"
                text: pages.counterText
                textStyle: Theme.textStyle(14, 1.3, 700, "white")
                wrapMode: Text.NoWrap
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "skip"
                kind: "text"
                accent: "white"
                text: "تخطي"
                enabled: !pages.lastPage
                opacity: pages.lastPage ? 0 : 1
                Behavior on opacity {
                    enabled: !Theme.reduceMotion
                    NumberAnimation { duration: 200 }
                }
                contentItem: AppText {
                    text: "تخطي"
                    textStyle: Theme.textStyle(13.5, 1.25, 700, "white")
                    wrapMode: Text.NoWrap
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: pages.skip()
            }
        }

        SwipeView {
            id: swipe
            objectName: "pages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            currentIndex: pages.index
            onCurrentIndexChanged: pages.index = currentIndex

            contentItem: ListView {
                model: swipe.contentModel
                interactive: swipe.interactive
                currentIndex: swipe.currentIndex
                focus: swipe.focus
                orientation: ListView.Horizontal
                snapMode: ListView.SnapOneItem
                boundsBehavior: Flickable.StopAtBounds
                highlightRangeMode: ListView.StrictlyEnforceRange
                preferredHighlightBegin: 0
                preferredHighlightEnd: 0
                highlightMoveDuration: Theme.reduceMotion ? 0 : 360
                maximumFlickVelocity: 4 * width
            }

            Repeater {
                model: pages.pages
                Flickable {
                    id: pageFlick
                    required property var modelData
                    required property int index
                    contentWidth: width
                    contentHeight: Math.max(height, body.implicitHeight + 24)
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true

                    ColumnLayout {
                        id: body
                        width: pageFlick.width
                        y: Math.max(0, (pageFlick.height - implicitHeight) / 2)
                        spacing: 16

                        FadeSlideIn {
                            index: 0
                            Layout.alignment: Qt.AlignHCenter
                            implicitWidth: 116
                            implicitHeight: 116
                            Rectangle {
                                width: 116
                                height: 116
                                radius: 32
                                color: Qt.rgba(1, 1, 1, 0.16)
                                border.width: 1
                                border.color: Qt.rgba(1, 1, 1, 0.26)
                                Icon {
                                    anchors.centerIn: parent
                                    name: pageFlick.modelData.icon
                                    size: 68
                                    color: "white"
                                }
                            }
                        }
                        FadeSlideIn {
                            index: 1
                            Layout.fillWidth: true
                            implicitHeight: title.implicitHeight
                            AppText {
                                id: title
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                text: pageFlick.modelData.title
                                textStyle: Theme.textStyle(24, 1.35, 800, "white")
                            }
                        }
                        FadeSlideIn {
                            index: 2
                            Layout.fillWidth: true
                            implicitHeight: text.implicitHeight
                            AppText {
                                id: text
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                text: pageFlick.modelData.text
                                textStyle: Theme.textStyle(14.5, 1.6, 500, Qt.rgba(1, 1, 1, 0.92))
                            }
                        }
                        Repeater {
                            model: pageFlick.modelData.bullets
                            FadeSlideIn {
                                index: 3 + model.index
                                Layout.fillWidth: true
                                implicitHeight: tile.implicitHeight
                                GlassTile {
                                    id: tile
                                    width: parent.width
                                    RowLayout {
                                        width: parent.width
                                        spacing: 10
                                        Icon {
                                            name: modelData.icon
                                            size: 20
                                            color: "white"
                                        }
                                        AppText {
                                            Layout.fillWidth: true
                                            text: modelData.text
                                            textStyle: Theme.textStyle(13, 1.45, 600, "white")
                                        }
                                    }
                                }
                            }
                        }
                        FadeSlideIn {
                            visible: pageFlick.modelData.settingsButton
                            index: 6
                            Layout.alignment: Qt.AlignHCenter
                            implicitWidth: settingsButton.implicitWidth
                            implicitHeight: settingsButton.implicitHeight
                            Button {
                                id: settingsButton
                                objectName: "openRouterSettings"
                                kind: "outlined"
                                iconName: "settings"
                                text: "فتح إعدادات الراوتر"
                                contentItem: Row {
                                    spacing: 8
                                    Icon {
                                        name: "settings"
                                        size: 18
                                        color: "white"
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                    AppText {
                                        text: "فتح إعدادات الراوتر"
                                        textStyle: Theme.textStyle(13, 1.25, 700, "white")
                                        wrapMode: Text.NoWrap
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                }
                                background: Rectangle {
                                    radius: 14
                                    color: settingsButton.down ? Qt.rgba(1, 1, 1, 0.16) : "transparent"
                                    border.width: 1
                                    border.color: Qt.rgba(1, 1, 1, 0.7)
                                }
                                onClicked: AppNavigator.openRouterSettings()
                            }
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            DotsIndicator {
                objectName: "dots"
                count: pages.count
                currentIndex: pages.index
                color: "white"
            }
            Item { Layout.fillWidth: true }
            PressableScale {
                id: nextButton
                objectName: "next"
                implicitWidth: nextRow.implicitWidth + 36
                implicitHeight: 48
                tapAction: function() { pages.next() }
                Rectangle {
                    width: nextButton.width
                    height: nextButton.height
                    radius: 14
                    color: "white"
                    Row {
                        id: nextRow
                        anchors.centerIn: parent
                        spacing: 8
                        AppText {
                            text: pages.nextText
                            textStyle: Theme.textStyle(14, 1.25, 800, screen.current.colors[0])
                            wrapMode: Text.NoWrap
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Icon {
                            name: pages.nextIcon
                            size: 20
                            color: screen.current.colors[0]
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
            }
        }
    }
}
