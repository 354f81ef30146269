// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QColor>
#include <QList>

#include <functional>

class QWidget;

namespace kelvo {

// Adds a bar of `color`, `thickness` high, along the full width of the bottom edge of `view`
// and returns a list holding it.
QList<QWidget *> addBottomBorder(QWidget *view, const QColor &color, double thickness);

// Shows `view`, fading it in over `duration` seconds, and calls `callback` (if any) at once.
void show(QWidget *view, double duration, const std::function<void()> &callback = {});
// Hides `view`, fading it out over `duration` seconds first, and calls `callback` (if any) at
// once. A show() during the fade cancels the hide.
void hide(QWidget *view, double duration, const std::function<void()> &callback = {});
// Whether the view is hidden or on its way out.
bool isHiding(const QWidget *view);

// A view's tag: an integer that finds it again with viewWithTag(). 0 is no tag.
void setTag(QWidget *view, int tag);
int tag(const QWidget *view);
// `view` itself if it carries the tag, else the first of its descendants that does.
QWidget *viewWithTag(QWidget *view, int tag);

} // namespace kelvo
