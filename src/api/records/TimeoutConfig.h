// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QJsonObject>

#include <optional>

namespace kelvo {

// A set of time-outs, in seconds.
struct TimeoutConfig {
    std::optional<double> connect;
    std::optional<double> read;
    std::optional<double> write;

    static std::optional<TimeoutConfig> decode(const QJsonObject &object);
    bool operator==(const TimeoutConfig &) const = default;
};

// One time-out set per kind of HTTP request.
struct HttpTimeOutConfig {
    std::optional<TimeoutConfig> identifyTimeOut;
    std::optional<TimeoutConfig> livenessTimeOut;
    std::optional<TimeoutConfig> normalTimeOut;
    std::optional<TimeoutConfig> registerTimeOut;
    std::optional<TimeoutConfig> uploadTimeOut;

    static std::optional<HttpTimeOutConfig> decode(const QJsonObject &object);
    bool operator==(const HttpTimeOutConfig &) const = default;
};

} // namespace kelvo
