// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kelvo {

// The payload of the liveness-link reply: where the clip goes.
struct LivenessLink {
    std::optional<QString> link;

    static std::optional<LivenessLink> decode(const QJsonObject &object);
    bool operator==(const LivenessLink &) const = default;
};

} // namespace kelvo
