#include "api/network/ClientCredentials.h"

#include "core/Settings.h"

namespace kelvo {

QString ClientCredentials::identifier()
{
    return Settings::value(QString::fromLatin1(identifierKey), QStringLiteral("vomera")).toString();
}

QString ClientCredentials::password()
{
    return Settings::value(QString::fromLatin1(passwordKey), QStringLiteral("plinta")).toString();
}

QByteArray ClientCredentials::basicAuthorization()
{
    return "Basic " + (identifier() + u':' + password()).toUtf8().toBase64();
}

} // namespace kelvo
