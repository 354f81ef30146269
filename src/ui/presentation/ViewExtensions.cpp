// SPDX-License-Identifier: Apache-2.0
#include "ui/presentation/ViewExtensions.h"

#include "ui/presentation/Anchor.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

#include <cmath>

namespace kelvo {

namespace {

// Read back by tag(), which gives 0 for a view that never had a tag set.
const char *const tagProperty = "kelvoTag";
// True only while a fade-out is running; isHiding() reads it.
const char *const hidingProperty = "kelvoHiding";
// The effect and the animation share this name so that stopFade() can find both.
const QString fadeName = QStringLiteral("kelvoFade");

// Only our own fade effect goes; any other effect of the view stays.
void removeFadeEffect(QWidget *view)
{
    if (view->graphicsEffect() && view->graphicsEffect()->objectName() == fadeName)
        view->setGraphicsEffect(nullptr);
}

// Deletes a running fade, found as a direct child by name, and clears the hiding mark, so a
// fade-out cut short leaves the view visible.
void stopFade(QWidget *view)
{
    if (auto *running = view->findChild<QPropertyAnimation *>(fadeName, Qt::FindDirectChildrenOnly)) {
        running->stop();
        delete running;
    }
    view->setProperty(hidingProperty, false);
    removeFadeEffect(view);
}

// Installs a new opacity effect, replacing any effect the view had. The duration is in seconds,
// rounded to milliseconds: 0.3 gives 300.
void fade(QWidget *view, double duration, qreal from, qreal to, const std::function<void()> &finished)
{
    auto *effect = new QGraphicsOpacityEffect(view);
    effect->setObjectName(fadeName);
    effect->setOpacity(from);
    view->setGraphicsEffect(effect);
    auto *animation = new QPropertyAnimation(effect, "opacity", view);
    animation->setObjectName(fadeName);
    animation->setDuration(int(std::lround(duration * 1000)));
    animation->setStartValue(from);
    animation->setEndValue(to);
    QPointer<QWidget> guard(view);
    QObject::connect(animation, &QPropertyAnimation::finished, view, [guard, animation, finished] {
        // Renamed so that stopFade() no longer finds this animation while its deletion is pending.
        animation->setObjectName(QString());
        animation->deleteLater();
        if (!guard)
            return;
        // The effect is removed once the fade ends so that the view draws without it.
        removeFadeEffect(guard);
        if (finished)
            finished();
    });
    animation->start();
}

} // namespace

QList<QWidget *> addBottomBorder(QWidget *view, const QColor &color, double thickness)
{
    auto *bottom = new QWidget(view);
    bottom->setObjectName(QStringLiteral("bottom"));
    bottom->setAttribute(Qt::WA_TransparentForMouseEvents);
    bottom->setAutoFillBackground(true);
    bottom->setBackgroundRole(QPalette::Window); // not the parent's (a text field's is Base)
    QPalette palette = bottom->palette();
    palette.setColor(QPalette::Window, color);
    bottom->setPalette(palette);
    // Always at least one pixel: 0.4 rounds to 0 and becomes 1, and 2.6 becomes 3.
    bottom->setFixedHeight(std::max(1, int(std::lround(thickness))));
    anchor(bottom, view, AnchorPlacement::Bottom);
    bottom->show();
    return {bottom};
}

void show(QWidget *view, double duration, const std::function<void()> &callback)
{
    if (view) {
        // Read before stopFade(), which clears the hiding mark.
        const bool wasHiding = isHiding(view);
        stopFade(view);
        const bool appearing = view->isHidden() || wasHiding;
        view->setVisible(true);
        // Fades in only a view that was hidden or fading out; the callback still runs at once, not
        // after the fade.
        if (appearing && duration > 0)
            fade(view, duration, 0.0, 1.0, {});
    }
    if (callback)
        callback();
}

void hide(QWidget *view, double duration, const std::function<void()> &callback)
{
    if (view) {
        stopFade(view);
        // Fades only a visible view with a positive duration; it stays visible until the fade
        // ends, and the callback still runs at once.
        if (duration > 0 && !view->isHidden()) {
            view->setProperty(hidingProperty, true);
            QPointer<QWidget> guard(view);
            fade(view, duration, 1.0, 0.0, [guard] {
                if (!guard)
                    return;
                guard->setProperty(hidingProperty, false);
                guard->setVisible(false);
            });
        } else {
            view->setVisible(false);
        }
    }
    if (callback)
        callback();
}

bool isHiding(const QWidget *view)
{
    return view && view->property(hidingProperty).toBool();
}

void setTag(QWidget *view, int tag)
{
    if (view)
        view->setProperty(tagProperty, tag);
}

int tag(const QWidget *view)
{
    return view ? view->property(tagProperty).toInt() : 0;
}

// Depth-first, the view itself first and then its children in order; asking for 0 matches any view
// that has no tag.
QWidget *viewWithTag(QWidget *view, int wanted)
{
    if (!view)
        return nullptr;
    if (tag(view) == wanted)
        return view;
    for (QObject *child : view->children()) {
        if (auto *widget = qobject_cast<QWidget *>(child)) {
            if (QWidget *found = viewWithTag(widget, wanted))
                return found;
        }
    }
    return nullptr;
}

} // namespace kelvo
