// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ui/controls/Button.h"
#include "ui/forms/InterfaceFile.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <utility>

namespace kelvo {

// The recorder's start button. A press calls onStart and starts a countdown of countSeconds:
// every second the disabled-state title shows the time left ("mm : ss" in Persian digits), and
// when the time is up the countdown stops and onFinished runs, on time to the millisecond (the
// recording it ends lasts exactly countSeconds). A press while counting starts again from the
// full time.
class RecorderButton : public Button, public FormAwakable {
    Q_OBJECT
public:
    explicit RecorderButton(QWidget *parent = nullptr);

    std::function<void()> onStart;
    std::function<void()> onFinished;
    double countSeconds = 5.0;

    void awakeFromForm() override { config(); }
    virtual void config();

    void start();
    // Ends a running countdown without onFinished: the recording it timed was called off.
    void cancel();
    bool isCounting() const { return !m_timer.isNull(); }
    // The red marker inside the button (created on first use, hidden until shown).
    QWidget *circle();

    // (minutes, seconds) of a number of seconds; whole hours are dropped.
    static std::pair<int, int> secondsToHoursMinutesSeconds(int seconds);
    // The countdown text of a remaining time, in Persian digits.
    static QString countdownTitle(double remainingSeconds);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void resetTimer(const QElapsedTimer &began);
    void armTimer(double elapsed);
    void invalidateTimer();
    // Ends the count: the timer goes and the title no longer shows a time.
    void endCount();
    void onTime();
    void placeCircle();
    void announceTimeLeft(const QString &key, double remainingSeconds);

    // The last seconds of the count that are announced one by one.
    static constexpr double announcedSeconds = 3;

    QPointer<QTimer> m_timer;
    QElapsedTimer m_date;
    QPointer<QWidget> m_circle;
};

} // namespace kelvo
