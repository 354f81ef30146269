// SPDX-License-Identifier: Apache-2.0
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Window {
    width: 390
    height: 760
    visible: true
    title: "Kelvo QML host"

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16

        Button {
            text: "Verify"
            enabled: !verification.running
            Layout.fillWidth: true
            onClicked: verification.start()
        }
        Label {
            text: verification.step
            Layout.fillWidth: true
        }
        Label {
            text: verification.outcome
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Item { Layout.fillHeight: true }
    }
}
