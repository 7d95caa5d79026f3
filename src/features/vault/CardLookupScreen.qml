import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Navigation
import Tavix.Vault

// Finds single cards of every router by user name, card id or serial; a hit opens its batch.
Page {
    id: screen
    objectName: "cardLookupScreen"
    readonly property alias controller: lookup

    function close() { if (StackView.view && StackView.view.depth > 1) StackView.view.pop() }
    function openCard(row) {
        AppNavigator.push("qrc:/Tavix/Vault/BatchDetailsScreen.qml",
                          { batchId: row.batchId, highlightId: row.cardId, initialSearch: row.username })
    }

    CardLookupController { id: lookup }

    Keys.onEscapePressed: screen.close()
    Keys.onBackPressed: screen.close()

    header: GradientHeader {
        title: "بحث عن كارت"
        iconName: "search"
        compact: true
        actions: [
            HeaderIconButton {
                objectName: "backButton"
                iconName: "arrow_back"
                tooltip: "رجوع"
                pressAction: function() { screen.close() }
            }
        ]
        bottomContent: TextField {
            id: field
            objectName: "lookupField"
            Layout.fillWidth: true
            Layout.topMargin: 12
            placeholderText: "مثال: ١٢٣٤٥٦ أو MO-000123"
            prefixIconName: "search"
            suffixIconName: text !== "" ? "clear" : ""
            suffixAction: text !== "" ? function() { field.text = ""; lookup.clear() } : null
            font.weight: Font.DemiBold
            inputMethodHints: Qt.ImhNoPredictiveText
            EnterKey.type: Qt.EnterKeySearch
            focus: true
            Component.onCompleted: forceActiveFocus()
            onTextEdited: lookup.edit(text)
            onAccepted: lookup.submit(text)
        }
    }
    background: Rectangle { color: Theme.surface }

    EmptyState {
        objectName: "prompt"
        anchors.fill: parent
        visible: lookup.phase === "prompt"
        iconName: "manage_search"
        title: "اكتب للبحث"
        subtitle: "تُقبل الأرقام العربية والإنجليزية"
    }

    SkeletonList {
        objectName: "skeleton"
        anchors.fill: parent
        visible: lookup.phase === "loading"
        rowCount: 4
        rowHeight: 120
    }

    ErrorCard {
        objectName: "searchError"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        visible: lookup.phase === "error"
        title: "تعذّر البحث"
        message: lookup.errorText
    }

    EmptyState {
        objectName: "noResults"
        anchors.fill: parent
        visible: lookup.phase === "empty"
        iconName: "search_off"
        title: "لا نتائج"
        subtitle: "جرّب جزءاً من اسم المستخدم أو المعرّف"
    }

    ListView {
        id: list
        objectName: "resultList"
        anchors.fill: parent
        visible: lookup.phase === "ready"
        clip: true
        spacing: 10
        topMargin: 14
        bottomMargin: 24
        model: lookup.results
        ScrollIndicator.vertical: ScrollIndicator { }
        delegate: FadeSlideIn {
            required property var model
            required property int index
            x: 16
            width: list.width - 32
            implicitHeight: card.implicitHeight
            ResultCard {
                id: card
                width: parent.width
                result: model
                onOpened: screen.openCard(model)
            }
        }
    }
}
