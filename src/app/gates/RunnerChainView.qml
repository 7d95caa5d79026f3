import QtQuick
import Tavix.Gates

// The constant tree of the ready state: the background runners around the onboarding gate.
Item {
    id: chainView
    objectName: "runnerChain"
    RunnerChain { }
    OnboardingGate { anchors.fill: parent }
}
