import QtQuick
import Tavix.Account

// Placed around the session guard: shows its content unchanged and writes the account's status
// record after its first frame and as the router's status comes.
Item {
    id: wrapper
    objectName: "telemetryReporter"
    default property alias content: holder.data

    Item {
        id: holder
        anchors.fill: parent
    }

    TelemetryReporterController { view: wrapper }
}
