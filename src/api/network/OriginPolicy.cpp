// SPDX-License-Identifier: Apache-2.0
#include "api/network/OriginPolicy.h"

#include "api/network/TlsPolicy.h"
#include "core/Settings.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QStringList>

namespace kelvo {

namespace {

bool isSecureScheme(const QString &scheme)
{
    return scheme == QLatin1String("https") || scheme == QLatin1String("wss");
}

bool isCleartextScheme(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("ws");
}

QStringList settingEntries(const char *key)
{
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    const QVariant value = Settings::value(QString::fromLatin1(key));
    QStringList entries;
    const QStringList raw = value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantList
                                ? value.toStringList()
                                : QStringList{value.toString()};
    for (const QString &entry : raw)
        entries += entry.split(separators, Qt::SkipEmptyParts);
    return entries;
}

bool cleartextAllowed()
{
    const QString text = Settings::value(QString::fromLatin1(OriginPolicy::allowCleartextKey)).toString();
    // Only "true" in any case, or "1", after trimming, allows cleartext; "yes" or "on" do not.
    return text.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text.trimmed() == u'1';
}

bool pinsSet()
{
    // Any non-empty entry counts here, even one that is not a valid pin.
    return !settingEntries(TlsPolicy::pinnedPublicKeysKey).isEmpty();
}

QString shown(const QUrl &address)
{
    // Never the query or the path: a link may carry a session identifier.
    return address.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString();
}

} // namespace

bool OriginPolicy::isLoopback(const QUrl &address)
{
    QString host = address.host().toLower();
    // A trailing dot is dropped so "localhost." and "127.0.0.1." match too.
    if (host.endsWith(u'.'))
        host.chop(1);
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress ip(host);
    return !ip.isNull() && ip.isLoopback();
}

QString OriginPolicy::origin(const QUrl &address)
{
    QString scheme = address.scheme().toLower();
    const QString host = address.host().toLower();
    if (scheme.isEmpty() || host.isEmpty())
        return {};
    if (scheme == QLatin1String("ws"))
        scheme = QStringLiteral("http");
    else if (scheme == QLatin1String("wss"))
        scheme = QStringLiteral("https");
    const int port = address.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
    const QString hostText = host.contains(u':') ? u'[' + host + u']' : host;
    return QStringLiteral("%1://%2:%3").arg(scheme, hostText).arg(port);
}

QString OriginPolicy::refusal(const QUrl &address)
{
    const QString scheme = address.scheme().toLower();
    // An unknown scheme is refused before anything else, even when the host is this machine.
    if (!isSecureScheme(scheme) && !isCleartextScheme(scheme))
        return QStringLiteral("%1 is refused: only https and wss (or http and ws on this machine) are used")
            .arg(shown(address));
    // Secure schemes and loopback pass before pins are consulted, so pins never refuse cleartext
    // to this machine.
    if (isSecureScheme(scheme) || isLoopback(address))
        return {};
    // Pins take precedence over the cleartext setting, which is then not read.
    if (pinsSet())
        return QStringLiteral("%1 is refused: with %2 set, only https and wss leave this machine (%3 is ignored)")
            .arg(shown(address), QLatin1String(TlsPolicy::pinnedPublicKeysKey), QLatin1String(allowCleartextKey));
    if (!cleartextAllowed())
        return QStringLiteral("%1 is refused: cleartext goes only to this machine; %2=true allows it for development")
            .arg(shown(address), QLatin1String(allowCleartextKey));
    return {};
}

QString OriginPolicy::linkRefusal(const QUrl &link, const QUrl &server)
{
    // The link must first pass the general rules; cleartext away from this machine is refused even
    // when its origin matches.
    if (QString why = refusal(link); !why.isEmpty())
        return why;
    const QString linkOrigin = origin(link);
    // An empty origin never matches, even when the server's origin is also empty.
    if (!linkOrigin.isEmpty() && linkOrigin == origin(server))
        return {};
    for (const QString &allowed : settingEntries(allowedLinkOriginsKey)) {
        if (!linkOrigin.isEmpty() && origin(QUrl(allowed)) == linkOrigin)
            return {};
    }
    return QStringLiteral("the liveness link %1 is refused: it is not the origin of the server address %2, and %3 "
                          "does not list it")
        .arg(shown(link), shown(server), QLatin1String(allowedLinkOriginsKey));
}

HttpError OriginPolicy::refusedError()
{
    HttpError error;
    error.kind = HttpError::Kind::Refused;
    // The detail stays generic because the console line carries the address and the setting.
    error.detail = QStringLiteral("The address was refused before anything was sent to it (the console says why).");
    return error;
}

QString OriginPolicy::redirectRefusal(const QUrl &from, const QUrl &to)
{
    // The target passes the general rules first, and their reason is prefixed so the console shows
    // it came from a redirect.
    if (QString why = refusal(to); !why.isEmpty())
        return QStringLiteral("a redirect to ") + why;
    // The raw schemes must be equal as well, because origin() folds ws into http; an http to https
    // redirect on one host is refused, since scheme and port both differ.
    const bool sameScheme = from.scheme().compare(to.scheme(), Qt::CaseInsensitive) == 0;
    if (sameScheme && !origin(to).isEmpty() && origin(from) == origin(to))
        return {};
    return QStringLiteral("a redirect from %1 to %2 is refused: requests follow redirects within their origin only")
        .arg(shown(from), shown(to));
}

} // namespace kelvo
