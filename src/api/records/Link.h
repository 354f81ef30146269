// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kelvo {

// One hypermedia link of the registration reply.
struct Link {
    std::optional<QString> deprecation;
    std::optional<QString> href;
    std::optional<QString> hreflang;
    std::optional<QString> media;
    std::optional<QString> rel;
    std::optional<bool> templated;
    std::optional<QString> title;
    std::optional<QString> type;

    static std::optional<Link> decode(const QJsonObject &object);
    bool operator==(const Link &) const = default;
};

} // namespace kelvo
