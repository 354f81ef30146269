// SPDX-License-Identifier: Apache-2.0
#pragma once

/// @file
/// What a host sets for one kelvo::Verification.

#include <kelvo/Export.h>
#include <kelvo/UserInfo.h>

#include <QColor>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

namespace kelvo {

/// The settings of one verification run: the server, the person, and the settings a host may set
/// from code instead of the settings file. A value type: copies are independent.
///
/// A setting left at its default (empty) keeps what the settings file says, under the key
/// named beside it.
class KELVO_EXPORT Options {
public:
    /// How the recorder guides the person while filming ("KelvoCaptureGuidance").
    enum class CaptureGuidance {
        Default, ///< as the settings file says (on when it says nothing)
        On,      ///< the oval and the hints
        Hints,   ///< the hints only
        Off,     ///< neither: the plain recorder screen
    };

    /// The colour theme of the SDK's screens ("KelvoTheme").
    enum class Theme {
        Default, ///< as the settings file says (light when it says nothing)
        Light,   ///< dark text on white
        Dark,    ///< white text on black
        System,  ///< light or dark as the host application's palette is
    };

    /// No server, no person, every setting at its default.
    Options();
    /// A run against the server at `serverUrl` for `userInfo`.
    Options(const QString &serverUrl, const UserInfo &userInfo);
    /// Copies `other`.
    Options(const Options &other);
    /// Copies `other`.
    Options &operator=(const Options &other);
    ~Options();

    /// The server's address, for example "https://verify.example.com". Empty by default.
    QString serverUrl() const;
    /// Sets the server's address.
    void setServerUrl(const QString &url);

    /// The person's identity data. Empty by default.
    UserInfo userInfo() const;
    /// Sets the person's identity data.
    void setUserInfo(const UserInfo &userInfo);

    /// Certificate authorities trusted besides the system's ("KelvoTrustedCertificates"): paths to
    /// PEM files or PEM text. Empty by default.
    QStringList trustedCertificates() const;
    /// Sets the certificate authorities trusted besides the system's.
    void setTrustedCertificates(const QStringList &certificates);

    /// Pins of the server's public key ("KelvoPinnedPublicKeys"): base64 SHA-256 digests of the
    /// leaf certificate's SubjectPublicKeyInfo. Empty by default: no pinning.
    QStringList pinnedPublicKeys() const;
    /// Sets the pins of the server's public key.
    void setPinnedPublicKeys(const QStringList &pins);

    /// How the recorder guides the person. CaptureGuidance::Default by default.
    CaptureGuidance captureGuidance() const;
    /// Sets how the recorder guides the person.
    void setCaptureGuidance(CaptureGuidance guidance);

    // Cameras and look

    /// The camera that films the person's face ("KelvoCamera"): an id from kelvo::cameras(). Empty
    /// by default: the system's default camera, skipping cameras that give greyscale pictures
    /// only. A named camera is used even when it gives greyscale pictures; one that is not
    /// connected leaves the run without a camera.
    QString camera() const;
    /// Sets the camera that films the person's face.
    void setCamera(const QString &id);

    /// The camera that photographs the signature ("KelvoDocumentCamera"): an id from
    /// kelvo::cameras(). Empty by default: the system's default camera, as for camera().
    QString documentCamera() const;
    /// Sets the camera that photographs the signature.
    void setDocumentCamera(const QString &id);

    /// The colour theme of the SDK's screens. Theme::Default by default.
    Theme theme() const;
    /// Sets the colour theme of the SDK's screens.
    void setTheme(Theme theme);

    /// The brand's accent ("KelvoAccentColor"): the alert buttons, the recorder's oval. Invalid by
    /// default: the theme's own. Like every brand colour, it is used only when it reads at 4.5:1
    /// or more against what it is drawn with in the run's theme; otherwise the theme keeps its own
    /// and the console says so.
    QColor accentColor() const;
    /// Sets the brand's accent.
    void setAccentColor(const QColor &colour);

    /// The fill of the SDK's buttons ("KelvoButtonColor"), under the theme's button text. Invalid
    /// by default: the theme's own.
    QColor buttonColor() const;
    /// Sets the fill of the SDK's buttons.
    void setButtonColor(const QColor &colour);

    /// The colour of the SDK's body text ("KelvoTextColor"), on the theme's background. Invalid by
    /// default: the theme's own.
    QColor textColor() const;
    /// Sets the colour of the SDK's body text.
    void setTextColor(const QColor &colour);

    /// The font family of the SDK's screens ("KelvoFontFamily"), installed on the system or
    /// added by the host (QFontDatabase::addApplicationFont()). Empty by default: the SDK's own
    /// (Yekan Bakh). A family that is not installed is not used, and the console says so.
    QString fontFamily() const;
    /// Sets the font family of the SDK's screens.
    void setFontFamily(const QString &family);

    // -- Trust and words --------------------------------------------------------------------
    // In a library built for people to use (without the virtual camera), the settings that
    // decide whom the SDK trusts come from here only: the trusted certificates and pins above,
    // the link origins, cleartext, the client credentials, the face detector's file and the
    // camera. The same keys found in the settings file are ignored, each named on the console.

    /// The language of the run's screens.
    enum class Language {
        Default, ///< as the settings file says ("KelvoLanguage"; Persian when it says nothing)
        fa,      ///< Persian, right to left
        en,      ///< English, left to right
    };

    /// Origins besides the server's that the server's liveness link may have
    /// ("KelvoAllowedLinkOrigins"), for example "wss://media.example.com:8443". Empty by default:
    /// the link must have the server address's origin.
    QStringList allowedLinkOrigins() const;
    /// Sets the origins besides the server's that the liveness link may have.
    void setAllowedLinkOrigins(const QStringList &origins);

    /// Whether cleartext (http, ws) may leave this machine ("KelvoAllowCleartext"), for
    /// development only; ignored while public key pins are set. False by default: cleartext goes
    /// to this machine only.
    bool allowCleartext() const;
    /// Sets whether cleartext may leave this machine.
    void setAllowCleartext(bool allow);

    /// The client identifier of the token request ("KelvoOAuthClientIdentifier"). Empty by
    /// default: the SDK's own.
    QString oauthClientIdentifier() const;
    /// Sets the client identifier of the token request.
    void setOAuthClientIdentifier(const QString &identifier);

    /// The client password of the token request ("KelvoOAuthClientPassword"). Empty by default:
    /// the SDK's own. Never logged.
    QString oauthClientPassword() const;
    /// Sets the client password of the token request.
    void setOAuthClientPassword(const QString &password);

    /// The face detector's cascade file ("faceDetectorCascadePath"). Empty by default: the
    /// frontal-face cascade of the system's OpenCV data.
    QString faceDetectorCascadePath() const;
    /// Sets the face detector's cascade file.
    void setFaceDetectorCascadePath(const QString &path);

    /// The language of the run's screens. Language::Default by default.
    Language language() const;
    /// Sets the language of the run's screens.
    void setLanguage(Language language);

    /// The text shown for the message key `key` ("RETRY_AGAIN", "BE_PRESENT", ... : README,
    /// "Words"), or an empty text when the SDK's own is shown.
    QString text(const QString &key) const;
    /// Shows `text` for the message key `key` in either language, as plain text; an empty `text`
    /// gives the key back its own text.
    void setText(const QString &key, const QString &text);
    /// Every text set with setText(), by key.
    QMap<QString, QString> texts() const;

private:
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace kelvo
