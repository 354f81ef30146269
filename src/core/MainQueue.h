// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>

namespace kelvo {

// The GUI thread's event loop seen as a serial queue. Safe to call from any thread; the
// function always runs later, on the GUI thread, never inside the caller.
class MainQueue {
public:
    static void post(std::function<void()> work);
    static void postAfter(int milliseconds, std::function<void()> work);
    static bool isMainThread();
};

} // namespace kelvo
