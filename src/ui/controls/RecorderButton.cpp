// SPDX-License-Identifier: Apache-2.0
#include "ui/controls/RecorderButton.h"

#include "core/MainQueue.h"
#include "i18n/NumberConversion.h"
#include "ui/controls/LayoutConstant.h"
#include "ui/theme/Color.h"
#include "ui/theme/ThemeManager.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {

constexpr double defaultTitleSize = 12;

// A filled circle of one colour.
class CircleView : public QWidget {
public:
    explicit CircleView(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colorFrom(LayoutConstant::recorderCircleColor));
        painter.drawEllipse(rect());
    }
};

} // namespace

RecorderButton::RecorderButton(QWidget *parent) : Button(parent)
{
    config();
    connect(this, &QAbstractButton::clicked, this, &RecorderButton::start);
}

void RecorderButton::config()
{
    const auto family = ThemeManager::sharedInstance().currenFont();
    setFont(withSize(family->normal(), fontSize(this, defaultTitleSize)));
    setTitleColor(ThemeManager::sharedInstance().current()->subtitleTextColor());
    setTitleColor(ThemeManager::sharedInstance().current()->subtitleTextColor(), ControlState::disabled);
    setCornerRadius(std::ceil(height() / 2.0));
    setBorder(colorFrom(LayoutConstant::borderColor), LayoutConstant::borderTickness + 2);
    setBackgroundColor(Qt::transparent);
    circle()->show();
}

QWidget *RecorderButton::circle()
{
    if (!m_circle) {
        m_circle = new CircleView(this);
        m_circle->setFixedSize(int(LayoutConstant::recorderCircleSize), int(LayoutConstant::recorderCircleSize));
        m_circle->hide();
        placeCircle();
    }
    return m_circle;
}

void RecorderButton::placeCircle()
{
    if (!m_circle)
        return;
    const int inset = int(LayoutConstant::defaultMargin + LayoutConstant::borderTickness + 2);
    const int side = m_circle->width();
    const int x = layoutDirection() == Qt::RightToLeft ? width() - inset - side : inset;
    m_circle->move(x, (height() - side) / 2);
}

void RecorderButton::resizeEvent(QResizeEvent *event)
{
    Button::resizeEvent(event);
    setCornerRadius(std::ceil(height() / 2.0));
    placeCircle();
}

void RecorderButton::start()
{
    QPointer<RecorderButton> self(this);
    MainQueue::post([self] {
        if (!self)
            return;
        // The count runs from the moment onStart begins: the time it takes to start the
        // recording is part of the recording.
        QElapsedTimer began;
        began.start();
        if (self->onStart)
            self->onStart();
        if (self)
            self->resetTimer(began);
    });
}

void RecorderButton::cancel()
{
    invalidateTimer();
    // No time is left to show: a disabled button reads as it would before any count.
    setTitle(title(ControlState::normal), ControlState::disabled);
}

// Stops the running timer for good (it may be the one calling us, so it goes later).
void RecorderButton::invalidateTimer()
{
    if (QTimer *timer = m_timer.data()) {
        timer->stop();
        timer->deleteLater();
    }
    m_timer = nullptr;
}

void RecorderButton::resetTimer(const QElapsedTimer &began)
{
    invalidateTimer();
    m_timer = new QTimer(this);
    // A coarse timer may fire up to 5 % early: the tick meant to end the count would still see
    // time left and the recording would run a second too long. Each tick is therefore armed on
    // its own, precisely, for the next whole second or the end of the count, whichever is first.
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &RecorderButton::onTime);
    m_date = began;
    armTimer(m_date.nsecsElapsed() / 1e9);
}

void RecorderButton::armTimer(double elapsed)
{
    const double nextTick = std::min(std::floor(elapsed) + 1, countSeconds);
    m_timer->start(std::max(0, int(std::ceil((nextTick - elapsed) * 1000))));
}

void RecorderButton::onTime()
{
    const double elapsed = m_date.nsecsElapsed() / 1e9;
    const double remaining = countSeconds - elapsed;
    // Within a millisecond of the end is the end: the timer's own resolution.
    if (remaining < 0.001) {
        invalidateTimer();
        if (onFinished)
            onFinished();
        return;
    }
    setTitle(countdownTitle(remaining), ControlState::disabled);
    armTimer(elapsed);
}

std::pair<int, int> RecorderButton::secondsToHoursMinutesSeconds(int seconds)
{
    return {(seconds % 3600) / 60, (seconds % 3600) % 60};
}

QString RecorderButton::countdownTitle(double remainingSeconds)
{
    const auto [minutes, seconds] = secondsToHoursMinutesSeconds(int(std::trunc(remainingSeconds)));
    return toPersianNumber(QString::asprintf("%02d : %02d", minutes, seconds));
}

} // namespace kelvo
