// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>

class QObject;

namespace kelvo {

// The GUI thread's event loop seen as a serial queue. Safe to call from any thread; the
// function always runs later, on the GUI thread, never inside the caller.
//
// With a context object (one that lives on the GUI thread), the work belongs to it: work whose
// context has been destroyed by the time it is due is dropped, by Qt, and a null context drops
// the work at once. The caller must hold the context alive while it posts (post from the
// context's own thread, or from a thread that keeps it). Without a context the work belongs to
// the application and runs as long as the event loop does.
//
// Delays use a precise timer: the work never runs before its delay has passed.
class MainQueue {
public:
    static void post(const QObject *context, std::function<void()> work);
    static void post(std::function<void()> work);
    static void postAfter(const QObject *context, int milliseconds, std::function<void()> work);
    static void postAfter(int milliseconds, std::function<void()> work);
    static bool isMainThread();
};

} // namespace kelvo
