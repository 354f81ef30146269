// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace kelvo {

// The check the screens make before they start a request. It only reports; it never stops a
// request by itself.
class Connectivity {
public:
    static bool isConnectedToInternet();
};

} // namespace kelvo
