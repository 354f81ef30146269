// SPDX-License-Identifier: Apache-2.0
#pragma once

/// @file
/// What a host sets for one kelvo::Verification.

#include <kelvo/Export.h>
#include <kelvo/UserInfo.h>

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

private:
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace kelvo
