// SPDX-License-Identifier: Apache-2.0
#include "api/network/ClientCredentials.h"

#include "core/Settings.h"

namespace kelvo {

QString ClientCredentials::identifier()
{
    // Falls back to defaultIdentifier while the setting is unset.
    return Settings::value(QString::fromLatin1(identifierKey), QString::fromLatin1(defaultIdentifier)).toString();
}

QString ClientCredentials::password()
{
    return Settings::value(QString::fromLatin1(passwordKey), QString::fromLatin1(defaultPassword)).toString();
}

QByteArray ClientCredentials::basicAuthorization()
{
    // The identifier and password are joined by a colon, then encoded as UTF-8 and then Base64,
    // after the scheme word.
    return "Basic " + (identifier() + u':' + password()).toUtf8().toBase64();
}

} // namespace kelvo
