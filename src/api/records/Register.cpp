// SPDX-License-Identifier: Apache-2.0
#include "api/records/Register.h"

#include "api/records/Decode.h"

namespace kelvo {

// Always returns a record, never nullopt: each field starts empty and only records::read for its
// own key can fill it, with links read from "_links".
std::optional<Register> Register::decode(const QJsonObject &object)
{
    Register r;
    records::read(object, "_links", r.links);
    records::read(object, "config", r.config);
    records::read(object, "oauthInformation", r.oauthInformation);
    records::read(object, "user", r.user);
    return r;
}

} // namespace kelvo
