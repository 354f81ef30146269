// SPDX-License-Identifier: Apache-2.0
#include "ui/controls/RecorderButton.h"

#include "core/MainQueue.h"
#include "i18n/NumberConversion.h"
#include "i18n/LanguageManager.h"
#include "i18n/Localized.h"
#include "ui/presentation/Accessibility.h"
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
    // While it counts the button shows only the time left: a screen reader keeps calling it by
    // what it does (the time is announced).
    Accessibility::nameByKey(this, QStringLiteral("ACCESSIBLE_START_RECORDING"));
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
    MainQueue::post(this, [this] {
        // onStart may close the screen, and this button with it.
        const QPointer<RecorderButton> self(this);
        // The count runs from the moment onStart begins: the time it takes to start the
        // recording is part of the recording.
        QElapsedTimer began;
        began.start();
        if (self->onStart)
            self->onStart();
        if (self) {
            self->resetTimer(began);
            self->announceTimeLeft(QStringLiteral("ACCESSIBLE_RECORDING_STARTED"), self->countSeconds);
        }
    });
}

// Tells a screen reader the time left: at the start and in the last seconds, not every tick.
void RecorderButton::announceTimeLeft(const QString &key, double remainingSeconds)
{
    const int seconds = int(std::ceil(remainingSeconds - 0.001));
    Accessibility::announce(parentWidget(),
                            localized(key).arg(LanguageManager::shared().appLocale().toString(seconds)));
}

void RecorderButton::cancel()
{
    endCount();
}

void RecorderButton::endCount()
{
    invalidateTimer();
    // No time is left to show: a disabled button (while the clip travels, or while the start
    // waits) reads as it would before any count, never "00 : 00".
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
        endCount();
        if (onFinished)
            onFinished();
        return;
    }
    setTitle(countdownTitle(remaining), ControlState::disabled);
    if (remaining <= announcedSeconds + 0.001)
        announceTimeLeft(QStringLiteral("ACCESSIBLE_SECONDS_LEFT"), remaining);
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
