// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "api/records/Decode.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kelvo {

// The envelope of the registration and liveness-link replies (docs/protocol.md §2 "Conventions"):
// a text under "message" goes to `error`, an object to `message`, so at most one of the two is set.
template <class Payload>
struct BaseResponse {
    std::optional<QString> error;   // "message" as text
    std::optional<Payload> message; // "message" as an object
    std::optional<QString> path;
    std::optional<qint64> status;
    std::optional<QString> timestamp;

    static std::optional<BaseResponse> decode(const QJsonObject &object)
    {
        BaseResponse r;
        records::read(object, "message", r.error);
        records::read(object, "message", r.message);
        records::read(object, "path", r.path);
        records::read(object, "status", r.status);
        records::read(object, "timestamp", r.timestamp);
        return r;
    }

    bool operator==(const BaseResponse &) const = default;
};

} // namespace kelvo
