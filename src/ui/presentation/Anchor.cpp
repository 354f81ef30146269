// SPDX-License-Identifier: Apache-2.0
#include "ui/presentation/Anchor.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace kelvo {

namespace {

// Follows the parent's resizes (and the child's size hint and direction changes) and places
// the child again.
class AnchorFilter : public QObject {
public:
    // Expects `child` to have a parent widget already; anchor() sets it first. The filter is a
    // QObject child of `child`, so it is deleted along with the child.
    AnchorFilter(QWidget *child, AnchorPlacement placement, int inset)
        : QObject(child), m_child(child), m_placement(placement), m_inset(inset)
    {
        // anchor() finds an earlier filter by this name and deletes it, so each child keeps only
        // one placement.
        setObjectName(QStringLiteral("kelvoPin"));
        // The parent is watched for resizes, and the child for size-hint, direction and font
        // changes. The first placement happens at once, not on the next resize.
        child->parentWidget()->installEventFilter(this);
        child->installEventFilter(this);
        place();
    }

    void place()
    {
        // m_child is a QPointer, so this is nullptr once the child is gone; a child with no parent
        // is left where it is.
        QWidget *parent = m_child ? m_child->parentWidget() : nullptr;
        if (!parent)
            return;
        // The inset shrinks every side. For example, a 400×300 parent with inset 8 gives a 384×284
        // area at (8,8).
        const QRect area = parent->rect().adjusted(m_inset, m_inset, -m_inset, -m_inset);
        switch (m_placement) {
        case AnchorPlacement::Edges:
            m_child->setGeometry(area);
            break;
        case AnchorPlacement::Bottom: {
            // Bottom ignores the inset. It uses the maximum height when one is set (a fixed
            // height), otherwise the current height. With a parent 600 tall and a maximum height
            // of 56, the child sits at y = 544.
            const int height =
                m_child->maximumHeight() < QWIDGETSIZE_MAX ? m_child->maximumHeight() : m_child->height();
            m_child->setGeometry(0, parent->height() - height, parent->width(), height);
            break;
        }
        case AnchorPlacement::TopLeading: {
            const QSize size = m_child->sizeHint().boundedTo(area.size());
            const bool rtl = m_child->layoutDirection() == Qt::RightToLeft;
            // QRect::right() is left + width − 1, hence the +1. With area left 8 and width 384,
            // right is 391; a child 100 wide gets x = 292.
            const int x = rtl ? area.right() + 1 - size.width() : area.left();
            m_child->setGeometry(x, area.top(), size.width(), size.height());
            break;
        }
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_child)
            return false;
        const bool fromParent = watched == m_child->parentWidget();
        switch (event->type()) {
        case QEvent::Resize:
            if (fromParent)
                place();
            break;
        case QEvent::LayoutRequest:
        case QEvent::LayoutDirectionChange:
        case QEvent::FontChange:
            if (watched == m_child.data())
                place();
            break;
        default:
            break;
        }
        // Events are only watched, never consumed, so parent and child still handle them as usual.
        return false;
    }

private:
    QPointer<QWidget> m_child;
    AnchorPlacement m_placement;
    int m_inset;
};

} // namespace

void anchor(QWidget *child, QWidget *parent, AnchorPlacement placement, int inset)
{
    if (!child || !parent)
        return;
    if (child->parentWidget() != parent)
        child->setParent(parent);
    // Only a direct child named "kelvoPin" is removed, which replaces the earlier placement.
    // Deleting nullptr does nothing when there is none.
    delete child->findChild<AnchorFilter *>(QStringLiteral("kelvoPin"), Qt::FindDirectChildrenOnly);
    new AnchorFilter(child, placement, inset);
}

} // namespace kelvo
