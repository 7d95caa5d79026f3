import QtQuick
import QtQuick.Controls
import Tavix.Theme
import Tavix.UiKit

// Stands for a screen of the cloud account that is not part of this build yet.
MessageScreen {
    id: placeholder
    objectName: "accountPlaceholder"
    iconName: "account_circle"
}
