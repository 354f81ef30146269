// SPDX-License-Identifier: Apache-2.0
#include "api/network/HttpTypes.h"

#include <algorithm>

namespace kelvo {

bool StatusCodeSet::contains(int statusCode) const
{
    // A code matches when it lies in any closed range, both ends included: {200, 299} holds 299
    // but not 300. An empty set holds nothing.
    return std::any_of(m_ranges.begin(), m_ranges.end(), [statusCode](const auto &range) {
        return statusCode >= range.first && statusCode <= range.second;
    });
}

} // namespace kelvo
