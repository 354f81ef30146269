// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/MediaTime.h"

#include <QtGlobal>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

// The sampling rule of a frame stream (FullStream, CompactStream): how many frames a clip has,
// which of them the server evaluates, and where each one is taken. Pure arithmetic on the clip's
// numbers and the server's Config values (initialSkip, coefficientSkip, minimumSkip), so that
// the streams and their tests read it in one place.
//
// A rule that is undefined or selects nothing (a coefficient of 0, a step that is not positive
// or under the minimum, a first frame outside the clip, no frames) is not "enough standard": the
// stream rejects such a clip as one of low quality.
namespace kelvo::sampling {

// About 155 hours at 30 frames per second: no recording has more frames, and a count above it
// (a damaged file's duration) would not fit in memory as a queue.
inline constexpr qint64 maximumFrameCount = qint64(1) << 24;

// The clip's frame count: its duration in seconds times its nominal frame rate rounded down,
// truncated toward zero. -1 when that is not a number or too large to count.
inline qint64 frameCount(double durationSeconds, double nominalFrameRate)
{
    const double count = durationSeconds * std::floor(nominalFrameRate);
    if (!std::isfinite(count) || std::fabs(count) >= 9.0e18)
        return -1;
    return qint64(count);
}

// The step between selected frames: (total − initialSkip) ÷ coefficientSkip, rounded toward
// zero. 0, which no rule accepts, where it is undefined: a coefficient of 0, or numbers so far
// apart that the arithmetic would overflow.
inline qint64 confidentFactor(qint64 total, qint64 initialSkip, qint64 coefficientSkip)
{
    qint64 span = 0;
    if (coefficientSkip == 0 || __builtin_sub_overflow(total, initialSkip, &span)
        || (span == std::numeric_limits<qint64>::min() && coefficientSkip == -1))
        return 0;
    return span / coefficientSkip;
}

// Whether the rule selects frames of a clip of `total` frames that the server can evaluate: a
// minimum step is configured, the clip has frames (no more than maximumFrameCount), the step is
// defined, positive and at least the minimum, and the first selected frame lies in the clip.
inline bool hasEnoughStandard(qint64 total, qint64 initialSkip, qint64 coefficientSkip,
                              std::optional<qint64> minimumSkip)
{
    if (!minimumSkip || total <= 0 || total > maximumFrameCount || coefficientSkip == 0)
        return false;
    const qint64 step = confidentFactor(total, initialSkip, coefficientSkip);
    if (step <= 0 || step < *minimumSkip)
        return false;
    // Before the clip (a negative initial skip) or past its end (a negative coefficient turns a
    // large initial skip into a positive step) the rule selects no frame.
    return initialSkip >= 0 && initialSkip < total;
}

// The selected frames, ascending: initialSkip, initialSkip + step, … below `total`, leaving out
// negative ones. None for a step that is not positive.
inline std::vector<qint64> selectedFrames(qint64 total, qint64 initialSkip, qint64 step)
{
    std::vector<qint64> frames;
    if (step <= 0)
        return frames;
    for (qint64 index = initialSkip; index < total;) {
        if (index >= 0)
            frames.push_back(index);
        if (__builtin_add_overflow(index, step, &index))
            break;
    }
    return frames;
}

// Where frame `index` of a clip of `total` frames is taken: index × ⌊ticks ÷ total⌋ on the
// duration's timescale, where ticks is the duration in that timescale, truncated. The start for a
// clip without frames or without a valid duration.
inline MediaTime frameTime(qint64 index, qint64 total, MediaTime duration)
{
    const double ticks = double(duration.timescale) * duration.seconds();
    if (total <= 0 || !std::isfinite(ticks) || std::fabs(ticks) >= 9.0e18)
        return MediaTime{0, duration.timescale};
    return MediaTime{index * (qint64(ticks) / total), duration.timescale};
}

} // namespace kelvo::sampling
