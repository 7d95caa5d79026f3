import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavix.Theme
import Tavix.UiKit
import Tavix.Gates
import Tavix.Account

// The root of everything the user sees: one full screen decided by the gates from the state of
// the database, the cloud, the account and its profile. In the ready state the runner chain and
// the home shell below it stay built for as long as the state lasts.
Item {
    id: root
    objectName: "root"

    RootController { id: gates }

    readonly property string view: {
        switch (gates.screen) {
        case "databaseOpening":
        case "identityLoading":
        case "accountDeleting":
        case "profileLoading":
        case "buildLoading":
            return "splash"
        case "profileBootstrap":
            return gates.bootstrapFailed ? "profileProblem" : "splash"
        case "profileFailed":
            return "profileProblem"
        default:
            return gates.screen
        }
    }

    PartLoader {
        id: screenLoader
        objectName: "rootScreen"
        anchors.fill: parent
        sourceComponent: {
            switch (root.view) {
            case "splash": return splash
            case "databaseFailed": return dbError
            case "cloudMissing": return cloudSetup
            case "identityFailed": return identityFailed
            case "signedOut": return signIn
            case "verifyEmail": return verifyEmail
            case "createPassword": return createPassword
            case "profileProblem": return profileProblem
            case "suspended": return suspended
            case "updateRequired": return updateRequired
            case "ready": return chain
            }
            return splash
        }
    }

    Component { id: splash; Splash { } }

    Component {
        id: dbError
        DbErrorScreen {
            errorText: gates.errorText
            onRetry: gates.retryDatabase()
        }
    }

    Component { id: cloudSetup; CloudSetupScreen { } }

    Component {
        id: identityFailed
        MessageScreen {
            objectName: "identityFailed"
            iconName: "cloud_off"
            title: "تعذر الاتصال بخدمة الحسابات"
            text: gates.errorText
            action: Button {
                text: "إعادة المحاولة"
                iconName: "refresh"
                onClicked: gates.retryIdentity()
            }
        }
    }

    Component { id: signIn; AuthScreen { } }

    Component {
        id: verifyEmail
        VerifyEmailScreen { onVerified: gates.emailVerified() }
    }

    Component {
        id: createPassword
        CreatePasswordScreen { onPasswordCreated: gates.passwordCreated() }
    }

    Component {
        id: profileProblem
        ProfileProblemScreen {
            kind: gates.problemKind
            explanation: gates.problemExplanation
            errorText: gates.errorText
            rawText: gates.errorRaw
            onRetry: gates.retryProfile()
            onSignOut: gates.signOut()
        }
    }

    Component {
        id: suspended
        MessageScreen {
            objectName: "suspended"
            iconName: "block"
            title: "الحساب موقوف"
            text: "تواصل مع الدعم لإعادة تفعيل حسابك."
            action: Button { text: "تسجيل الخروج"; iconName: "logout"; onClicked: gates.signOut() }
        }
    }

    Component {
        id: updateRequired
        MessageScreen {
            objectName: "updateRequired"
            iconName: "system_update"
            title: "يلزم تحديث التطبيق"
            text: gates.updateText
            action: ColumnLayout {
                spacing: 8
                Button {
                    Layout.fillWidth: true
                    text: "تحميل النسخة الجديدة"
                    iconName: "download"
                    onClicked: gates.openDownloadPage()
                }
                Button {
                    Layout.fillWidth: true
                    kind: "outlined"
                    text: "تسجيل الخروج"
                    iconName: "logout"
                    onClicked: gates.signOut()
                }
            }
        }
    }

    Component { id: chain; RunnerChainView { } }
}
