// SPDX-License-Identifier: Apache-2.0
#include "api/network/Endpoints.h"

#include "api/AppConfig.h"

namespace kelvo {

QString APIEnvironment::url() const
{
    // Both cases return the address of the current run. It is empty after RunState::end(), so a
    // URL built then is only the path.
    return AppConfig::sharedInstance().serverPath();
}

QString Endpoints::string() const
{
    switch (m_value) {
    case upload:
        return QStringLiteral("/upload");
    case stream:
        return QStringLiteral("/stream");
    case registerUser:
        return QStringLiteral("/users");
    case refreshToken:
        return QStringLiteral("/oauth/token");
    case uploadSignature:
        return QStringLiteral("/file/uploadSignature");
    case uploadLiveness:
        return QStringLiteral("/link/liveness");
    case livenessCheck:
        return QStringLiteral("/livenessCheck");
    case identify:
        return QStringLiteral("/identify");
    }
    // Reached only for a value outside the enumeration, such as a cast integer. The empty path
    // leaves the base address unchanged.
    return {};
}

} // namespace kelvo
