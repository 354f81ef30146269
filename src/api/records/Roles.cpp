// SPDX-License-Identifier: Apache-2.0
#include "api/records/Roles.h"

#include "api/records/Decode.h"

namespace kelvo {

// Always yields a record: the three keys are read one after another, and this function itself
// never returns nullopt.
std::optional<Privileges> Privileges::decode(const QJsonObject &object)
{
    Privileges r;
    records::read(object, "id", r.id);
    records::read(object, "name", r.name);
    records::read(object, "roles", r.roles);
    return r;
}

// Same shape as Privileges::decode, with the nested privileges read as a list of Privileges
// records and users as plain strings.
std::optional<Roles> Roles::decode(const QJsonObject &object)
{
    Roles r;
    records::read(object, "id", r.id);
    records::read(object, "name", r.name);
    records::read(object, "privileges", r.privileges);
    records::read(object, "users", r.users);
    return r;
}

} // namespace kelvo
