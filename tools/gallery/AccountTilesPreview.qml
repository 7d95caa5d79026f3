import QtQuick
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Account

// The account's tiles as other screens place them: the unread-messages banner, the
// administration entry, the support card, the social links and the sharing and rating tiles.
Rectangle {
    color: Theme.surface
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    ColumnLayout {
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12
        UnreadMessagesBanner { Layout.fillWidth: true }
        AdminEntryCard { Layout.fillWidth: true; subtitle: "المستخدمون • الرسائل" }
        SupportContactCard { Layout.fillWidth: true }
        SocialLinksCard {
            Layout.fillWidth: true
            title: "تابعنا"
            links: [
                { label: "فيسبوك", iconName: "facebook", url: "https://www.facebook.com/tavix" },
                { label: "قناتنا", iconName: "send", url: "https://t.me/tavix" },
                { label: "tavixpro.com", iconName: "language", url: "https://tavixpro.com" }
            ]
        }
        SectionCard {
            Layout.fillWidth: true
            title: "التطبيق"
            iconName: "apps"
            ColumnLayout {
                width: parent.width
                ShareAppTile { Layout.fillWidth: true }
                RateAppTile { Layout.fillWidth: true }
            }
        }
    }
}
