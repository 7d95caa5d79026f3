import QtQuick
import Tavix.Home

// The guest banner: the application is being looked at without an account; the button offers
// to create one.
Banner {
    // While the guest sees the demonstration data.
    property bool showcase: false
    fromColor: "#4527A0"
    toColor: "#5E35B1"
    iconName: "visibility"
    text: "وضع الاستعراض — أنشئ حساباً للبدء"
    pillText: "إنشاء حساب"
    pillIcon: "person_add"
    pillFilled: true
    badgeText: showcase ? "بيانات عرض" : ""
}
