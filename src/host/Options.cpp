// SPDX-License-Identifier: Apache-2.0
#include <kelvo/Options.h>

namespace kelvo {

// Each setting lives here. A default-constructed Private has empty strings and lists, invalid
// colours, every enum at Default and cleartext off, which hostValues treats as unset.
class Options::Private {
public:
    QString serverUrl;
    UserInfo userInfo;
    QStringList trustedCertificates;
    QStringList pinnedPublicKeys;
    CaptureGuidance captureGuidance = CaptureGuidance::Default;
    // Cameras and look
    QString camera;
    QString documentCamera;
    Theme theme = Theme::Default;
    QColor accentColor;
    QColor buttonColor;
    QColor textColor;
    QString fontFamily;

    // Trust and words
    QStringList allowedLinkOrigins;
    bool allowCleartext = false;
    QString oauthClientIdentifier;
    QString oauthClientPassword;
    QString faceDetectorCascadePath;
    Language language = Language::Default;
    QMap<QString, QString> texts;
};

// Every constructor allocates d, so no accessor meets a null d.
Options::Options() : d(std::make_unique<Private>()) {}

// This constructor delegates to the default one, so every other setting starts at its default.
Options::Options(const QString &serverUrl, const UserInfo &userInfo) : Options()
{
    d->serverUrl = serverUrl;
    d->userInfo = userInfo;
}

// A copy gets its own Private, so later setters on either object leave the other unchanged.
Options::Options(const Options &other) : d(std::make_unique<Private>(*other.d)) {}

// Assignment copies into the existing Private instead of allocating a new one. The self-check
// skips a pointless copy onto itself.
Options &Options::operator=(const Options &other)
{
    if (this != &other)
        *d = *other.d;
    return *this;
}

// The destructor is defined here, where Private is complete, as std::unique_ptr needs in order to
// delete it.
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
    // The certificates are stored as given and are not checked here.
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

// Cameras and look

QString Options::camera() const
{
    return d->camera;
}

void Options::setCamera(const QString &id)
{
    // An empty id means no camera choice: hostValues then writes no key.
    d->camera = id;
}

QString Options::documentCamera() const
{
    return d->documentCamera;
}

void Options::setDocumentCamera(const QString &id)
{
    d->documentCamera = id;
}

Options::Theme Options::theme() const
{
    return d->theme;
}

void Options::setTheme(Theme theme)
{
    d->theme = theme;
}

QColor Options::accentColor() const
{
    return d->accentColor;
}

void Options::setAccentColor(const QColor &colour)
{
    // Passing an invalid QColor clears the choice.
    d->accentColor = colour;
}

QColor Options::buttonColor() const
{
    return d->buttonColor;
}

void Options::setButtonColor(const QColor &colour)
{
    d->buttonColor = colour;
}

QColor Options::textColor() const
{
    return d->textColor;
}

void Options::setTextColor(const QColor &colour)
{
    d->textColor = colour;
}

QString Options::fontFamily() const
{
    return d->fontFamily;
}

void Options::setFontFamily(const QString &family)
{
    d->fontFamily = family;
}

// -- Trust and words ------------------------------------------------------------------------

QStringList Options::allowedLinkOrigins() const
{
    return d->allowedLinkOrigins;
}

void Options::setAllowedLinkOrigins(const QStringList &origins)
{
    d->allowedLinkOrigins = origins;
}

bool Options::allowCleartext() const
{
    return d->allowCleartext;
}

void Options::setAllowCleartext(bool allow)
{
    // Leaving this false, the default, adds nothing to the host values.
    d->allowCleartext = allow;
}

QString Options::oauthClientIdentifier() const
{
    return d->oauthClientIdentifier;
}

void Options::setOAuthClientIdentifier(const QString &identifier)
{
    d->oauthClientIdentifier = identifier;
}

QString Options::oauthClientPassword() const
{
    return d->oauthClientPassword;
}

void Options::setOAuthClientPassword(const QString &password)
{
    d->oauthClientPassword = password;
}

QString Options::faceDetectorCascadePath() const
{
    return d->faceDetectorCascadePath;
}

void Options::setFaceDetectorCascadePath(const QString &path)
{
    d->faceDetectorCascadePath = path;
}

Options::Language Options::language() const
{
    return d->language;
}

void Options::setLanguage(Language language)
{
    d->language = language;
}

QString Options::text(const QString &key) const
{
    // A key with no override gives an empty QString.
    return d->texts.value(key);
}

void Options::setText(const QString &key, const QString &text)
{
    // Setting an empty text removes the override, so texts() never holds an empty value and
    // repeating a key replaces the earlier text.
    if (text.isEmpty())
        d->texts.remove(key);
    else
        d->texts.insert(key, text);
}

QMap<QString, QString> Options::texts() const
{
    // The whole map of overrides is returned, ordered by key.
    return d->texts;
}

} // namespace kelvo
