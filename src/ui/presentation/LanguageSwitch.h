// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace kelvo {

// The screens' side of LanguageManager::setLanguage() with a root screen: the look of the window
// the user is looking at is laid over the root screen's view as a snapshot, the root screen is
// made the root of that window (unless it is presented by another screen or already the root),
// and the snapshot goes away after LanguageManager::switchAnimationDuration, while the switch's
// animation may animate it. Installed once, by the first ScreenStack::attach(); a program without
// a window has no screen to switch to.
void installLanguageSwitch();

} // namespace kelvo
