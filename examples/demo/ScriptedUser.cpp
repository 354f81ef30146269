// SPDX-License-Identifier: Apache-2.0
#include "ScriptedUser.h"

#include <QLabel>

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>

namespace kelvo::demo {

namespace {

// An alert's retry is pressed this many times in a run; after that the user gives up and takes
// the way back, as a person would.
constexpr int maxRetries = 3;

QAbstractButton *usable(const QWidget *in, const QString &name)
{
    if (!in)
        return nullptr;
    for (QAbstractButton *button : in->findChildren<QAbstractButton *>(name)) {
        if (button->isVisible())
            return button;
    }
    return nullptr;
}

} // namespace

ScriptedUser::ScriptedUser(ScreenWatcher *watcher, QObject *parent) : QObject(parent), m_watcher(watcher)
{
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, &ScriptedUser::act);
}

void ScriptedUser::start()
{
    m_actedOn = 0;
    m_retries = 0;
    m_hint.clear();
    m_gaveUpOn.clear();
    m_startDisabled.invalidate();
    m_timer.start();
}

void ScriptedUser::stop()
{
    m_timer.stop();
}

QAbstractButton *ScriptedUser::choose(const Screen &screen) const
{
    const QString &name = screen.name;
    if (!m_leaveOn.isEmpty() && name == m_leaveOn)
        return usable(screen.root, QStringLiteral("closeBtn"));
    if (screen.dialog)
        return usable(screen.dialog, QStringLiteral("dialogBtn"));
    if (name == QLatin1String("SignatureVC") || name == QLatin1String("RecorderGuideVC"))
        return usable(screen.root, QStringLiteral("confirmBtn"));
    if (name == QLatin1String("PhotoCapture"))
        return usable(screen.root, QStringLiteral("shutterBtn"));
    if (name == QLatin1String("RecorderVC"))
        return usable(screen.root, QStringLiteral("startBtn"));
    if (name == QLatin1String("OutOfServiceVC"))
        return usable(screen.root, QStringLiteral("returnBtn"));
    if (name == QLatin1String("AlertVC")) {
        if (QAbstractButton *ok = usable(screen.root, QStringLiteral("okBtn")))
            return ok;
        QAbstractButton *retry = usable(screen.root, QStringLiteral("retryBtn"));
        if (retry && m_retries < maxRetries)
            return retry;
        if (QAbstractButton *back = usable(screen.root, QStringLiteral("returnBtn")))
            return back;
        if (QAbstractButton *close = usable(screen.root, QStringLiteral("closeBtn")))
            return close;
        return retry;
    }
    // The registration, liveness and identify screens and the upload panel work on their own.
    return nullptr;
}

void ScriptedUser::act()
{
    // A copy: pressing may bring up the next screen before click() returns.
    const Screen screen = m_watcher->current();
    watchRecorder(screen);
    if (!m_gaveUpOn.isEmpty())
        return;
    if (screen.isEmpty() || screen.serial == m_actedOn || m_watcher->onScreenFor() < m_readingTime)
        return;
    QAbstractButton *button = choose(screen);
    if (!button)
        return;
    // The name first: the press may close the screen the button is on.
    const QString name = button->objectName();
    // A disabled or covered button is tried again on the next tick: the screen may still be
    // getting ready (a camera starting, a panel fading out).
    if (!click(button))
        return;
    m_actedOn = screen.serial;
    if (name == QLatin1String("retryBtn"))
        ++m_retries;
    emit pressed(screen.name, name);
}

void ScriptedUser::watchRecorder(const Screen &screen)
{
    const bool onRecorder = screen.name == QLatin1String("RecorderVC") && screen.root;
    if (!onRecorder) {
        m_startDisabled.invalidate();
        return;
    }
    // The hint's key is the label's property "hintKey": its text depends on the language.
    QString hint;
    for (const QLabel *label : screen.root->findChildren<QLabel *>(QStringLiteral("faceGuideLbl"))) {
        if (label->isVisible())
            hint = label->property("hintKey").toString();
    }
    if (hint != m_hint) {
        m_hint = hint;
        if (!hint.isEmpty())
            emit hintChanged(hint);
    }
    // Only a start held back by the guidance counts: while it says what is wrong with the picture.
    QAbstractButton *start = usable(screen.root, QStringLiteral("startBtn"));
    const bool waiting = start && !start->isEnabled() && !hint.isEmpty() && hint != QLatin1String("FACE_GUIDE_READY");
    if (!waiting) {
        m_startDisabled.invalidate();
        return;
    }
    if (!m_startDisabled.isValid())
        m_startDisabled.start();
    if (m_startDisabled.elapsed() < patienceMs)
        return;
    QAbstractButton *close = usable(screen.root, QStringLiteral("closeBtn"));
    const QString showing = m_hint;
    if (!close || !click(close))
        return;
    m_gaveUpOn = showing;
    emit gaveUp(m_gaveUpOn);
}

bool ScriptedUser::click(QAbstractButton *button)
{
    if (!button->isEnabled())
        return false;
    QWidget *window = button->window();
    const QPoint inWindow = button->mapTo(window, button->rect().center());
    // What a finger on that spot would touch.
    QWidget *target = window->childAt(inWindow);
    if (target != button && !button->isAncestorOf(target))
        return false;
    const QPointF local = target->mapFrom(window, inWindow);
    const QPointF global = window->mapToGlobal(inWindow);
    QMouseEvent press(QEvent::MouseButtonPress, local, QPointF(inWindow), global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, QPointF(inWindow), global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
    return true;
}

} // namespace kelvo::demo
