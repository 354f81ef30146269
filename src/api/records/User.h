// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "api/records/CreatedAt.h"
#include "api/records/Logs.h"
#include "api/records/Roles.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace kelvo {

// The registered user as the server knows them.
struct User {
    std::optional<bool> approved;
    std::optional<CreatedAt> createdAt;
    std::optional<bool> locked;
    std::optional<QList<Logs>> logs;
    // Both identity values are kept as strings, the same form registerUser sends them in.
    std::optional<QString> nationalCardSerialNumber;
    std::optional<QString> nationalCode;
    // Results is declared outside this header, in one of the records included above.
    std::optional<QList<Results>> results;
    std::optional<QList<Roles>> roles;
    std::optional<UpdatedAt> updatedAt;

    static std::optional<User> decode(const QJsonObject &object);
    // The defaulted equality compares all nine fields, nested lists included, so it needs == on
    // CreatedAt, Logs, Results, Roles and UpdatedAt.
    bool operator==(const User &) const = default;
};

} // namespace kelvo
