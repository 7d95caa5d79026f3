import QtQuick
import QtQuick.Controls
import Tavix.Onboarding

// The introduction pages opened again from the settings: finishing closes them and stores
// nothing.
OnboardingScreen {
    objectName: "onboardingRoute"
    onFinished: {
        if (StackView.view && StackView.view.depth > 1) StackView.view.pop()
    }
}
