// SPDX-License-Identifier: Apache-2.0
#include "api/records/User.h"

#include "api/records/Decode.h"

namespace kelvo {

// Fills the nine fields from keys of the same names. Like the other records it never fails as a
// whole, so a User with every field empty can come back.
std::optional<User> User::decode(const QJsonObject &object)
{
    User r;
    records::read(object, "approved", r.approved);
    records::read(object, "createdAt", r.createdAt);
    records::read(object, "locked", r.locked);
    records::read(object, "logs", r.logs);
    records::read(object, "nationalCardSerialNumber", r.nationalCardSerialNumber);
    records::read(object, "nationalCode", r.nationalCode);
    records::read(object, "results", r.results);
    records::read(object, "roles", r.roles);
    records::read(object, "updatedAt", r.updatedAt);
    return r;
}

} // namespace kelvo
