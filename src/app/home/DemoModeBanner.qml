import QtQuick
import Tavix.Home
import Tavix.Navigation

// The demo-router banner: orange; tapping it opens the router connection settings.
Banner {
    fromColor: "#E65100"
    toColor: "#FB8C00"
    iconName: "science"
    text: "وضع تجريبي — البيانات ليست من راوترك. اضغط لإعداد الراوتر"
    pillText: "إعداد"
    pillIcon: "router"
    pillFilled: true
    tapAction: function() { AppNavigator.openRouterSettings() }
}
