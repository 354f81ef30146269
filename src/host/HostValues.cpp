// SPDX-License-Identifier: Apache-2.0
#include "host/HostValues.h"

#include "api/network/ClientCredentials.h"
#include "api/network/OriginPolicy.h"
#include "api/network/TlsPolicy.h"
#include "capture/camera/CaptureDevice.h"
#include "capture/face/FaceDetector.h"
#include "i18n/LanguageManager.h"
#include "i18n/Languages.h"
#include "i18n/Localized.h"
#include "ui/theme/ThemeManager.h"

namespace kelvo {

namespace {

// The settings key of the recorder's capture guidance.
constexpr const char *captureGuidanceKey = "KelvoCaptureGuidance";

// An empty value adds no key, so an unset option never overwrites a setting with an empty string.
// For example, a host that set no font family leaves no font key.
void insertIfSet(QVariantMap &values, const char *key, const QString &value)
{
    if (!value.isEmpty())
        values.insert(QString::fromLatin1(key), value);
}

// The cameras, the theme, the brand colours and the font family a host set.
void insertLook(QVariantMap &values, const Options &options)
{
    // Camera ids are copied as given. They are not checked against the cameras that are present.
    insertIfSet(values, CaptureDevice::cameraChoiceKey, options.camera());
    insertIfSet(values, CaptureDevice::documentCameraChoiceKey, options.documentCamera());
    switch (options.theme()) {
    // Default writes no theme key. Each of the other themes writes its lowercase name, for example
    // Dark writes "dark".
    case Options::Theme::Default:
        break;
    case Options::Theme::Light:
        insertIfSet(values, ThemeManager::themeKey, QStringLiteral("light"));
        break;
    case Options::Theme::Dark:
        insertIfSet(values, ThemeManager::themeKey, QStringLiteral("dark"));
        break;
    case Options::Theme::System:
        insertIfSet(values, ThemeManager::themeKey, QStringLiteral("system"));
        break;
    }
    // An invalid QColor, which is what a colour the host never set holds, becomes an empty string
    // and insertIfSet drops it. A valid one becomes "#rrggbb" through QColor::name(), so pure red
    // gives "#ff0000".
    const auto colour = [](const QColor &colour) { return colour.isValid() ? colour.name() : QString(); };
    insertIfSet(values, ThemeManager::accentColorKey, colour(options.accentColor()));
    insertIfSet(values, ThemeManager::buttonColorKey, colour(options.buttonColor()));
    insertIfSet(values, ThemeManager::textColorKey, colour(options.textColor()));
    insertIfSet(values, ThemeManager::fontFamilyKey, options.fontFamily());
}

} // namespace

QVariantMap hostValues(const Options &options)
{
    QVariantMap values;
    // Certificate and pin lists go in as whole QStringLists inside the QVariant and are not
    // joined. An empty list adds no key.
    if (!options.trustedCertificates().isEmpty())
        values.insert(QString::fromLatin1(TlsPolicy::trustedCertificatesKey), options.trustedCertificates());
    if (!options.pinnedPublicKeys().isEmpty())
        values.insert(QString::fromLatin1(TlsPolicy::pinnedPublicKeysKey), options.pinnedPublicKeys());
    // As with the theme, Default writes nothing. On, Hints and Off each write their lowercase word
    // under the guidance key.
    switch (options.captureGuidance()) {
    case Options::CaptureGuidance::Default:
        break;
    case Options::CaptureGuidance::On:
        values.insert(QString::fromLatin1(captureGuidanceKey), QStringLiteral("on"));
        break;
    case Options::CaptureGuidance::Hints:
        values.insert(QString::fromLatin1(captureGuidanceKey), QStringLiteral("hints"));
        break;
    case Options::CaptureGuidance::Off:
        values.insert(QString::fromLatin1(captureGuidanceKey), QStringLiteral("off"));
        break;
    }

    // Trust and words
    if (!options.allowedLinkOrigins().isEmpty())
        values.insert(QString::fromLatin1(OriginPolicy::allowedLinkOriginsKey), options.allowedLinkOrigins());
    // Only true is written. false is the default and adds no key, so these options cannot write a
    // cleartext value of false.
    if (options.allowCleartext())
        values.insert(QString::fromLatin1(OriginPolicy::allowCleartextKey), QStringLiteral("true"));
    // Both client credentials are copied as plain strings. Either one can be present without the
    // other.
    insertIfSet(values, ClientCredentials::identifierKey, options.oauthClientIdentifier());
    insertIfSet(values, ClientCredentials::passwordKey, options.oauthClientPassword());
    insertIfSet(values, FaceDetector::cascadePathKey, options.faceDetectorCascadePath());
    switch (options.language()) {
    case Options::Language::Default:
        break;
    case Options::Language::fa:
        // The language is written through rawValue of the Languages enum, not through the Options
        // enum, so the value matches what LanguageManager reads.
        values.insert(QString::fromLatin1(LanguageManager::runLanguageKey), rawValue(Languages::fa));
        break;
    case Options::Language::en:
        values.insert(QString::fromLatin1(LanguageManager::runLanguageKey), rawValue(Languages::en));
        break;
    }
    // Text overrides become a nested map from key to text. Options::setText removes empty texts,
    // so every entry here has a non-empty value.
    if (const QMap<QString, QString> texts = options.texts(); !texts.isEmpty()) {
        QVariantMap byKey;
        for (auto text = texts.cbegin(); text != texts.cend(); ++text)
            byKey.insert(text.key(), text.value());
        values.insert(QString::fromLatin1(textOverridesKey), byKey);
    }
    // The look settings go in last, after trust, language and texts.
    insertLook(values, options);
    return values;
}

} // namespace kelvo
