// SPDX-License-Identifier: Apache-2.0
// The test's hands inside an example host; only the package test compiles them in. Once the
// host's event loop runs, they press its "Verify" button (a Widgets button or a QML one), then
// the demo's scripted user goes through the SDK's screens. Two seconds after the SDK's screens
// have gone the host is closed; the host itself says how the run ended.
#include "ScreenWatcher.h"
#include "ScriptedUser.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTextStream>
#include <QTimer>
#include <QWindow>

namespace {

constexpr int pollMs = 200;
constexpr int goneForPolls = 10;
constexpr int giveUpMs = 180000;

bool pressVerify()
{
    const QString text = QStringLiteral("Verify");
    for (QWidget *widget : QApplication::allWidgets()) {
        auto *button = qobject_cast<QAbstractButton *>(widget);
        if (button && button->isVisible() && button->isEnabled() && button->text() == text) {
            button->click();
            return true;
        }
    }
    // A QML button: an object of the window's with that text and a clicked() signal.
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (!window->isExposed())
            continue;
        for (QObject *object : window->findChildren<QObject *>()) {
            if (object->property("text").toString() == text && object->property("enabled").toBool()
                && object->metaObject()->indexOfSignal("clicked()") >= 0)
                return QMetaObject::invokeMethod(object, "clicked");
        }
    }
    return false;
}

void startHands()
{
    QTimer::singleShot(0, qApp, [] {
        auto *watcher = new kelvo::demo::ScreenWatcher(qApp);
        auto *user = new kelvo::demo::ScriptedUser(watcher, qApp);
        auto *poll = new QTimer(qApp);
        auto pressed = std::make_shared<bool>(false);
        auto seen = std::make_shared<bool>(false);
        auto gone = std::make_shared<int>(0);
        QObject::connect(poll, &QTimer::timeout, qApp, [=] {
            if (!*pressed) {
                *pressed = pressVerify();
                if (*pressed) {
                    watcher->start();
                    user->start();
                }
                return;
            }
            const bool showing = !kelvo::demo::ScreenWatcher::find().isEmpty();
            *seen = *seen || showing;
            *gone = showing ? 0 : *gone + 1;
            if (*seen && *gone >= goneForPolls)
                QCoreApplication::exit(0);
        });
        poll->start(pollMs);
        QTimer::singleShot(giveUpMs, qApp, [] {
            QTextStream(stderr) << "hands: the verification did not end in time" << Qt::endl;
            QCoreApplication::exit(4);
        });
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startHands)
