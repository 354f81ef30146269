// SPDX-License-Identifier: Apache-2.0
#include "api/records/Config.h"

#include "api/records/Decode.h"

#include <algorithm>
#include <cmath>

namespace kelvo {

std::optional<FailureStrategyList> FailureStrategyList::decode(const QJsonObject &object)
{
    // None of these decoders returns nullopt: a missing or wrongly typed key only leaves its field
    // absent.
    FailureStrategyList r;
    records::read(object, "pongPercentThreshold", r.pongPercentThreshold);
    records::read(object, "timeSeconds", r.timeSeconds);
    return r;
}

std::optional<PreviewSize> PreviewSize::decode(const QJsonObject &object)
{
    PreviewSize r;
    records::read(object, "height", r.height);
    records::read(object, "width", r.width);
    return r;
}

std::optional<Config> Config::decode(const QJsonObject &object)
{
    Config r;
    records::read(object, "coefficientSkip", r.coefficientSkip);
    // The list is all or nothing: one element that is not an object leaves the whole list absent.
    records::read(object, "failureStrategyList", r.failureStrategyList);
    records::read(object, "httpTimeOutConfig", r.httpTimeOutConfig);
    records::read(object, "initialSkip", r.initialSkip);
    records::read(object, "livenessRecordingTime", r.livenessRecordingTime);
    records::read(object, "minimumSkip", r.minimumSkip);
    records::read(object, "pongFailureStrategy", r.pongFailureStrategy);
    records::read(object, "previewSize", r.previewSize);
    records::read(object, "recordingMode", r.recordingMode);
    records::read(object, "recordingProfile", r.recordingProfile);
    records::read(object, "socketTimeOut", r.socketTimeOut);
    return r;
}

double Config::recordingSeconds() const
{
    // JSON carries no NaN or infinity, but a record may be built by hand.
    if (!livenessRecordingTime || std::isnan(*livenessRecordingTime))
        return defaultRecordingSeconds;
    // The value is clamped into [1, 60]: 0.5 becomes 1, 90 becomes 60, 12.5 stays. NaN is caught
    // before this line because std::clamp would pass it through unchanged.
    return std::clamp(*livenessRecordingTime, shortestRecordingSeconds, longestRecordingSeconds);
}

std::optional<QSize> Config::previewPixels() const
{
    if (!previewSize)
        return std::nullopt;
    const auto side = [](const std::optional<double> &value) {
        if (!value || std::isnan(*value))
            return 0;
        // The clamp keeps the cast inside int range, and int() drops the fraction. For example,
        // 640.7 becomes 640, 0.2 becomes 1, and 1e9 becomes 4096.
        return int(std::clamp(*value, 1.0, double(largestPreviewSide)));
    };
    return QSize(side(previewSize->width), side(previewSize->height));
}

} // namespace kelvo
