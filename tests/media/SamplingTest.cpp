// SPDX-License-Identifier: Apache-2.0
// The sampling rule on its own: which settings a clip of a given length accepts, which frames
// they select, and where each frame is taken. The streams' own tests (StreamTest) send what it
// selects to the development server.
#include "media/Sampling.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

namespace kelvo {
namespace {

// The extremes of qint64, used as initial skips that make the step's subtraction or division
// overflow.
constexpr qint64 int64Max = std::numeric_limits<qint64>::max();
constexpr qint64 int64Min = std::numeric_limits<qint64>::min();

// Builds the expected selection as the half-open run from, from+step, … below to; for example,
// range(10, 150, 14) gives 10, 24, …, 136, ten values. The step must be positive, or the loop
// never ends.
std::vector<qint64> range(qint64 from, qint64 to, qint64 step)
{
    std::vector<qint64> values;
    for (qint64 v = from; v < to; v += step)
        values.push_back(v);
    return values;
}

// Each case first asks hasEnoughStandard whether the settings are accepted. Only when they are
// does it compute the step with confidentFactor and compare the frames selectedFrames picks.
TEST(Sampling, AcceptsOnlyARuleThatSelectsFramesOfTheClip)
{
    struct Case {
        const char *name;
        qint64 total, initialSkip, coefficientSkip;
        std::optional<qint64> minimumSkip;
        bool accepted;
        // Left empty and never compared for a rejected case.
        std::vector<qint64> selected; // what the rule selects when accepted
    };
    const Case cases[] = {
        {"step 14, equal to the minimum", 150, 10, 10, 14, true, range(10, 150, 14)},
        {"step 14 under 15", 150, 10, 10, 15, false, {}},
        {"a coefficient as large as the count: every frame", 5, 0, 5, 1, true, {0, 1, 2, 3, 4}},
        {"coefficient 1: the first frame alone", 5, 0, 1, 1, true, {0}},
        {"the last frame alone", 150, 149, 1, 1, true, {149}},
        {"no minimum configured", 150, 10, 10, std::nullopt, false, {}},
        {"no frames", 0, 0, 1, 0, false, {}},
        {"a negative count", -1, 0, 1, 0, false, {}},
        {"more frames than any recording", sampling::maximumFrameCount + 1, 0, 1, 1, false, {}},
        {"coefficient 0", 150, 10, 0, 0, false, {}},
        {"step 0", 150, 150, 10, 0, false, {}},
        {"negative step", 150, 200, 10, -10, false, {}},
        {"negative coefficient past the end", 150, 200, -10, 1, false, {}},
        {"negative initial skip", 150, -20, 10, 1, false, {}},
        {"initial skip far before the clip, overflowing the step", 150, int64Min, 1, 1, false, {}},
        {"initial skip far past the clip", 150, int64Max, -1, 1, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sampling::hasEnoughStandard(c.total, c.initialSkip, c.coefficientSkip, c.minimumSkip), c.accepted);
        if (c.accepted) {
            // For the first case the step is (150 - 10) / 10 = 14, which meets a minimum of 14 but
            // not one of 15.
            const qint64 step = sampling::confidentFactor(c.total, c.initialSkip, c.coefficientSkip);
            EXPECT_EQ(sampling::selectedFrames(c.total, c.initialSkip, step), c.selected);
        }
    }
}

// The step is (total - initialSkip) / coefficientSkip, with 0 standing for "undefined": a zero
// coefficient gives 0 instead of dividing by zero, and 150 - int64Min overflows. In the last case
// -1 - int64Max is int64Min, and dividing that by -1 overflows.
TEST(Sampling, TheStepIsUndefinedRatherThanOverflowing)
{
    EXPECT_EQ(sampling::confidentFactor(150, 10, 10), 14);
    EXPECT_EQ(sampling::confidentFactor(150, 200, -10), 5) << "rounded toward zero";
    EXPECT_EQ(sampling::confidentFactor(150, 10, 0), 0);
    EXPECT_EQ(sampling::confidentFactor(150, int64Min, 1), 0);
    EXPECT_EQ(sampling::confidentFactor(-1, int64Max, -1), 0) << "the one quotient that does not fit";
}

// Candidates run start, start + step, …, and only those in [0, total) are kept. From -5 by 4 that
// is -5, -1, 3, 7, leaving 3 and 7. From 9 by int64Max the next candidate would overflow, so only
// 9 is selected.
TEST(Sampling, SelectedFramesLieInTheClipAndStopBeforeOverflowing)
{
    EXPECT_EQ(sampling::selectedFrames(10, -5, 4), (std::vector<qint64>{3, 7}));
    EXPECT_TRUE(sampling::selectedFrames(10, 0, 0).empty());
    EXPECT_TRUE(sampling::selectedFrames(10, 0, -1).empty());
    EXPECT_TRUE(sampling::selectedFrames(10, 10, 1).empty());
    EXPECT_EQ(sampling::selectedFrames(10, 9, int64Max), std::vector<qint64>{9});
}

// frameCount gives -1 for a duration or rate that is not finite or gives a count too large; 4.9 ×
// ⌊29.97⌋ = 4.9 × 29 = 142.1 truncates to 142.
TEST(Sampling, FrameCountAndFrameTimes)
{
    EXPECT_EQ(sampling::frameCount(5.0, 30.0), 150);
    EXPECT_EQ(sampling::frameCount(4.9, 29.97), 142) << "the rate is rounded down, the count truncated";
    EXPECT_EQ(sampling::frameCount(0.0, 30.0), 0);
    EXPECT_EQ(sampling::frameCount(std::nan(""), 30.0), -1);
    EXPECT_EQ(sampling::frameCount(1e300, 30.0), -1);
    EXPECT_EQ(sampling::frameCount(5.0, std::numeric_limits<double>::infinity()), -1);

    // 5 s on a timescale of 600: 3000 ticks, 20 per frame of 150.
    const MediaTime fiveSeconds{3000, 600};
    // Each frame's time is its index times the duration's ticks per frame, on the same timescale.
    // Here that is 3000 / 150 = 20 ticks, so frame 149 is at 2980.
    EXPECT_EQ(sampling::frameTime(0, 150, fiveSeconds), (MediaTime{0, 600}));
    EXPECT_EQ(sampling::frameTime(149, 150, fiveSeconds), (MediaTime{2980, 600}));
    // 4.9 s at 29.97 fps on 30000: 147000 ticks over 142 frames, 1035 each (rounded down).
    EXPECT_EQ(sampling::frameTime(2, 142, MediaTime{147000, 30000}), (MediaTime{2070, 30000}));
    // A frame count of 0 gives time zero on the duration's timescale rather than dividing by zero.
    EXPECT_EQ(sampling::frameTime(3, 0, fiveSeconds), (MediaTime{0, 600}));
    EXPECT_EQ(sampling::frameTime(3, 150, MediaTime{3000, 0}), (MediaTime{0, 0})) << "no valid duration";
}

} // namespace
} // namespace kelvo
