// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace kelvo {

// What one verification run holds beyond its screens: the server address the host gave, the
// configuration and the tokens that server sent. They belong to that run and that server only.
class RunState {
public:
    // The run is over (success, failure, cancellation, the whole stack dismissed), or a new one
    // starts: the access and refresh tokens, the refresh service with its requests, the server
    // configuration and the server address are forgotten. A refresh still in flight stores
    // nothing when it returns. Main thread.
    static void end();
};

} // namespace kelvo
