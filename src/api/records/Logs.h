// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "api/records/CreatedAt.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kelvo {

// One verification entry of a user: a history entry (Logs) and a result (Results) share this
// shape but stay distinct types.
template <class Tag>
struct VerificationEntry {
    std::optional<CreatedAt> createdAt;
    std::optional<QString> error;
    std::optional<QString> faceResult;
    std::optional<qint64> id;
    std::optional<QString> livenessResult;
    std::optional<QString> result;
    std::optional<qint64> status;

    static std::optional<VerificationEntry> decode(const QJsonObject &object);
    bool operator==(const VerificationEntry &) const = default;
};

struct LogsTag;
struct ResultsTag;
using Logs = VerificationEntry<LogsTag>;
using Results = VerificationEntry<ResultsTag>;

extern template struct VerificationEntry<LogsTag>;
extern template struct VerificationEntry<ResultsTag>;

} // namespace kelvo
