// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "api/records/RecordingMode.h"
#include "api/records/TimeoutConfig.h"

#include <QJsonObject>
#include <QList>
#include <QSize>

#include <optional>

namespace kelvo {

// One entry of the acknowledgement failure strategy; carried, read by nothing yet.
struct FailureStrategyList {
    std::optional<qint64> pongPercentThreshold; // percent
    std::optional<qint64> timeSeconds;

    static std::optional<FailureStrategyList> decode(const QJsonObject &object);
    bool operator==(const FailureStrategyList &) const = default;
};

// The camera picture size the server asks for.
struct PreviewSize {
    std::optional<double> height;
    std::optional<double> width;

    static std::optional<PreviewSize> decode(const QJsonObject &object);
    bool operator==(const PreviewSize &) const = default;
};

// The configuration the server sends at registration.
struct Config {
    std::optional<qint64> coefficientSkip;
    std::optional<QList<FailureStrategyList>> failureStrategyList;
    std::optional<HttpTimeOutConfig> httpTimeOutConfig;
    std::optional<qint64> initialSkip;
    std::optional<double> livenessRecordingTime; // seconds
    std::optional<qint64> minimumSkip;
    std::optional<bool> pongFailureStrategy;
    std::optional<PreviewSize> previewSize;
    std::optional<RecordingMode> recordingMode;
    std::optional<qint64> recordingProfile;
    std::optional<TimeoutConfig> socketTimeOut;

    static std::optional<Config> decode(const QJsonObject &object);
    bool operator==(const Config &) const = default;

    // The server's numbers as the SDK uses them: the record keeps what was sent, every reader
    // takes these, so no value out of range (or beyond an int) reaches the camera or a timer.
    static constexpr double defaultRecordingSeconds = 5;
    static constexpr double shortestRecordingSeconds = 1;
    static constexpr double longestRecordingSeconds = 60;
    static constexpr int largestPreviewSide = 4096;
    // livenessRecordingTime within [1, 60] seconds; absent: 5.
    double recordingSeconds() const;
    // previewSize with each side given within [1, 4096] pixels (whole pixels), a side not given 0;
    // absent without previewSize.
    std::optional<QSize> previewPixels() const;
};

} // namespace kelvo
