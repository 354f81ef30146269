// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

#include <functional>

class QObject;

namespace kelvo {

// What one verification run holds beyond its screens: the server address the host gave, the
// configuration and the tokens that server sent. They belong to that run and that server only.
class RunState {
public:
    // The run is over (success, failure, cancellation, the whole stack dismissed), or a new one
    // starts: the access and refresh tokens, the refresh service with its requests, the server
    // configuration and the server address are forgotten, and what lasts one run is reset
    // (resetsWithEachRun). A refresh still in flight stores nothing when it returns. Main thread.
    static void end();
    // A new run for the server at `serverPath` starts: the tokens are forgotten as at the end of a
    // run; the configuration too when the server is of another origin than the one of a run that
    // did not end (a configuration kept for the same server still gives the registration its
    // time-outs). What lasts one run is reset, as at its end.
    static void begin(const QString &serverPath);

    // One run at a time: a run is showing from the moment its first screen is shown until it
    // ends (end()) or that screen is deleted. Main thread.
    static bool isShowing();
    static void showing(QObject *firstScreen);

    // State of the layers above that lasts one run (a count of attempts, say) registers its
    // reset here once; every reset runs when a run begins and when it ends, so a run starts from
    // nothing an earlier run left. Returns true, for use in a static initialiser.
    static bool resetsWithEachRun(std::function<void()> reset);
};

} // namespace kelvo
