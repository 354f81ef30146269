// SPDX-License-Identifier: Apache-2.0
#include "MediaTestSupport.h"
#include "StreamTestSupport.h"

#include "ConsoleCapture.h"

#include "api/network/OriginPolicy.h"
#include "core/Settings.h"
#include "i18n/LocalizeStrings.h"
#include "media/CompactStream.h"
#include "media/FullStream.h"
#include "media/UploadVideo.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace kelvo {
namespace {

using test::clips;
using test::drainMainQueue;
using test::TransferOutcome;
using test::waitUntil;
namespace strings = LocalizeStrings;

// A loopback listener on a port of its own that counts who comes (and reads nothing).
class Elsewhere : public QObject {
public:
    // Listens on a loopback port of its own, which makes it a second origin on the same machine.
    QTcpServer server;
    // Counts accepted connections; each case resets it before sending.
    int connections = 0;
    QByteArray received;

    // Port 0 lets the system choose a free port; serverPort() reports the one chosen.
    Elsewhere()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *peer = server.nextPendingConnection();
            // Parenting the socket to this listener ties its lifetime to the listener.
            peer->setParent(this);
            ++connections;
            // Anything a peer sends is kept in received.
            QObject::connect(peer, &QTcpSocket::readyRead, peer, [this, peer] { received += peer->readAll(); });
        });
    }
    QString address(const char *scheme, const QString &path) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3").arg(QLatin1String(scheme)).arg(server.serverPort()).arg(path);
    }
};

class LinkOriginTest : public test::ServerFixture {
protected:
    Elsewhere elsewhere;

    // The link the server hands out, moved to another host name for the same machine.
    QString onLocalhost() const { return link().replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost")); }

    // "full" maps to FullStream, "compact" to CompactStream, and any other mode to UploadVideo;
    // every strategy reports into the same outcome.
    static std::unique_ptr<StreamStrategy> strategy(const QString &mode, TransferOutcome &outcome)
    {
        if (mode == QLatin1String("full"))
            return std::make_unique<FullStream>(outcome.success(), outcome.failure());
        if (mode == QLatin1String("compact"))
            return std::make_unique<CompactStream>(outcome.success(), outcome.failure());
        return std::make_unique<UploadVideo>(outcome.success(), outcome.failure());
    }
};

// A link of another origin ends the transfer with the network text and a code of its own before
// anything is sent: no connection, no upgrade request, no token, in every recording mode.
TEST_F(LinkOriginTest, ALinkOfAnotherOriginIsRefusedBeforeAByteIsSent)
{
    struct Case {
        const char *name;
        const char *mode;
        std::function<QString()> server; // the host's address for the run (empty: the dev server's)
        std::function<QString()> link;
    };
    const QString streamPath = QStringLiteral("/stream/x");
    const QString uploadPath = QStringLiteral("/upload/x");
    // Each case has a link whose origin differs from the configured server's: by port, by host
    // name for the same machine, by a cleartext scheme while the server is https, or by an ftp
    // scheme.
    const Case cases[] = {
        {"full: another port", "full", {}, [&] { return elsewhere.address("ws", streamPath); }},
        {"compact: another port", "compact", {}, [&] { return elsewhere.address("ws", streamPath); }},
        {"video: another port", "video", {}, [&] { return elsewhere.address("http", uploadPath); }},
        {"full: another host name", "full", {}, [&] { return onLocalhost(); }},
        {"video: another host name", "video", {}, [&] { return onLocalhost(); }},
        {"full: ws behind https", "full",
         [&] { return QStringLiteral("https://127.0.0.1:%1").arg(elsewhere.server.serverPort()); },
         [&] { return elsewhere.address("ws", streamPath); }},
        {"video: http behind https", "video",
         [&] { return QStringLiteral("https://127.0.0.1:%1").arg(elsewhere.server.serverPort()); },
         [&] { return elsewhere.address("http", uploadPath); }},
        {"full: another scheme", "full", {}, [&] { return elsewhere.address("ftp", streamPath); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        nextCase();
        signIn();
        useConfig({{"recordingMode", c.mode}, {"initialSkip", 10}, {"coefficientSkip", 10}, {"minimumSkip", 14}});
        // A case without its own server address uses the fixture server's base URL.
        AppConfig::sharedInstance().setServerPath(c.server ? c.server() : server.baseUrl());
        // Reset per case, so a connection can only come from this case's transfer.
        elsewhere.connections = 0;
        // Captures console lines so the check below can confirm the refusal names its reason.
        test::ConsoleCapture console;
        TransferOutcome outcome;
        std::unique_ptr<StreamStrategy> transfer = strategy(QLatin1String(c.mode), outcome);
        transfer->send(test::ServerFixture::file(clips().frames150), c.link());
        // The refusal must be reported asynchronously, never from inside send().
        EXPECT_EQ(outcome.count(), 0) << "reported inside send()";
        ASSERT_TRUE(waitUntil([&] { return outcome.count() > 0; }, std::chrono::seconds(20)));
        // Running the queue and spinning a little longer lets any second, late report show up
        // before the count is checked.
        drainMainQueue();
        test::spin(std::chrono::milliseconds(200));
        ASSERT_EQ(outcome.failures.size(), 1);
        EXPECT_EQ(outcome.successes, 0);
        EXPECT_EQ(outcome.failures.first().localizedDescription(), strings::CommonStrings::networkConnectionError());
        // Comparing code names makes a mismatch print readable names instead of numbers.
        EXPECT_EQ(codeName(outcome.failures.first().code()), codeName(Error::Code::AddressRefused));
        // Nothing reached the other listener, and neither the stream nor the upload endpoint of
        // the fixture server saw the transfer.
        EXPECT_EQ(elsewhere.connections, 0);
        EXPECT_TRUE(server.streams().isEmpty());
        EXPECT_TRUE(server.uploads().isEmpty());
        // Accepts any of three messages: one naming the allowed-origins setting, one naming the
        // cleartext setting, or the https/wss-only text.
        EXPECT_TRUE(console.contains(QLatin1String(OriginPolicy::allowedLinkOriginsKey))
                    || console.contains(QLatin1String(OriginPolicy::allowCleartextKey))
                    || console.contains(QStringLiteral("only https and wss")))
            << console.lines().join(u'|').toStdString();
    }
}

// The host may name further origins: a link there goes through as one of the server's own.
TEST_F(LinkOriginTest, AnOriginTheHostListsIsAccepted)
{
    for (const char *mode : {"full", "video"}) {
        SCOPED_TRACE(mode);
        nextCase();
        signIn();
        useConfig({{"recordingMode", mode}, {"initialSkip", 10}, {"coefficientSkip", 10}, {"minimumSkip", 14}});
        // The second listed origin is the fixture server under the name localhost, which is
        // exactly the origin onLocalhost() produces.
        Settings::setValue(QLatin1String(OriginPolicy::allowedLinkOriginsKey),
                           QStringList{QStringLiteral("https://media.example"),
                                       QStringLiteral("http://localhost:%1").arg(server.port())});
        TransferOutcome outcome;
        std::unique_ptr<StreamStrategy> transfer = strategy(QLatin1String(mode), outcome);
        transfer->send(test::ServerFixture::file(clips().frames150), onLocalhost());
        // This wait allows 60 s, longer than the refusal cases, because here the whole clip is
        // actually transferred.
        ASSERT_TRUE(waitUntil([&] { return outcome.count() > 0; }, std::chrono::seconds(60)));
        drainMainQueue();
        EXPECT_EQ(outcome.successes, 1) << outcome.failureReason().toStdString();
        EXPECT_EQ(server.streams().size() + server.uploads().size(), 1);
        // Removing the setting keeps the next mode and later tests from seeing the extra origins.
        Settings::remove(QLatin1String(OriginPolicy::allowedLinkOriginsKey));
    }
}

} // namespace
} // namespace kelvo
