// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <kelvo/Step.h>

#include <optional>

namespace kelvo {

class ViewController;
class ScreenStack;

namespace flow {

// The step a screen of the flow stands for; none for alerts and dialogs over it.
std::optional<Step> stepOf(ViewController *screen);

// Starts recording the events of the run whose screens show in `window`, for the listener's
// delegate: the run's start, then each step its screens take it to.
void recordRunEvents(ScreenStack *window);

} // namespace flow
} // namespace kelvo
