// SPDX-License-Identifier: Apache-2.0
// HTTPS: the server's certificate is verified by default, a host adds its own authorities or
// pins the server's key through the settings, and a refused server sees no request.

#include "DevServer.h"
#include "SdkStateGuard.h"
#include "TestSupport.h"

#include "api/AppConfig.h"
#include "api/RunState.h"
#include "api/network/TlsPolicy.h"
#include "api/services/UserService.h"
#include "core/Settings.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace kelvo {
namespace {

// Builds the path of a TLS fixture under the test data's "tls" folder. Callers append the
// extension themselves, as in fixture("server") + ".pem".
QString fixture(const char *name)
{
    return test::testDataPath(QStringLiteral("tls/") + QLatin1String(name));
}

QByteArray fixtureText(const char *name)
{
    QFile file(fixture(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll().trimmed();
}

// The pins the fixtures' script computed with the openssl program.
QString serverPin()
{
    return QString::fromLatin1(fixtureText("server.pin"));
}
QString otherPin()
{
    return QString::fromLatin1(fixtureText("self-signed.pin"));
}

// Each fixture certificate's computed pin must equal the one stored beside it. A null certificate
// yields an empty pin rather than a digest.
TEST(TlsPolicy, APinIsTheDigestOfTheCertificatesSubjectPublicKeyInfo)
{
    for (const char *name : {"server", "self-signed"}) {
        SCOPED_TRACE(name);
        // fromPath returns every certificate in the file. Exactly one is required, so the pin is
        // compared against the certificate it was computed from.
        const QList<QSslCertificate> certificates = QSslCertificate::fromPath(fixture(name) + QStringLiteral(".pem"));
        ASSERT_EQ(certificates.size(), 1);
        EXPECT_EQ(TlsPolicy::publicKeyPin(certificates.first()), fixtureText((std::string(name) + ".pin").c_str()));
    }
    EXPECT_TRUE(TlsPolicy::publicKeyPin(QSslCertificate()).isEmpty());
}

// Each case sets one or both settings in a sandbox and reads the resulting policy. A refused case
// only checks that the problem text names the offending key. An accepted case also checks the
// authority count on top of the system's, that peers are verified, and the pin count.
TEST(TlsPolicy, ReadsBothSettingsInEveryFormAndNamesTheOneItCannotUse)
{
    const QString caText = QString::fromLatin1(fixtureText("ca.pem"));
    struct Case {
        const char *name;
        QVariant authorities;
        QVariant pins;
        int addedAuthorities; // -1: the settings are refused
        int pinCount;
        // Substring the problem text must contain when the settings are refused; empty for
        // accepted cases.
        const char *problemNames;
    };
    // One string may hold several pins separated by a comma and whitespace: two pins, ", " and a
    // trailing newline count as 2. A 20-byte digest is refused as the wrong length. One bad entry
    // refuses the whole list rather than keeping the good pin beside it.
    const Case cases[] = {
        {"nothing set", {}, {}, 0, 0, ""},
        {"a PEM file", fixture("ca.pem"), {}, 1, 0, ""},
        {"PEM text", caText, {}, 1, 0, ""},
        {"a list of files", QStringList{fixture("ca.pem"), fixture("self-signed.pem")}, {}, 2, 0, ""},
        {"one pin", {}, serverPin(), 0, 1, ""},
        {"pins in one text", {}, serverPin() + QStringLiteral(", ") + otherPin() + QStringLiteral("\n"), 0, 2, ""},
        {"a list of pins", {}, QStringList{serverPin(), otherPin()}, 0, 2, ""},
        {"a missing file", QStringLiteral("/nonexistent/ca.pem"), {}, -1, 0, TlsPolicy::trustedCertificatesKey},
        {"a file without a certificate", fixture("server.key"), {}, -1, 0, TlsPolicy::trustedCertificatesKey},
        {"a pin that is not base64", {}, QStringLiteral("not base64!"), -1, 0, TlsPolicy::pinnedPublicKeysKey},
        {"a digest of the wrong length",
         {},
         QString::fromLatin1(QByteArray(20, 'x').toBase64()),
         -1,
         0,
         TlsPolicy::pinnedPublicKeysKey},
        {"a good pin beside a bad one",
         {},
         QStringList{serverPin(), QStringLiteral("abc")},
         -1,
         0,
         TlsPolicy::pinnedPublicKeysKey},
    };
    // Counted once before the loop: the policy adds the host's authorities to the default set, so
    // each accepted case expects this count plus its addedAuthorities.
    const qsizetype systemAuthorities = QSslConfiguration::defaultConfiguration().caCertificates().size();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh sandbox per case keeps one case's settings from leaking into the next.
        test::SettingsSandbox sandbox;
        if (c.authorities.isValid())
            Settings::setValue(QLatin1String(TlsPolicy::trustedCertificatesKey), c.authorities);
        if (c.pins.isValid())
            Settings::setValue(QLatin1String(TlsPolicy::pinnedPublicKeysKey), c.pins);
        Settings::sync();
        // No run is open here, so current() reads the settings as they stand for each case.
        const TlsPolicy policy = TlsPolicy::current();
        if (c.addedAuthorities < 0) {
            // A refused case stops here: the configuration and pins of a refused policy are not
            // compared.
            EXPECT_TRUE(policy.problem().contains(QLatin1String(c.problemNames))) << policy.problem().toStdString();
            continue;
        }
        EXPECT_TRUE(policy.problem().isEmpty()) << policy.problem().toStdString();
        EXPECT_EQ(policy.configuration().caCertificates().size(), systemAuthorities + c.addedAuthorities);
        // Adding authorities or pins never turns peer verification off.
        EXPECT_EQ(policy.configuration().peerVerifyMode(), QSslSocket::VerifyPeer);
        EXPECT_EQ(policy.pins().size(), c.pinCount);
    }
}

// An authority file is read only when it is a regular file that others cannot write, under
// 1 MiB; a FIFO is neither waited for nor read.
TEST(TlsPolicy, ReadsOnlyAPlainAuthorityFileOfItsOwner)
{
    // The temporary folder holds every written case and the FIFO, and is removed with them when
    // the test ends.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // ca.size() is this text's length, which the size cases below subtract to land on exact
    // totals.
    const QByteArray ca = fixtureText("ca.pem") + '\n';
    // Writes the content, then applies the case's permissions after closing, and returns the path
    // for the case table.
    const auto write = [&](const char *name, const QByteArray &content, QFile::Permissions permissions) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        EXPECT_TRUE(QFile::setPermissions(path, permissions));
        return path;
    };
    // Owner read and write only; cases add group or other bits on top of this.
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    const QString fifo = dir.filePath(QStringLiteral("fifo.pem"));
    // Mode 0600 keeps the FIFO from being writable by others, so its rejection can only come from
    // its type.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The test holds both ends, with a certificate waiting in it.
    const int fifoEnd = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fifoEnd, 0);
    // The whole certificate must fit into the pipe in one write. The read at the end checks that
    // these bytes are still there.
    ASSERT_EQ(::write(fifoEnd, ca.constData(), ca.size()), ca.size());

    struct Case {
        const char *name;
        QString path;
        const char *why; // empty: read
    };
    // "just under the limit" totals maximumAuthorityFileBytes - 1 bytes (ca.size() plus the
    // padding) and is read. "at the limit" totals exactly maximumAuthorityFileBytes and is
    // refused, so only sizes strictly below the limit are accepted.
    const Case cases[] = {
        {"a plain file", write("plain.pem", ca, ownerOnly | QFile::ReadGroup | QFile::ReadOther), ""},
        {"just under the limit",
         write("large.pem", ca + QByteArray(TlsPolicy::maximumAuthorityFileBytes - ca.size() - 1, '\n'), ownerOnly),
         ""},
        {"writable by others", write("open.pem", ca, ownerOnly | QFile::ReadOther | QFile::WriteOther),
         "writable by others"},
        {"at the limit",
         write("huge.pem", ca + QByteArray(TlsPolicy::maximumAuthorityFileBytes - ca.size(), '\n'), ownerOnly),
         "bytes or larger"},
        {"a FIFO", fifo, "not a regular file"},
        {"a folder", dir.path(), "not a regular file"},
    };
    const qsizetype systemAuthorities = QSslConfiguration::defaultConfiguration().caCertificates().size();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::SettingsSandbox sandbox;
        Settings::setValue(QLatin1String(TlsPolicy::trustedCertificatesKey), c.path);
        QElapsedTimer clock;
        clock.start();
        const TlsPolicy policy = TlsPolicy::current();
        // The test keeps the FIFO's write end open, so reading it to end of file would block. This
        // bound makes a slow open or read of any case fail instead of passing unnoticed.
        EXPECT_LT(clock.elapsed(), 5000);
        // An empty `why` marks an accepted case, which must add exactly one authority to the
        // system's.
        if (!*c.why) {
            EXPECT_TRUE(policy.problem().isEmpty()) << policy.problem().toStdString();
            EXPECT_EQ(policy.configuration().caCertificates().size(), systemAuthorities + 1);
            continue;
        }
        EXPECT_TRUE(policy.problem().contains(QLatin1String(c.why))) << policy.problem().toStdString();
        // Every refusal also names the setting, so a host can tell which key to correct.
        EXPECT_TRUE(policy.problem().contains(QLatin1String(TlsPolicy::trustedCertificatesKey)));
    }
    // Everything written into the FIFO is still there.
    QByteArray left(ca.size() + 1, '\0');
    // Asking for one byte more than was written and getting exactly ca.size() shows the policy
    // consumed nothing from the pipe. O_NONBLOCK keeps this read from waiting for the extra byte.
    EXPECT_EQ(::read(fifoEnd, left.data(), left.size()), ca.size());
    ::close(fifoEnd);
}

// The authority file is read once per run: a change during the run is seen by the next one.
TEST(TlsPolicy, ReadsTheAuthorityFileOncePerRun)
{
    test::SdkStateGuard state;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ca.pem"));
    ASSERT_TRUE(QFile::copy(fixture("ca.pem"), path));
    test::SettingsSandbox sandbox;
    Settings::setValue(QLatin1String(TlsPolicy::trustedCertificatesKey), path);
    // A run must be open for the policy to be held across calls. Nothing in this test connects to
    // port 1.
    RunState::begin(QStringLiteral("https://127.0.0.1:1"));
    // prepare() reads the authority file for this run; the assertion after it shows the file was
    // accepted.
    TlsPolicy::prepare();
    ASSERT_TRUE(TlsPolicy::current().problem().isEmpty());

    // Owner read and write make the copied file writable for the rewrite, whatever mode the
    // fixture had.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("no certificate here\n");
    file.close();
    // The file now holds no certificate, yet current() still reports no problem, so within the run
    // it returns what prepare() read.
    EXPECT_TRUE(TlsPolicy::current().problem().isEmpty()) << "read again within the run";

    RunState::end();
    // Once the run has ended, current() reads the rewritten file and reports that it holds no PEM
    // certificate.
    EXPECT_TRUE(TlsPolicy::current().problem().contains(QLatin1String("no PEM certificate")));
}

// A TLS development server of the test's own, and the SDK pointed at it without tokens.
class Https : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a TLS backend neither the server nor the client could speak HTTPS, so the tests
        // are skipped rather than failed.
        if (!QSslSocket::supportsSsl())
            GTEST_SKIP() << "no TLS backend";
    }

    // Starts the server with the fixtures' certificate `name` ("server", "self-signed"), or
    // plain HTTP for an empty name.
    void serve(const char *name)
    {
        // Each call replaces and destroys the previous server, so a case starts with its own
        // certificate and empty logs.
        server = std::make_unique<devserver::DevServer>();
        if (*name) {
            QString error;
            ASSERT_TRUE(
                server->useTls(fixture(name) + QStringLiteral(".pem"), fixture(name) + QStringLiteral(".key"), &error))
                << error.toStdString();
        }
        ASSERT_TRUE(server->listen());
        // Every SDK request in these tests goes to the server just started.
        AppConfig::sharedInstance().setServerPath(server->baseUrl());
    }

    // Result of one registration: whether the response carried OAuth information, and the
    // localized error text when it failed.
    struct Outcome {
        bool registered = false;
        QString error;
    };

    // Registers through the SDK's own service and waits for its one callback.
    Outcome registration(UserService &service)
    {
        Outcome outcome;
        int calls = 0;
        service.registerUser(
            QStringLiteral("0000000000"), QStringLiteral("AB-123"),
            [&](const std::optional<BaseResponse<Register>> &record) {
                // Success requires the record, its message and its OAuth information to be
                // present; any one missing counts as not registered.
                outcome.registered = record && record->message && record->message->oauthInformation;
                ++calls;
            },
            [&](const Error &error) {
                outcome.error = error.localizedDescription();
                ++calls;
            });
        // Waits up to 20 seconds for either callback. Both callbacks increment calls, so a second
        // callback shows up in the check below.
        EXPECT_TRUE(test::waitUntil([&] { return calls > 0; }, std::chrono::seconds(20)));
        // Whatever reached the server has been logged by now.
        test::spin(std::chrono::milliseconds(200));
        // Exactly one callback, success or failure, must have run.
        EXPECT_EQ(calls, 1);
        return outcome;
    }
    // Uses a fresh UserService for each call. PinsSetLaterHoldForAConnectionAlreadyOpen passes one
    // service twice instead.
    Outcome registration()
    {
        UserService service;
        return registration(service);
    }

    // Trusts `authorities` besides the system's (none when invalid), registers, and checks the end:
    // with no `refusal`, one registration reached the server; else the error names `refusal` and
    // nothing reached the server.
    void expectRegistration(const QVariant &authorities, const char *refusal)
    {
        // The key is removed first so a case without authorities does not inherit the previous
        // case's value.
        Settings::remove(QLatin1String(TlsPolicy::trustedCertificatesKey));
        if (authorities.isValid())
            Settings::setValue(QLatin1String(TlsPolicy::trustedCertificatesKey), authorities);
        const Outcome outcome = registration();
        if (!*refusal) {
            EXPECT_TRUE(outcome.registered) << outcome.error.toStdString();
            // Exactly one registration request reached /users.
            EXPECT_EQ(server->requestsTo(QStringLiteral("/users")).size(), 1);
            return;
        }
        EXPECT_FALSE(outcome.registered);
        EXPECT_TRUE(outcome.error.contains(QLatin1String(refusal))) << outcome.error.toStdString();
        // A refusal must come before anything is logged, so the whole log stays empty, not only
        // /users.
        EXPECT_TRUE(server->requests().isEmpty());
    }

    // Declared before server, so it is destroyed after the server.
    test::SdkStateGuard state;
    // Null until serve() is called.
    std::unique_ptr<devserver::DevServer> server;
};

// The default authorities alone do not trust the fixtures' server. The host's authority may be
// given as a path or as PEM text. Trusting that authority does not extend to a self-signed
// certificate it did not issue, and an unreadable authority file is refused under its setting's
// name.
TEST_F(Https, TheServersCertificateIsVerifiedAgainstTheSystemAndTheHostsAuthorities)
{
    struct Case {
        const char *name;
        const char *certificate;
        QVariant authorities;
        const char *refusal; // empty: the registration passes
    };
    const Case cases[] = {
        {"an unknown authority", "server", {}, "not trusted"},
        {"the host's authority, by file", "server", fixture("ca.pem"), ""},
        {"the host's authority, as text", "server", QString::fromLatin1(fixtureText("ca.pem")), ""},
        {"self-signed", "self-signed", {}, "self-signed"},
        {"self-signed beside the host's authority", "self-signed", fixture("ca.pem"), "not trusted"},
        {"self-signed and trusted by the host itself", "self-signed", fixture("self-signed.pem"), ""},
        {"an authority file that cannot be read", "server", QStringLiteral("/nonexistent/ca.pem"),
         TlsPolicy::trustedCertificatesKey},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh server per case gives each case an empty request log for the checks in
        // expectRegistration.
        serve(c.certificate);
        expectRegistration(c.authorities, c.refusal);
    }
}

// A pin is checked on top of authority verification. A matching pin without the authority is still
// refused as not trusted, and a value that is not a digest is reported under the pin setting.
TEST_F(Https, APinnedKeyMustMatchTheServersAndTheHandshakeStillCounts)
{
    struct Case {
        const char *name;
        QVariant authorities;
        QVariant pins;
        const char *refusal;
    };
    const Case cases[] = {
        {"the server's pin", fixture("ca.pem"), serverPin(), ""},
        {"the server's among others", fixture("ca.pem"), QStringList{otherPin(), serverPin()}, ""},
        {"another key's pin", fixture("ca.pem"), otherPin(), "pinned"},
        {"a pin does not replace the authority", {}, serverPin(), "not trusted"},
        {"a pin that is no digest", fixture("ca.pem"), QStringLiteral("sha256"), TlsPolicy::pinnedPublicKeysKey},
    };
    // One server serves every case, so its logs are cleared per case for the empty-log check on
    // refusal.
    serve("server");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server->clearLogs();
        // Every case sets pins, so none needs removing between cases; expectRegistration resets
        // the authorities itself.
        Settings::setValue(QLatin1String(TlsPolicy::pinnedPublicKeysKey), c.pins);
        expectRegistration(c.authorities, c.refusal);
    }
}

// A kept-alive connection is not handshaken again: a pin set after it opened still holds, and
// the second request never reaches the server.
TEST_F(Https, PinsSetLaterHoldForAConnectionAlreadyOpen)
{
    serve("server");
    Settings::setValue(QLatin1String(TlsPolicy::trustedCertificatesKey), fixture("ca.pem"));
    UserService service;
    // The first registration on this service succeeds with the authority trusted and no pin set.
    ASSERT_TRUE(registration(service).registered);
    // This pin does not match the server's key.
    Settings::setValue(QLatin1String(TlsPolicy::pinnedPublicKeysKey), otherPin());
    const Outcome outcome = registration(service);
    EXPECT_FALSE(outcome.registered);
    EXPECT_TRUE(outcome.error.contains(QLatin1String("pinned"))) << outcome.error.toStdString();
    // The count stays at the one registration made before the pin was set.
    EXPECT_EQ(server->requestsTo(QStringLiteral("/users")).size(), 1);
}

// Cleartext to this machine still registers with a non-matching pin set. For an address that is
// not local, CleartextGoesOnlyToThisMachine shows pins refuse http outright.
TEST_F(Https, PinsLeavePlainHttpAlone)
{
    serve("");
    Settings::setValue(QLatin1String(TlsPolicy::pinnedPublicKeysKey), otherPin());
    EXPECT_TRUE(registration().registered);
}

} // namespace
} // namespace kelvo
