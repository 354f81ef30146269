// SPDX-License-Identifier: Apache-2.0
#include "api/records/Config.h"
#include "api/records/Decode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace kelvo {
namespace {

// The record keeps what the server sent; what the SDK uses is clamped: a recording of 1 to 60
// seconds (5 when none is sent), a preview of 1 to 4096 pixels a side.
TEST(ConfigLimits, ServerNumbersAreClampedBeforeUse)
{
    struct Case {
        const char *json;
        double seconds;
        std::optional<QSize> preview;
    };
    const Case cases[] = {
        {R"({})", 5, std::nullopt},
        {R"({"livenessRecordingTime": 7.5, "previewSize": {"width": 640, "height": 480}})", 7.5, QSize(640, 480)},
        {R"({"livenessRecordingTime": 1e9})", 60, std::nullopt},
        {R"({"livenessRecordingTime": 1e308})", 60, std::nullopt},
        {R"({"livenessRecordingTime": 0})", 1, std::nullopt},
        {R"({"livenessRecordingTime": -20})", 1, std::nullopt},
        {R"({"previewSize": {"width": 1e12, "height": -3}})", 5, QSize(4096, 1)},
        {R"({"previewSize": {"width": 1e308, "height": 720.9}})", 5, QSize(4096, 720)},
        {R"({"previewSize": {"height": 480}})", 5, QSize(0, 480)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const std::optional<Config> config = decodeRecord<Config>(QByteArray(c.json));
        ASSERT_TRUE(config);
        EXPECT_DOUBLE_EQ(config->recordingSeconds(), c.seconds);
        EXPECT_EQ(config->previewPixels(), c.preview);
    }
    // Built by hand, a record may hold what JSON cannot.
    Config byHand;
    byHand.livenessRecordingTime = std::nan("");
    byHand.previewSize = PreviewSize{std::numeric_limits<double>::infinity(), std::nan("")};
    EXPECT_DOUBLE_EQ(byHand.recordingSeconds(), 5);
    EXPECT_EQ(byHand.previewPixels(), QSize(0, 4096));
}

} // namespace
} // namespace kelvo
