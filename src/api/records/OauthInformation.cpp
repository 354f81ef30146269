// SPDX-License-Identifier: Apache-2.0
#include "api/records/OauthInformation.h"

#include "api/records/Decode.h"

namespace kelvo {

std::optional<AdditionalInformation> AdditionalInformation::decode(const QJsonObject &)
{
    // The contents are ignored, so any object under the key, even an empty one, yields a present
    // record.
    return AdditionalInformation{};
}

std::optional<OauthInformation> OauthInformation::decode(const QJsonObject &object)
{
    OauthInformation r;
    // The keys on the wire are snake_case, except additionalInformation. expires_in must be a
    // whole number.
    records::read(object, "access_token", r.accessToken);
    records::read(object, "additionalInformation", r.additionalInformation);
    records::read(object, "expires_in", r.expiresIn);
    records::read(object, "refresh_token", r.refreshToken);
    records::read(object, "scope", r.scope);
    records::read(object, "token_type", r.tokenType);
    return r;
}

} // namespace kelvo
