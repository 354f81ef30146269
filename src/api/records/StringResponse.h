// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kelvo {

// The flat reply of the uploads, the liveness check and identify: docs/protocol.md
// §2 "Conventions".
struct StringResponse {
    std::optional<QString> timestamp;
    std::optional<qint64> status;
    std::optional<QString> error;
    std::optional<QString> message;
    std::optional<QString> path;

    static std::optional<StringResponse> decode(const QJsonObject &object);
    bool operator==(const StringResponse &) const = default;
};

// A server error body. Nothing decodes it today: failures travel as kelvo::Error.
struct ApiError {
    std::optional<QString> error;
    std::optional<QString> message;
    std::optional<qint64> status;

    static std::optional<ApiError> decode(const QJsonObject &object);
    bool operator==(const ApiError &) const = default;
};

} // namespace kelvo
