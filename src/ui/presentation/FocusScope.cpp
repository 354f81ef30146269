// SPDX-License-Identifier: Apache-2.0
#include "ui/presentation/FocusScope.h"

#include <QAbstractButton>
#include <QVariant>
#include <QWidget>

namespace kelvo {

namespace {

// These are dynamic property names. "kelvoLastFocus" is read here but set on controls elsewhere.
const char *const overlayProperty = "kelvoOverlay";
const char *const escapeProperty = "kelvoEscape";
const char *const lastFocusProperty = "kelvoLastFocus";

// A focus chain is one ring per window; a walk that never comes back (a chain being rebuilt)
// still ends.
constexpr int maxSteps = 100000;

} // namespace

void FocusScope::markOverlay(QWidget *overlay, QAbstractButton *escapeButton)
{
    if (!overlay)
        return;
    overlay->setProperty(overlayProperty, true);
    // An escape button outside the overlay is not marked, so escapeButton() will not find it.
    if (escapeButton && overlay->isAncestorOf(escapeButton))
        escapeButton->setProperty(escapeProperty, true);
}

QWidget *FocusScope::overlay(const QWidget *view)
{
    if (!view)
        return nullptr;
    // Children are kept in stacking order, the top one last.
    const QObjectList &children = view->children();
    // Iterating in reverse checks the topmost child first. Windows, unmarked children and children
    // hidden relative to `view` are skipped.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        auto *child = qobject_cast<QWidget *>(*it);
        if (child && !child->isWindow() && child->property(overlayProperty).toBool() && child->isVisibleTo(view))
            return child;
    }
    return nullptr;
}

QAbstractButton *FocusScope::escapeButton(const QWidget *overlay)
{
    if (!overlay)
        return nullptr;
    // The search is recursive, and the first marked button in child order wins.
    for (QAbstractButton *button : overlay->findChildren<QAbstractButton *>()) {
        if (button->property(escapeProperty).toBool())
            return button;
    }
    return nullptr;
}

bool FocusScope::contains(const QWidget *view, const QWidget *widget)
{
    if (!view || !widget)
        return false;
    if (widget == view)
        return true;
    if (!view->isAncestorOf(widget))
        return false;
    const QWidget *top = overlay(view);
    if (!top)
        return true;
    // The child of the view that holds `widget`: the overlay, or one raised above it.
    const QWidget *child = widget;
    // This climbs to the ancestor that is a direct child of `view`; isAncestorOf above guarantees
    // the loop ends there.
    while (child->parentWidget() != view)
        child = child->parentWidget();
    if (child == top)
        return true;
    const QObjectList &children = view->children();
    // This compares stacking positions. With children [content, overlay, close], close (2) beats
    // overlay (1) and is in reach, while content (0) is not.
    return children.indexOf(const_cast<QWidget *>(child)) > children.indexOf(const_cast<QWidget *>(top));
}

bool FocusScope::takesTab(const QWidget *widget)
{
    // A widget with a focus proxy is skipped because the proxy takes its Tab stop.
    return widget && widget->isVisible() && widget->isEnabled()
           && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !widget->focusProxy();
}

QWidget *FocusScope::next(QWidget *view, QWidget *from, bool forward)
{
    if (!view)
        return nullptr;
    // With no `from`, the walk starts at the view itself, so Tab enters the scope from the front.
    QWidget *start = from ? from : view;
    QWidget *widget = start;
    for (int steps = 0; steps < maxSteps; ++steps) {
        widget = forward ? widget->nextInFocusChain() : widget->previousInFocusChain();
        // The walk stops on returning to the start or at a broken chain; maxSteps caps a chain
        // that never closes.
        if (!widget || widget == start)
            break;
        if (contains(view, widget) && takesTab(widget))
            return widget;
    }
    // Round the whole ring: the one control there is, if `from` is it.
    return start != view && contains(view, start) && takesTab(start) ? start : nullptr;
}

QWidget *FocusScope::first(QWidget *view)
{
    if (!view)
        return nullptr;
    QWidget *last = nullptr;
    QWidget *widget = view;
    for (int steps = 0; steps < maxSteps; ++steps) {
        widget = widget->nextInFocusChain();
        if (!widget || widget == view)
            break;
        if (!contains(view, widget) || !takesTab(widget))
            continue;
        // Controls marked "kelvoLastFocus" are passed over, but the first one is remembered and
        // returned only if no other control qualifies.
        if (!widget->property(lastFocusProperty).toBool())
            return widget;
        if (!last)
            last = widget;
    }
    return last;
}

} // namespace kelvo
