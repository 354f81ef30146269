// SPDX-License-Identifier: Apache-2.0
#include "api/network/TlsPolicy.h"

#include "core/Settings.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslError>
#include <QSslKey>
#include <QSslSocket>
#include <QStringList>

namespace kelvo {

namespace {

// A setting read as a list: INI files hand back text with commas as a list already.
QStringList settingEntries(const char *key)
{
    const QVariant value = Settings::value(QString::fromLatin1(key));
    if (value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantList)
        return value.toStringList();
    const QString text = value.toString();
    return text.trimmed().isEmpty() ? QStringList() : QStringList{text};
}

// The certificates of one entry of the trusted-authorities setting: PEM text, or a PEM file.
QList<QSslCertificate> certificatesOf(const QString &entry, QString *problem)
{
    const QString trimmed = entry.trimmed();
    if (trimmed.isEmpty())
        return {};
    QByteArray pem;
    QString origin;
    if (trimmed.contains(QLatin1String("-----BEGIN"))) {
        pem = trimmed.toUtf8();
        origin = QStringLiteral("its PEM text");
    } else {
        QFile file(trimmed);
        if (!file.open(QIODevice::ReadOnly)) {
            *problem = QStringLiteral("%1: cannot read %2 (%3)")
                           .arg(QLatin1String(TlsPolicy::trustedCertificatesKey), trimmed, file.errorString());
            return {};
        }
        pem = file.readAll();
        origin = trimmed;
    }
    QList<QSslCertificate> certificates = QSslCertificate::fromData(pem, QSsl::Pem);
    certificates.removeIf([](const QSslCertificate &certificate) { return certificate.isNull(); });
    if (certificates.isEmpty()) {
        *problem = QStringLiteral("%1: no PEM certificate in %2")
                       .arg(QLatin1String(TlsPolicy::trustedCertificatesKey), origin);
    }
    return certificates;
}

} // namespace

TlsPolicy TlsPolicy::current()
{
    TlsPolicy policy;
    policy.m_configuration = QSslConfiguration::defaultConfiguration();
    // A client verifies its peer by default; stated here so that nothing can loosen it unnoticed.
    policy.m_configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);

    for (const QString &entry : settingEntries(trustedCertificatesKey)) {
        policy.m_authorities += certificatesOf(entry, &policy.m_problem);
        if (!policy.m_problem.isEmpty())
            return policy;
    }
    if (!policy.m_authorities.isEmpty())
        policy.m_configuration.addCaCertificates(policy.m_authorities);

    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    for (const QString &entry : settingEntries(pinnedPublicKeysKey)) {
        for (const QString &pin : entry.split(separators, Qt::SkipEmptyParts)) {
            const auto decoded =
                QByteArray::fromBase64Encoding(pin.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded || decoded.decoded.size() != 32) {
                policy.m_problem = QStringLiteral("%1: \"%2\" is not the base64 text of a SHA-256 digest")
                                       .arg(QLatin1String(pinnedPublicKeysKey), pin);
                return policy;
            }
            policy.m_pins.append(decoded.decoded);
        }
    }
    return policy;
}

bool TlsPolicy::accepts(const QSslCertificate &serverCertificate) const
{
    if (m_pins.isEmpty())
        return true;
    const QByteArray pin = QByteArray::fromBase64(publicKeyPin(serverCertificate));
    return !pin.isEmpty() && m_pins.contains(pin);
}

bool TlsPolicy::sameTrust(const TlsPolicy &other) const
{
    return m_problem == other.m_problem && m_authorities == other.m_authorities && m_pins == other.m_pins;
}

QByteArray TlsPolicy::publicKeyPin(const QSslCertificate &certificate)
{
    if (certificate.isNull())
        return {};
    const QByteArray publicKey = certificate.publicKey().toDer();
    if (publicKey.isEmpty())
        return {};
    return QCryptographicHash::hash(publicKey, QCryptographicHash::Sha256).toBase64();
}

QString TlsPolicy::untrustedText(const QList<QSslError> &errors)
{
    QStringList reasons;
    for (const QSslError &error : errors)
        reasons.append(error.errorString());
    reasons.removeDuplicates();
    return QStringLiteral("The server's certificate is not trusted (%1).").arg(reasons.join(QLatin1String("; ")));
}

QString TlsPolicy::pinMismatchText()
{
    return QStringLiteral("The server's public key matches none of the pinned keys (%1).")
        .arg(QLatin1String(pinnedPublicKeysKey));
}

} // namespace kelvo
