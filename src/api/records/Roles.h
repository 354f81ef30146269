// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kelvo {

// A numeric id, a name and a list of role names under "roles". Every field is optional, so a
// partial object still decodes.
struct Privileges {
    std::optional<qint64> id;
    std::optional<QString> name;
    std::optional<QStringList> roles;

    static std::optional<Privileges> decode(const QJsonObject &object);
    bool operator==(const Privileges &) const = default;
};

// Holds its privileges as full records and its users as strings. The defaulted == compares every
// field, so a field present in only one of the two records makes them unequal.
struct Roles {
    std::optional<qint64> id;
    std::optional<QString> name;
    std::optional<QList<Privileges>> privileges;
    std::optional<QStringList> users;

    static std::optional<Roles> decode(const QJsonObject &object);
    bool operator==(const Roles &) const = default;
};

} // namespace kelvo
