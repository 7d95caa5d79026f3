import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Navigation
import Tavix.Account
import Tavix.AdminDelivery

// The account tab "حسابي" (also pushed as a page): the profile with its editor, the
// announcement, the administration entry for staff, the messages, the social links, and the
// account's actions down to deleting it.
Page {
    id: screen
    objectName: "accountScreen"
    property bool tabActive: true
    property real safeTop: 0
    readonly property alias controller: account

    function back() {
        if (StackView.view && StackView.view.depth > 1) StackView.view.pop()
    }
    function push(url) { AppNavigator.push(url) }

    AccountScreenController {
        id: account
        onDialogRequested: function(kind, args) {
            let dialog = null
            if (kind === "signOut") {
                dialog = confirmDialog.createObject(screen, {
                    title: "تسجيل الخروج", text: "هل تريد الخروج من حسابك؟", actionLabel: "خروج" })
            } else if (kind === "identity") {
                dialog = confirmDialog.createObject(screen, {
                    title: "تأكيد هويتك", text: args.text, actionLabel: "متابعة" })
            } else if (kind === "delete") {
                dialog = deleteDialog.createObject(screen, { word: args.word })
            } else if (kind === "password") {
                dialog = passwordDialog.createObject(screen, { email: args.email })
            }
            if (!dialog) {
                account.answer(undefined)
                return
            }
            dialog.answered.connect(function(value) { account.answer(value) })
            dialog.closed.connect(function() { dialog.destroy() })
            dialog.open()
        }
    }

    Component { id: confirmDialog; ConfirmDialog { } }
    Component { id: deleteDialog; DeleteAccountDialog { } }
    Component { id: passwordDialog; PasswordPromptDialog { } }

    header: GradientHeader {
        visible: !account.loading
        // Both read from the start of the reading direction, whatever their letters.
        title: "\u200F" + account.title
        subtitle: account.email !== "" ? "\u200F" + account.email : ""
        iconName: "person"
        topInset: screen.safeTop
        actions: [
            HeaderIconButton {
                objectName: "backButton"
                iconName: "arrow_back"
                tooltip: "رجوع"
                pressAction: function() { screen.back() }
            }
        ]
    }
    background: Rectangle { color: Theme.surface }

    BusyIndicator {
        objectName: "accountLoading"
        anchors.centerIn: parent
        visible: account.loading
        running: visible
    }

    Flickable {
        id: scroller
        objectName: "accountBody"
        anchors.fill: parent
        visible: !account.loading
        contentHeight: body.implicitHeight + 16 + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollIndicator.vertical: ScrollIndicator { }

        ColumnLayout {
            id: body
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12

            Rectangle {
                objectName: "announcement"
                visible: account.announcement !== ""
                Layout.fillWidth: true
                implicitHeight: announcementRow.implicitHeight + 24
                radius: 16
                color: Theme.alpha(Theme.primary, 0.08)
                border.width: 1
                border.color: Theme.alpha(Theme.primary, 0.3)
                RowLayout {
                    id: announcementRow
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 10
                    Icon {
                        Layout.alignment: Qt.AlignTop
                        name: "campaign"
                        size: 22
                        color: Theme.readableAccent(Theme.primary)
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: account.announcement
                        textFormat: Text.PlainText
                        textStyle: Theme.bodyMedium
                    }
                }
            }

            Rectangle {
                objectName: "keyringNotice"
                visible: account.keyringNotice !== ""
                Layout.fillWidth: true
                implicitHeight: keyringRow.implicitHeight + 24
                radius: 16
                color: Theme.tonalSurface(Theme.warning())
                border.width: 1
                border.color: Theme.tonalBorder(Theme.warning())
                RowLayout {
                    id: keyringRow
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 10
                    Icon {
                        Layout.alignment: Qt.AlignTop
                        name: "lock"
                        size: 22
                        color: Theme.readableAccent(Theme.warning())
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: account.keyringNotice
                        textStyle: Theme.bodyMedium
                    }
                }
            }

            AdminEntryCard {
                Layout.fillWidth: true
                subtitle: "المستخدمون • الرسائل"
            }

            // The quick actions: one tile for now.
            RowLayout {
                objectName: "quickActions"
                Layout.fillWidth: true
                spacing: 12
                PressableScale {
                    objectName: "messagesTile"
                    Layout.preferredWidth: 120
                    implicitHeight: tile.implicitHeight
                    tapAction: function() { screen.push("qrc:/Tavix/Account/MessagesScreen.qml") }
                    Accessible.name: "الرسائل"
                    Card {
                        id: tile
                        width: parent.width
                        padding: 12
                        implicitHeight: tileColumn.implicitHeight + 24
                        ColumnLayout {
                            id: tileColumn
                            width: parent.width
                            spacing: 8
                            Rectangle {
                                Layout.alignment: Qt.AlignHCenter
                                implicitWidth: 44
                                implicitHeight: 44
                                radius: 14
                                gradient: Gradient {
                                    orientation: Gradient.Horizontal
                                    GradientStop { position: 0; color: "#1E5CAD" }
                                    GradientStop { position: 1; color: "#184D93" }
                                }
                                Icon { anchors.centerIn: parent; name: "forum"; size: 22; color: "white" }
                            }
                            AppText {
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignHCenter
                                text: "الرسائل"
                                font.bold: true
                                textStyle: Theme.labelLarge
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                        }
                    }
                }
                Item { Layout.fillWidth: true }
            }

            WideColumns {
                objectName: "accountColumns"
                Layout.fillWidth: true
                ProfileEditor {
                    objectName: "profileEditor"
                    controller: account
                }
                AdminAccessTile { objectName: "adminAccessTile" }
                SocialLinksCard {
                    objectName: "socialLinks"
                    spacer: account.socialLinks.length === 0
                    title: "تابعنا"
                    links: account.socialLinks
                }
            }

            Button {
                objectName: "logoutOthers"
                Layout.fillWidth: true
                kind: "outlined"
                iconName: "devices"
                text: "تسجيل الخروج من الأجهزة الأخرى"
                onClicked: account.logoutOtherDevices()
            }
            Button {
                objectName: "signOut"
                Layout.fillWidth: true
                kind: "outlined"
                iconName: "logout"
                text: "تسجيل الخروج"
                onClicked: account.signOut()
            }
            Button {
                objectName: "deleteAccount"
                Layout.fillWidth: true
                kind: "text"
                accent: Theme.error
                iconName: "delete_forever"
                text: "حذف حسابي"
                onClicked: account.deleteAccount()
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 16
                Button {
                    flat: true
                    text: "حول التطبيق"
                    onClicked: screen.push("qrc:/Tavix/Legal/AboutAppScreen.qml")
                }
                Button {
                    flat: true
                    text: "سياسة الخصوصية"
                    onClicked: screen.push("qrc:/Tavix/Legal/PrivacyPolicyScreen.qml")
                }
            }
        }
    }
}
