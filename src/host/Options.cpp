// SPDX-License-Identifier: Apache-2.0
#include <kelvo/Options.h>

namespace kelvo {

class Options::Private {
public:
    QString serverUrl;
    UserInfo userInfo;
    QStringList trustedCertificates;
    QStringList pinnedPublicKeys;
    CaptureGuidance captureGuidance = CaptureGuidance::Default;
};

Options::Options() : d(std::make_unique<Private>()) {}

Options::Options(const QString &serverUrl, const UserInfo &userInfo) : Options()
{
    d->serverUrl = serverUrl;
    d->userInfo = userInfo;
}

Options::Options(const Options &other) : d(std::make_unique<Private>(*other.d)) {}

Options &Options::operator=(const Options &other)
{
    if (this != &other)
        *d = *other.d;
    return *this;
}

Options::~Options() = default;

QString Options::serverUrl() const
{
    return d->serverUrl;
}

void Options::setServerUrl(const QString &url)
{
    d->serverUrl = url;
}

UserInfo Options::userInfo() const
{
    return d->userInfo;
}

void Options::setUserInfo(const UserInfo &userInfo)
{
    d->userInfo = userInfo;
}

QStringList Options::trustedCertificates() const
{
    return d->trustedCertificates;
}

void Options::setTrustedCertificates(const QStringList &certificates)
{
    d->trustedCertificates = certificates;
}

QStringList Options::pinnedPublicKeys() const
{
    return d->pinnedPublicKeys;
}

void Options::setPinnedPublicKeys(const QStringList &pins)
{
    d->pinnedPublicKeys = pins;
}

Options::CaptureGuidance Options::captureGuidance() const
{
    return d->captureGuidance;
}

void Options::setCaptureGuidance(CaptureGuidance guidance)
{
    d->captureGuidance = guidance;
}

} // namespace kelvo
