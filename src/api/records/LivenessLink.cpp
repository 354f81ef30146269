// SPDX-License-Identifier: Apache-2.0
#include "api/records/LivenessLink.h"

#include "api/records/Decode.h"

namespace kelvo {

std::optional<LivenessLink> LivenessLink::decode(const QJsonObject &object)
{
    LivenessLink r;
    // The link is taken only as text; a number or object leaves it absent.
    records::read(object, "link", r.link);
    return r;
}

} // namespace kelvo
