// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QtGlobal>

#include <cmath>

namespace kelvo {

// A point or a span on a media timeline as a rational: value ÷ timescale seconds. A timescale of 0
// (or below) marks a time that is not valid, such as the duration of a file that does not say.
struct MediaTime {
    qint64 value = 0;
    qint32 timescale = 0;

    bool isValid() const { return timescale > 0; }
    // Not a number when the time is not valid, so that arithmetic on it cannot pass for a time.
    double seconds() const { return isValid() ? double(value) / double(timescale) : std::nan(""); }
    friend bool operator==(const MediaTime &, const MediaTime &) = default;
};

} // namespace kelvo
