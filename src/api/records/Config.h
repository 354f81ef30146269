// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "api/records/RecordingMode.h"
#include "api/records/TimeoutConfig.h"

#include <QJsonObject>
#include <QList>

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
};

} // namespace kelvo
