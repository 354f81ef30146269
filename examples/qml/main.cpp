// SPDX-License-Identifier: Apache-2.0
// A Qt Quick host: a QML window with a button that runs one verification through the QML type
// Verification of the module Kelvo; the SDK's screens come in a window of their own over it.
//   kelvo-qml [server address]
#include <QApplication>
#include <QQmlApplicationEngine>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv); // the SDK's screens are widgets: a QApplication, not a QGuiApplication
    qSetMessagePattern(QStringLiteral("%{message}")); // the window's console lines, as they are
    QQmlApplicationEngine engine(QUrl(QStringLiteral("qrc:/Main.qml")));
    return engine.rootObjects().isEmpty() ? 1 : app.exec();
}
