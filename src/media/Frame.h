// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QtGlobal>

namespace kelvo {

// One frame of the clip in a streaming transfer.
struct Frame {
    qint64 index = 0;        // position in the clip, from 0
    bool wasSent = false;    // its image has been handed to the connection
    bool isSelected = false; // the server evaluates it

    bool operator==(const Frame &) const = default;
};

} // namespace kelvo
