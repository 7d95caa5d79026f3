import QtQuick
import Tavix.Theme
import Tavix.RouterScripts

// The device-mode confirmation dialog in one phase, over an empty screen.
Rectangle {
    id: preview
    property string phase: "waiting"
    property string error: ""
    color: Theme.surface
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    DeviceModeConfirmController {
        id: controller
        flags: ["scheduler", "hotspot"]
        remainingMs: 272000
        error: preview.error
        phase: ({ "waiting": DeviceModeConfirmController.Waiting,
                  "confirmed": DeviceModeConfirmController.Confirmed,
                  "timedOut": DeviceModeConfirmController.TimedOut,
                  "rejected": DeviceModeConfirmController.Rejected })[preview.phase]
    }
    DeviceModeConfirmDialog {
        controller: controller
        visible: true
    }
}
