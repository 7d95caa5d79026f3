import QtQuick
import Tavix.UiKit

// The status pill of a monitor: "demo" amber, "online" green with the live dot, else red.
StatusPill {
    property string tone: "offline"
    property string offlineIcon: "wifi_off"
    statusColor: tone === "demo" ? "#B4802F" : tone === "online" ? "#3E8A6B" : "#B4554D"
    live: tone === "online"
    iconName: tone === "online" ? "" : tone === "demo" ? "science" : offlineIcon
}
