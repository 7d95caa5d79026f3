import QtQuick
import QtQuick.Controls

// One obscured PIN field of the settings screen: digits only, at most 8, one line.
TextField {
    echoMode: TextInput.Password
    passwordCharacter: "•"
    maximumLength: 8
    validator: RegularExpressionValidator { regularExpression: /[0-9]{0,8}/ }
    inputMethodHints: Qt.ImhDigitsOnly
    prefixIconName: "lock_outline"
}
