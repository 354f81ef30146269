// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ScreenWatcher.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class QAbstractButton;

namespace kelvo::demo {

// A person in a hurry: on each screen it presses what a person would press (continue, the
// shutter, start, the buttons of alerts and dialogs), once per appearance of the screen, after
// the screen has been on view for a moment. It finds buttons by their object names only and
// clicks them where they are drawn, so a button that is hidden, disabled or covered by another
// widget cannot be pressed, as for a person.
class ScriptedUser : public QObject {
    Q_OBJECT
public:
    explicit ScriptedUser(ScreenWatcher *watcher, QObject *parent = nullptr);

    // How long a screen is looked at before its button is pressed.
    void setReadingTime(int milliseconds) { m_readingTime = milliseconds; }

    void start();
    void stop();

    // A person who leaves: on the screen named `screen` ("RecorderVC", ...) the close button is
    // pressed instead of what the screen asks for. Empty: nobody leaves.
    void setLeaveOn(const QString &screen) { m_leaveOn = screen; }

    // How long the recorder's start may stay disabled before the user gives up and closes.
    static constexpr int patienceMs = 20000;

    // The hint the recorder shows now (its key; empty when none), and the one it showed when the
    // user gave up (empty unless it did).
    QString hint() const { return m_hint; }
    QString gaveUpOn() const { return m_gaveUpOn; }

signals:
    void pressed(const QString &screen, const QString &button);
    // The recorder's hint changed (its key, "FACE_GUIDE_READY", ...).
    void hintChanged(const QString &key);
    // The start stayed disabled for patienceMs: the user closed the flow.
    void gaveUp(const QString &hint);

private:
    void act();
    // The button to press on `screen`, or nullptr when this screen only asks for waiting.
    QAbstractButton *choose(const Screen &screen) const;
    bool click(QAbstractButton *button);
    // Follows the recorder's hint, and gives up on a start that never comes.
    void watchRecorder(const Screen &screen);

    ScreenWatcher *m_watcher;
    QTimer m_timer;
    int m_readingTime = ScreenWatcher::screenshotDelay + 350;
    int m_actedOn = 0; // the serial of the last screen pressed on
    int m_retries = 0; // alert retries pressed in this run
    QString m_leaveOn;
    QString m_hint;
    QString m_gaveUpOn;
    QElapsedTimer m_startDisabled; // since when the recorder's start has been off
};

} // namespace kelvo::demo
