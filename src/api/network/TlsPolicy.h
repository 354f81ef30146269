// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

class QSslError;

namespace kelvo {

// How the SDK trusts a server over TLS, for HTTPS requests and the wss frame stream alike.
// The server's certificate is always verified (chain and host name) against the system's
// certificate authorities; two settings let a host go further:
// - "KelvoTrustedCertificates": certificate authorities trusted in addition to the system's.
//   A path to a PEM file, PEM text itself, or a list of either; every certificate found is added.
// - "KelvoPinnedPublicKeys": one or more pins (a list, or one text separated by commas or white
//   space). A pin is the base64 of the SHA-256 digest of the DER SubjectPublicKeyInfo of the
//   server's own certificate (the leaf), as HTTP's "pin-sha256" and
//     openssl x509 -in cert.pem -pubkey -noout | openssl pkey -pubin -outform der
//       | openssl dgst -sha256 -binary | openssl base64
//   compute it. With pins set, a verified server whose key matches none of them is refused once
//   the handshake is done, before the request (or the WebSocket handshake) is written.
// A setting that cannot be honoured (an unreadable file, no certificate in it, a pin that is not
// a SHA-256 digest) refuses every TLS connection with a text that says which, rather than quietly
// trusting less or pinning nothing. Plain http and ws addresses are not affected.
class TlsPolicy {
public:
    static constexpr const char *trustedCertificatesKey = "KelvoTrustedCertificates";
    static constexpr const char *pinnedPublicKeysKey = "KelvoPinnedPublicKeys";

    // An authority file is read only if it is a regular file that others cannot write, and
    // smaller than this; anything else refuses every TLS connection, saying why.
    static constexpr qint64 maximumAuthorityFileBytes = 1024 * 1024;

    // The policy as the settings stand now. The authority files are read once per run (RunState),
    // on a thread of their own; the caller waits for them only if prepare() has not read them yet.
    static TlsPolicy current();
    // Starts reading the run's authority files, so that the first request finds them read.
    static void prepare();

    // Empty when the settings are usable; otherwise why no TLS connection may be made.
    const QString &problem() const { return m_problem; }
    // The system's configuration with peer verification on and the host's authorities added.
    const QSslConfiguration &configuration() const { return m_configuration; }
    const QList<QByteArray> &pins() const { return m_pins; }
    // True when no pin is set or the certificate's public key matches one of them.
    bool accepts(const QSslCertificate &serverCertificate) const;
    // Whether both trust the same servers (same added authorities, same pins).
    bool sameTrust(const TlsPolicy &other) const;

    // The pin of a certificate's public key (base64 text as described above); empty for a null
    // certificate.
    static QByteArray publicKeyPin(const QSslCertificate &certificate);

    // The texts of a refused connection, for the transport error's detail.
    static QString untrustedText(const QList<QSslError> &errors);
    static QString pinMismatchText();

private:
    QString m_problem;
    QSslConfiguration m_configuration;
    QList<QSslCertificate> m_authorities; // the host's, already in m_configuration
    QList<QByteArray> m_pins;             // the raw 32-byte digests
};

} // namespace kelvo
