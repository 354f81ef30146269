// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QJsonObject>

#include <optional>

namespace kelvo {

// A broken-down server time stamp. Creation and update stamps share this shape but stay
// distinct types.
template <class Tag>
struct ServerTimeStamp {
    std::optional<qint64> date;
    std::optional<qint64> day;
    std::optional<qint64> hours;
    std::optional<qint64> minutes;
    std::optional<qint64> month;
    std::optional<qint64> nanos;
    std::optional<qint64> seconds;
    std::optional<qint64> time;
    std::optional<qint64> timezoneOffset;
    std::optional<qint64> year;

    static std::optional<ServerTimeStamp> decode(const QJsonObject &object);
    bool operator==(const ServerTimeStamp &) const = default;
};

struct CreatedAtTag;
struct UpdatedAtTag;
using CreatedAt = ServerTimeStamp<CreatedAtTag>;
using UpdatedAt = ServerTimeStamp<UpdatedAtTag>;

extern template struct ServerTimeStamp<CreatedAtTag>;
extern template struct ServerTimeStamp<UpdatedAtTag>;

} // namespace kelvo
