// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QString>

namespace kelvo {

// The application credentials of the token request. They are settings (the persistent user
// defaults) so that an integrator can replace them; unset, they keep the values the server
// expects of this SDK.
class ClientCredentials {
public:
    static constexpr const char *identifierKey = "KelvoOAuthClientIdentifier";
    static constexpr const char *passwordKey = "KelvoOAuthClientPassword";
    static constexpr const char *defaultIdentifier = "vomera";
    static constexpr const char *defaultPassword = "plinta";

    static QString identifier();
    static QString password();
    // The token request's Basic header: docs/protocol.md §3 "Authorization".
    static QByteArray basicAuthorization();
};

} // namespace kelvo
