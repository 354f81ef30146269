// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "api/records/Config.h"
#include "api/records/Link.h"
#include "api/records/OauthInformation.h"
#include "api/records/User.h"

#include <QJsonObject>
#include <QList>

#include <optional>

namespace kelvo {

// The payload of a successful registration: tokens, configuration and the user.
struct Register {
    std::optional<QList<Link>> links; // "_links"
    std::optional<Config> config;
    std::optional<OauthInformation> oauthInformation;
    std::optional<User> user;

    static std::optional<Register> decode(const QJsonObject &object);
    bool operator==(const Register &) const = default;
};

} // namespace kelvo
