import QtQuick
import QtQuick.Controls
import Tavix.Theme
import Tavix.UiKit
import Tavix.Home
import Tavix.Gates
import Tavix.Account
import Tavix.Onboarding

// The introduction pages until they have been finished once, then the home shell.
Item {
    id: gate
    OnboardingGateController { id: onboarding }

    PartLoader {
        anchors.fill: parent
        sourceComponent: onboarding.state === "loading" ? splash
                       : onboarding.state === "pages" ? pages
                       : home
    }

    Component { id: splash; Splash { } }

    Component {
        id: pages
        OnboardingScreen { onFinished: onboarding.complete() }
    }

    Component {
        id: home
        TelemetryReporter {
            SessionGuard {
                anchors.fill: parent
                GuestBlockListener {
                    anchors.fill: parent
                    HomeShell { anchors.fill: parent }
                }
            }
        }
    }
}
