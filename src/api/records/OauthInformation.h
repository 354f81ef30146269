// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kelvo {

// Extra token information; none of its members is read, it is present whenever the reply holds
// an object under its key.
struct AdditionalInformation {
    static std::optional<AdditionalInformation> decode(const QJsonObject &object);
    bool operator==(const AdditionalInformation &) const = default;
};

// The OAuth tokens: inside the registration payload, and the bare body of a token refresh.
struct OauthInformation {
    std::optional<QString> accessToken;
    std::optional<AdditionalInformation> additionalInformation;
    std::optional<qint64> expiresIn; // seconds
    std::optional<QString> refreshToken;
    std::optional<QString> scope;
    std::optional<QString> tokenType;

    static std::optional<OauthInformation> decode(const QJsonObject &object);
    bool operator==(const OauthInformation &) const = default;
};

} // namespace kelvo
