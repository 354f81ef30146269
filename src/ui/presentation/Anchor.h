// SPDX-License-Identifier: Apache-2.0
#pragma once

class QWidget;

namespace kelvo {

// Where a child view sits in its parent; kept there whenever the parent changes size.
enum class AnchorPlacement {
    Edges,      // fills the parent, minus the inset on every side
    Bottom,     // full width at the bottom edge, as tall as the child's fixed height
    TopLeading, // its preferred size, in the top leading corner (top right when right to left)
};

// Makes `child` a child of `parent` (if it is not yet) and keeps it at `placement`.
// Anchoring a child again replaces its earlier placement.
void anchor(QWidget *child, QWidget *parent, AnchorPlacement placement, int inset = 0);

} // namespace kelvo
