// SPDX-License-Identifier: Apache-2.0
#include "api/network/TlsPolicy.h"

#include "api/RunState.h"
#include "core/Settings.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslError>
#include <QSslKey>
#include <QSslSocket>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>

namespace kelvo {

namespace {

// A setting read as a list: INI files hand back text with commas as a list already.
QStringList settingEntries(const char *key)
{
    // A list value is returned whole, with no splitting.
    const QVariant value = Settings::value(QString::fromLatin1(key));
    if (value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantList)
        return value.toStringList();
    // Plain text stays one entry, so a PEM block with its line breaks is not split apart; blank
    // text gives no entries.
    const QString text = value.toString();
    return text.trimmed().isEmpty() ? QStringList() : QStringList{text};
}

// Reads an authority file: only a regular file that others cannot write, under the size limit.
// It is opened without blocking, so that a FIFO or a device never holds the reader, and judged on
// what was opened, so that nothing can be swapped in between.
std::optional<QByteArray> readAuthorityFile(const QString &path, QString *why)
{
    // O_CLOEXEC keeps the descriptor out of child processes, and O_NOCTTY keeps a terminal device
    // from becoming the controlling terminal.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    QFile file;
    // Once QFile holds the descriptor with AutoCloseHandle it closes it on every later return, so
    // only this failed open closes it by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *why = file.errorString();
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        *why = QStringLiteral("not a regular file");
        return std::nullopt;
    }
    // Only the others' write bit refuses the file; a group-writable file is accepted.
    if (info.st_mode & S_IWOTH) {
        *why = QStringLiteral("writable by others");
        return std::nullopt;
    }
    // The size on disk is checked first, so an oversized file is refused without reading it.
    if (info.st_size >= TlsPolicy::maximumAuthorityFileBytes) {
        *why = QStringLiteral("%1 bytes or larger").arg(TlsPolicy::maximumAuthorityFileBytes);
        return std::nullopt;
    }
    // At most the limit is read. Getting exactly that many bytes means the file now holds at least
    // the limit, so it is refused like an oversized one.
    QByteArray pem = file.read(TlsPolicy::maximumAuthorityFileBytes);
    if (pem.size() >= TlsPolicy::maximumAuthorityFileBytes) { // it grew while being read
        *why = QStringLiteral("%1 bytes or larger").arg(TlsPolicy::maximumAuthorityFileBytes);
        return std::nullopt;
    }
    return pem;
}

// The certificates of one entry of the trusted-authorities setting: PEM text, or a PEM file.
QList<QSslCertificate> certificatesOf(const QString &entry, QString *problem)
{
    const QString trimmed = entry.trimmed();
    // A blank entry yields no certificates and no problem.
    if (trimmed.isEmpty())
        return {};
    QByteArray pem;
    QString origin;
    // Any entry containing "-----BEGIN" is taken as PEM text; everything else is taken as a path.
    if (trimmed.contains(QLatin1String("-----BEGIN"))) {
        pem = trimmed.toUtf8();
        origin = QStringLiteral("its PEM text");
    } else {
        QString why;
        std::optional<QByteArray> read = readAuthorityFile(trimmed, &why);
        if (!read) {
            *problem = QStringLiteral("%1: cannot read %2 (%3)")
                           .arg(QLatin1String(TlsPolicy::trustedCertificatesKey), trimmed, why);
            return {};
        }
        pem = *read;
        origin = trimmed;
    }
    QList<QSslCertificate> certificates = QSslCertificate::fromData(pem, QSsl::Pem);
    // Null certificates are dropped, so text with no parsable block ends in the problem below
    // rather than an empty trust.
    certificates.removeIf([](const QSslCertificate &certificate) { return certificate.isNull(); });
    if (certificates.isEmpty()) {
        *problem = QStringLiteral("%1: no PEM certificate in %2")
                       .arg(QLatin1String(TlsPolicy::trustedCertificatesKey), origin);
    }
    return certificates;
}

struct Authorities {
    QList<QSslCertificate> certificates;
    QString problem;
};

// Stops at the first entry with a problem; certificates from earlier entries stay in the result
// beside it. certificatesOf only writes the problem on failure, so no reason is overwritten.
Authorities loadAuthorities(const QStringList &entries)
{
    Authorities loaded;
    for (const QString &entry : entries) {
        loaded.certificates += certificatesOf(entry, &loaded.problem);
        if (!loaded.problem.isEmpty())
            break;
    }
    return loaded;
}

// The authorities of the run: read once per run (and again only if the setting changes), on a
// thread of their own.
struct AuthorityCache {
    QMutex mutex;
    // The setting entries that `loaded` was started for, compared on every call.
    QStringList entries;
    std::shared_future<Authorities> loaded;
};

AuthorityCache &authorityCache()
{
    static AuthorityCache cache;
    return cache;
}

// The reset is registered with RunState during static initialisation, and the bool exists only to
// run it. An invalid future makes the next authorities() start a fresh read.
[[maybe_unused]] const bool authoritiesPerRun = RunState::resetsWithEachRun([] {
    AuthorityCache &cache = authorityCache();
    QMutexLocker lock(&cache.mutex);
    cache.entries.clear();
    cache.loaded = {};
});

std::shared_future<Authorities> authorities()
{
    // The setting is read outside the lock. Equal entries reuse the running or finished future, so
    // concurrent callers share one read, while changed entries start a new one.
    const QStringList entries = settingEntries(TlsPolicy::trustedCertificatesKey);
    AuthorityCache &cache = authorityCache();
    QMutexLocker lock(&cache.mutex);
    if (!cache.loaded.valid() || cache.entries != entries) {
        cache.entries = entries;
        // std::async with launch::async runs the read on its own thread. The future is shared so
        // that every caller may wait on it.
        cache.loaded = std::async(std::launch::async, loadAuthorities, entries).share();
    }
    return cache.loaded;
}

} // namespace

void TlsPolicy::prepare()
{
    // Starting the read ahead of time lets a later current() wait less, or not at all.
    authorities();
}

TlsPolicy TlsPolicy::current()
{
    TlsPolicy policy;
    // The policy starts from Qt's default configuration, so the system authorities stay and the
    // configured ones are added to them.
    policy.m_configuration = QSslConfiguration::defaultConfiguration();
    // A client verifies its peer by default; stated here so that nothing can loosen it unnoticed.
    policy.m_configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);

    const std::shared_future<Authorities> read = authorities();
    // get() blocks until the file reading has finished.
    const Authorities &loaded = read.get();
    policy.m_authorities = loaded.certificates;
    // With a problem, the policy returns carrying its reason; its authorities are kept in the
    // policy but not added to the configuration, and no pins are read.
    if (!loaded.problem.isEmpty()) {
        policy.m_problem = loaded.problem;
        return policy;
    }
    if (!policy.m_authorities.isEmpty())
        policy.m_configuration.addCaCertificates(policy.m_authorities);

    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    for (const QString &entry : settingEntries(pinnedPublicKeysKey)) {
        // Each entry is split on commas and white space. Each pin must decode as strict base64 to
        // exactly 32 bytes, the size of a SHA-256 digest, so 44 characters with one "=" pass. The
        // first bad pin returns with the pins before it kept.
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
    // Without pins every certificate is accepted here; only pins narrow it.
    if (m_pins.isEmpty())
        return true;
    // The pin is decoded back to the raw digest to compare with the stored pins. A null
    // certificate or an empty key gives an empty pin, which is refused whenever pins are set.
    const QByteArray pin = QByteArray::fromBase64(publicKeyPin(serverCertificate));
    return !pin.isEmpty() && m_pins.contains(pin);
}

bool TlsPolicy::sameTrust(const TlsPolicy &other) const
{
    // Two policies compare equal in trust when their problem, authorities and pins match, whatever
    // else their Qt configurations hold.
    return m_problem == other.m_problem && m_authorities == other.m_authorities && m_pins == other.m_pins;
}

QByteArray TlsPolicy::publicKeyPin(const QSslCertificate &certificate)
{
    if (certificate.isNull())
        return {};
    // The digest covers the DER encoding of the certificate's public key as Qt gives it; the
    // result is 44 base64 characters.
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
    // Duplicates are removed so that one reason reported for several certificates of a chain
    // appears once in the "; "-joined list.
    reasons.removeDuplicates();
    return QStringLiteral("The server's certificate is not trusted (%1).").arg(reasons.join(QLatin1String("; ")));
}

QString TlsPolicy::pinMismatchText()
{
    return QStringLiteral("The server's public key matches none of the pinned keys (%1).")
        .arg(QLatin1String(pinnedPublicKeysKey));
}

} // namespace kelvo
