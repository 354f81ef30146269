// SPDX-License-Identifier: Apache-2.0
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kelvo

Window {
    id: window
    width: 390
    height: 760
    visible: true
    title: "Kelvo QML host"

    Verification {
        id: verification
        serverUrl: Qt.application.arguments[1] ?? "https://verify.example.com"
        nationalCode: "0013542419"
        serialCode: "9K12345678"

        onSucceeded: outcome.report("Verification succeeded")
        onFailed: error => outcome.report("Verification failed (" + error.codeName + "): " + error.message)
        onCancelled: outcome.report("Verification cancelled")
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16

        Button {
            text: "Verify"
            enabled: !verification.running
            Layout.fillWidth: true
            onClicked: {
                outcome.text = ""
                verification.start()
            }
        }
        Label {
            text: verification.running ? verification.stepName : ""
            Layout.fillWidth: true
        }
        Label {
            id: outcome
            // A failure's message may be the server's words: shown as they are.
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            Layout.fillWidth: true

            function report(how) {
                text = how
                console.log(how)
            }
        }
        Item { Layout.fillHeight: true }
    }
}
