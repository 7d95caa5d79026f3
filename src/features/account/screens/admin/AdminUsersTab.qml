import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Account
import Tavix.Account.Admin

// The users tab: the search, then the list with its header (summary, status filters, order),
// one card per shown account and the footer (counts, load more, the e-mail and WhatsApp lists,
// the group link editor for administrators).
Item {
    id: tab
    objectName: "adminUsersTab"
    readonly property alias controller: users

    AdminUsersController {
        id: users
        onDetailsRequested: function(sheet) {
            const opened = detailsSheet.createObject(tab, { sheet: sheet })
            opened.actionChosen.connect(function(action) { users.act(action, sheet.uid) })
            opened.whatsappChosen.connect(function() { users.contactWhatsapp(sheet.uid) })
            opened.closed.connect(opened.destroy)
            opened.open()
        }
        onListRequested: function(list) {
            const dialog = listDialog.createObject(tab, { list: list })
            dialog.copy.connect(function(key) { users.copyList(key) })
            dialog.closed.connect(dialog.destroy)
            dialog.open()
        }
        onRouterSecretsRequested: function(title, uid) {
            AccountSheets.showRouterSecretsSheet(tab, title, uid)
        }
    }
    AdminDialogs { controller: users }
    Component { id: detailsSheet; UserDetailsSheet { } }
    Component { id: listDialog; AccountListDialog { } }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        AdminSearchField {
            Layout.fillWidth: true
            Layout.margins: 16
            Layout.bottomMargin: 8
            hint: "بحث بالبريد أو الاسم أو الهاتف أو اسم الراوتر"
            onEdited: function(text) { users.setQuery(text) }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "usersLoading"
                anchors.centerIn: parent
                visible: users.status === "loading"
                running: visible
            }
            EmptyState {
                objectName: "usersFailed"
                anchors.fill: parent
                visible: users.status === "failed"
                iconName: "cloud_off"
                title: "تعذر تحميل الحسابات"
                subtitle: users.errorText
            }

            ListView {
                id: list
                objectName: "usersList"
                anchors.fill: parent
                visible: users.status === "list"
                clip: true
                spacing: 10
                model: users.cards
                boundsBehavior: Flickable.StopAtBounds
                ScrollIndicator.vertical: ScrollIndicator { }
                header: ColumnLayout {
                    width: list.width
                    spacing: 10
                    Item { implicitHeight: 2 }
                    // The summary: loaded accounts that are not guests.
                    Card {
                        objectName: "usersSummary"
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        Layout.fillWidth: true
                        padding: 14
                        implicitHeight: summaryRow.implicitHeight + 28
                        RowLayout {
                            id: summaryRow
                            width: parent.width
                            spacing: 12
                            IconBox { iconName: "groups"; iconSize: 22; inset: 10 }
                            AppText {
                                Layout.fillWidth: true
                                text: "حسابات"
                                textStyle: Theme.textStyle(14, 1.3, 700)
                            }
                            AppText {
                                objectName: "accountsCount"
                                text: users.accountsCount
                                textStyle: Theme.textStyle(20, 1.2, 800)
                                wrapMode: Text.NoWrap
                            }
                        }
                    }
                    RowLayout {
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        spacing: 6
                        Icon { name: "filter_list"; size: 18; color: Theme.onSurfaceVariant }
                        AppText {
                            text: "تصفية حسب الحالة"
                            textStyle: Theme.textStyle(12.5, 1.3, 700)
                            color: Theme.onSurfaceVariant
                        }
                    }
                    Flow {
                        objectName: "usersFilters"
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        Layout.fillWidth: true
                        spacing: 8
                        Repeater {
                            model: users.filters
                            AppChip {
                                required property var modelData
                                objectName: "filter_" + modelData.key
                                label: modelData.label
                                selected: modelData.selected
                                enabled: modelData.enabled
                                tapAction: modelData.enabled ? function() { users.setFilter(modelData.key) } : null
                            }
                        }
                    }
                    RowLayout {
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        spacing: 8
                        Icon { name: "sort"; size: 18; color: Theme.onSurfaceVariant }
                        SegmentedButton {
                            Layout.preferredWidth: 120
                            segments: users.sorts
                            value: users.sort
                            onSelected: function(value) { users.setSort(value) }
                        }
                    }
                    AppText {
                        objectName: "partialNotice"
                        visible: users.partialNotice !== ""
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        Layout.fillWidth: true
                        text: users.partialNotice
                        textStyle: Theme.bodySmall
                        color: Theme.onSurfaceVariant
                    }
                    EmptyState {
                        objectName: "usersEmpty"
                        visible: users.nothingShown
                        Layout.fillWidth: true
                        implicitHeight: visible ? 200 : 0
                        iconName: "group"
                        title: "لا يوجد مستخدمون"
                        subtitle: "جرّب كلمة بحث أو تصفية أخرى"
                    }
                }
                delegate: Item {
                    id: entry
                    required property int index
                    required property var model
                    width: list.width
                    implicitHeight: userCard.implicitHeight
                    FadeSlideIn {
                        width: parent.width
                        height: parent.height
                        index: entry.index + 1
                        step: 55
                        duration: 420
                        UserCard {
                            id: userCard
                            x: 16
                            width: parent.width - 32
                            account: entry.model
                            onDetailsRequested: users.details(entry.model.uid)
                            onActionChosen: function(action) { users.act(action, entry.model.uid) }
                        }
                    }
                }
                footer: ColumnLayout {
                    width: list.width
                    spacing: 6
                    Item { implicitHeight: 6 }
                    AppText {
                        objectName: "usersFooterLine"
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        horizontalAlignment: Text.AlignHCenter
                        text: users.footerLine
                        textStyle: Theme.bodySmall
                        color: Theme.onSurfaceVariant
                    }
                    Button {
                        objectName: "loadMore"
                        visible: users.moreToLoad
                        Layout.alignment: Qt.AlignHCenter
                        kind: "outlined"
                        iconName: "expand_more"
                        text: users.loadMoreLabel
                        onClicked: users.loadMore()
                    }
                    Button {
                        objectName: "showEmails"
                        Layout.alignment: Qt.AlignHCenter
                        kind: "text"
                        iconName: "mail"
                        text: users.emailsLabel
                        enabled: !users.nothingShown
                        onClicked: users.showEmails()
                    }
                    Button {
                        objectName: "showPhones"
                        visible: users.administrator
                        Layout.alignment: Qt.AlignHCenter
                        kind: "text"
                        iconName: "chat"
                        text: users.phonesLabel
                        enabled: !users.nothingShown
                        onClicked: users.showPhones()
                    }
                    PartLoader {
                        objectName: "groupLinkEditor"
                        active: users.administrator
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        sourceComponent: GroupLinkEditor { }
                    }
                    Item { implicitHeight: 32 }
                }
            }
        }
    }
}
