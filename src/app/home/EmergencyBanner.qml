import QtQuick

// The emergency-lock banner: dark red; tapping it selects the first tab.
Banner {
    fromColor: "#8E1B1B"
    toColor: "#C62828"
    iconName: "lock"
    text: "قفل الطوارئ مفعّل — العمليات الحساسة موقوفة"
    pillText: "فتح"
}
