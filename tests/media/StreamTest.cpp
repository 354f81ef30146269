// SPDX-License-Identifier: Apache-2.0
#include "MediaTestSupport.h"
#include "StreamTestSupport.h"

#include "i18n/LocalizeStrings.h"
#include "media/CompactStream.h"
#include "media/FullStream.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using devserver::StreamRecord;
using test::clips;
using test::drainMainQueue;
using test::TransferOutcome;
using test::waitUntil;
namespace strings = LocalizeStrings;

// Builds the configuration a test installs with useConfig. The socketTimeOut values are in
// seconds, since the request test expects a connect value of 12 to become 12000 ms.
QJsonObject streamConfig(const char *mode, qint64 initialSkip, qint64 coefficientSkip, qint64 minimumSkip)
{
    return {{"recordingMode", mode},
            {"initialSkip", initialSkip},
            {"coefficientSkip", coefficientSkip},
            {"minimumSkip", minimumSkip},
            {"socketTimeOut", QJsonObject{{"connect", 10}, {"read", 30}, {"write", 30}}}};
}

// Encodes a value exactly as the stream encodes its pings, so a pong built from it reads like the
// server echoing that ping.
QByteArray le(qint64 value)
{
    return FullStream::pingPayload(value);
}

// The same half-open run as in the sampling tests, as a QList to match StreamRecord's fields.
QList<qint64> range(qint64 from, qint64 to, qint64 step = 1)
{
    QList<qint64> values;
    for (qint64 v = from; v < to; v += step)
        values.append(v);
    return values;
}

class StreamTest : public test::ServerFixture {
protected:
    // Only valid when the server has recorded at least one stream.
    const StreamRecord &lastStream() const { return server.streams().last(); }
    // Checks for an empty list first so that lastStream() is never called without a stream. A
    // stream still Open counts as not ended.
    bool streamEnded() const { return !server.streams().isEmpty() && lastStream().end != StreamRecord::End::Open; }
};

TEST_F(StreamTest, FullModeSendsEveryFrameAfterItsPingThenTheListAndCloses)
{
    useConfig(streamConfig("full", 10, 10, 14)); // step (150 - 10) / 10 = 14, equal to the minimum
    TransferOutcome outcome;
    FullStream stream(outcome.success(), outcome.failure());
    stream.send(test::ServerFixture::file(clips().frames150), link());
    // Waits for both the callback and the server's record of the close, so the record inspected
    // below is complete.
    ASSERT_TRUE(waitUntil([&] { return outcome.count() > 0 && streamEnded(); }, std::chrono::seconds(60)));
    EXPECT_EQ(outcome.successes, 1);
    EXPECT_TRUE(outcome.failures.isEmpty()) << outcome.failureReason().toStdString();
    // Every callback ran on the main thread.
    EXPECT_FALSE(outcome.offMainQueue);

    const StreamRecord &record = lastStream();
    EXPECT_EQ(record.handshakeHeaders.size() > 0, true);
    EXPECT_EQ(devserver::headerValue(record.handshakeHeaders, "Authorization"),
              "bearer " + tokens.accessToken.toUtf8());
    EXPECT_EQ(devserver::headerValue(record.handshakeHeaders, "User-Agent"), QByteArray("okhttp"));

    // Every frame, in order, announced by its 8-byte little-endian index; then -1.
    EXPECT_EQ(record.pings, range(0, 150) + QList<qint64>{-1});
    // 150 frame pings plus the final -1 end marker.
    ASSERT_EQ(record.rawPings.size(), 151);
    // Index 7 as eight little-endian bytes. Below, 149 is 0x95, and -1 is eight 0xff bytes.
    EXPECT_EQ(record.rawPings[7], QByteArray::fromHex("0700000000000000"));
    EXPECT_EQ(record.rawPings[149], QByteArray::fromHex("9500000000000000"));
    EXPECT_EQ(record.rawPings[150], QByteArray::fromHex("ffffffffffffffff"));
    EXPECT_EQ(record.unpairedImages, 0);

    // Each image is the frame its ping names, as a JPEG under 30 KiB.
    ASSERT_EQ(record.frames.size(), 150);
    for (const devserver::StreamFrame &frame : record.frames) {
        SCOPED_TRACE(frame.index);
        EXPECT_TRUE(frame.image.startsWith("\xff\xd8\xff"));
        EXPECT_LT(frame.image.size(), 30 * 1024);
        // Decodes the JPEG and reads the frame number drawn into its top rows; it must be the
        // index its ping announced.
        EXPECT_EQ(test::frameCode(QImage::fromData(frame.image)), frame.index);
    }

    // The list, as one indented JSON text, then a normal close.
    ASSERT_TRUE(record.li.has_value());
    // The selection for step (150 - 10) / 10 = 14, sent as text only in full mode, after all the
    // frames.
    EXPECT_EQ(*record.li, (QList<qint64>{10, 24, 38, 52, 66, 80, 94, 108, 122, 136}));
    ASSERT_EQ(record.texts.size(), 1);
    // A newline shows the JSON text is indented rather than compact.
    EXPECT_TRUE(record.texts.first().contains('\n'));
    EXPECT_EQ(QJsonDocument::fromJson(record.texts.first()).object().keys(), QStringList{"li"});
    EXPECT_EQ(record.end, StreamRecord::End::ClosedByClient);
    // 1000 is the WebSocket normal-closure code.
    EXPECT_EQ(record.clientCloseCode, 1000);
    // At least one acknowledgement for each of the 151 pings sent.
    EXPECT_GE(stream.pongCounter(), 151);
}

TEST_F(StreamTest, CompactModeSendsOnlyTheSelectedFramesAndClosesAtTheCount)
{
    struct Case {
        const char *name;
        QString clip;
        QJsonObject config;
        QList<qint64> selected;
    };
    // With minimum 5, frames150 gives step (150 - 10) / 10 = 14 and selects 10, 24, …, 136.
    const Case cases[] = {
        {"150 frames", clips().frames150, streamConfig("compact", 10, 10, 5), range(10, 150, 14)},
        // 4.9 s × ⌊29.97⌋ = 142.1: 142 frames, so the step is (142 - 2) / 10 = 14.
        {"4.9 s at 29.97 fps", clips().ntsc49, streamConfig("compact", 2, 10, 14), range(2, 142, 14)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets earlier cases' streams so that lastStream() and the frame checks describe this
        // case only.
        server.clearLogs();
        useConfig(c.config);
        TransferOutcome outcome;
        CompactStream stream(outcome.success(), outcome.failure());
        stream.send(test::ServerFixture::file(c.clip), link());
        ASSERT_TRUE(waitUntil([&] { return outcome.count() > 0 && streamEnded(); }, std::chrono::seconds(60)));
        EXPECT_EQ(outcome.successes, 1);
        EXPECT_TRUE(outcome.failures.isEmpty()) << outcome.failureReason().toStdString();

        const StreamRecord &record = lastStream();
        // Compact mode pings only the selected indices, and adds no -1 marker.
        EXPECT_EQ(record.pings, c.selected);
        ASSERT_EQ(record.frames.size(), c.selected.size());
        for (qsizetype i = 0; i < record.frames.size(); ++i) {
            EXPECT_EQ(record.frames[i].index, c.selected[i]);
        }
        // Only frames150 carries frame numbers in its pictures, so the pixel check is skipped for
        // the NTSC clip.
        if (c.clip == clips().frames150) {
            for (const devserver::StreamFrame &frame : record.frames) {
                EXPECT_EQ(test::frameCode(QImage::fromData(frame.image)), frame.index);
            }
        }
        // Unlike full mode, compact mode sends no list text.
        EXPECT_TRUE(record.texts.isEmpty());
        EXPECT_FALSE(record.li.has_value());
        EXPECT_EQ(record.end, StreamRecord::End::ClosedByClient);
        EXPECT_EQ(record.clientCloseCode, 1000);
    }
}

TEST_F(StreamTest, RejectsClipsTheSamplingRuleCannotServeBeforeConnecting)
{
    struct Case {
        const char *name;
        QString clip;
        QJsonObject config;
    };
    // The same settings as an accepted case, but with minimumSkip left out entirely rather than
    // set to a value.
    QJsonObject noMinimum = streamConfig("full", 10, 10, 1);
    noMinimum.remove("minimumSkip");
    const Case cases[] = {
        {"step 14 under a minimum of 15", clips().frames150, streamConfig("full", 10, 10, 15)},
        {"142 frames: step 14 under 15", clips().ntsc49, streamConfig("compact", 2, 10, 15)},
        {"no minimumSkip", clips().frames150, noMinimum},
        {"no configuration", clips().frames150, {}},
        {"coefficient 0", clips().frames150, streamConfig("full", 10, 0, 0)},
        {"step of 0", clips().frames150, streamConfig("full", 150, 10, 0)},
        {"negative step", clips().frames150, streamConfig("full", 200, 10, -10)},
        // Settings whose step passes but which select no frame of the clip.
        {"negative coefficient, initial skip past the end", clips().frames150, streamConfig("full", 200, -10, 1)},
        {"compact: negative coefficient", clips().frames150, streamConfig("compact", 200, -10, 1)},
        {"negative initial skip", clips().frames150, streamConfig("full", -20, 10, 1)},
        {"initial skip far before the clip", clips().frames150, streamConfig("compact", -1000, 1, 1)},
        {"no video track: 0 frames", clips().audioOnly, streamConfig("full", 0, 1, 0)},
        {"not a movie", clips().notMedia, streamConfig("full", 0, 1, 0)},
        {"missing file", QStringLiteral("/nonexistent/clip.mp4"), streamConfig("full", 0, 1, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An empty object stands for no configuration at all, so the shared config is cleared
        // instead of decoded.
        if (c.config.isEmpty())
            AppConfig::sharedInstance().setConfig(std::nullopt);
        else
            useConfig(c.config);
        TransferOutcome outcome;
        // CompactStream derives from FullStream, so both kinds fit the same pointer; any mode
        // other than "compact" builds a FullStream.
        std::unique_ptr<FullStream> stream = c.config["recordingMode"] == QStringLiteral("compact")
                                                 ? std::make_unique<CompactStream>(outcome.success(), outcome.failure())
                                                 : std::make_unique<FullStream>(outcome.success(), outcome.failure());
        stream->send(test::ServerFixture::file(c.clip), link());
        // The failure is posted rather than called from inside send(), so nothing is counted yet.
        EXPECT_EQ(outcome.count(), 0) << "reported inside send()";
        ASSERT_TRUE(waitUntil([&] { return outcome.count() > 0; }));
        // Lets any further queued callbacks run, so the single-failure check below would catch a
        // second report.
        drainMainQueue();
        EXPECT_EQ(outcome.successes, 0);
        ASSERT_EQ(outcome.failures.size(), 1);
        // Every rejection, including a missing file or a text file, reports the same low-quality
        // reason.
        EXPECT_EQ(outcome.failureReason(), strings::Recordering::lowQualityVideo());
        // No socket was created, because the rejection happens before connecting.
        EXPECT_EQ(stream->webSocket(), nullptr);
    }
    // Across all the cases the server saw neither a stream nor an HTTP request.
    EXPECT_TRUE(server.streams().isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(StreamTest, EveryFailureEndsTheTransferWithOneFailureCallback)
{
    struct Case {
        const char *name;
        std::function<QString()> target;
        std::function<void()> arrange;
        bool (*check)(const TransferOutcome &);
    };
    const Case cases[] = {
        {"a target that is not a URL", [] { return QStringLiteral("not a url"); }, [] {},
         [](const TransferOutcome &o) { return o.failureReason() == strings::CommonStrings::communicationError(); }},
        {"an empty target", [] { return QString(); }, [] {},
         [](const TransferOutcome &o) { return o.failureReason() == strings::CommonStrings::communicationError(); }},
        {"a session the server does not know",
         [this] { return link().replace(tokens.sessionId, QStringLiteral("nobody")); }, [] {},
         [](const TransferOutcome &o) { return o.failures.first().isHttp(); }},
        {"no access token", [this] { return link(); },
         [] { AuthInterceptor::sharedInstance().setOauthInformation(std::nullopt); },
         [](const TransferOutcome &o) { return o.failures.first().isHttp(); }},
        {"the server drops the stream after 5 frames", [this] { return link(); },
         [this] { server.settings().scenarios.dropStreamAfterFrames = 5; },
         [](const TransferOutcome &o) { return o.failureReason() == strings::CommonStrings::communicationError(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from accepting settings, so only what arrange changes can make it fail.
        useConfig(streamConfig("full", 10, 10, 14));
        c.arrange();
        TransferOutcome outcome;
        FullStream stream(outcome.success(), outcome.failure());
        stream.send(test::ServerFixture::file(clips().frames150), c.target());
        EXPECT_EQ(outcome.count(), 0) << "reported inside send()";
        ASSERT_TRUE(waitUntil([&] { return outcome.count() > 0; }, std::chrono::seconds(30)));
        drainMainQueue();
        EXPECT_EQ(outcome.successes, 0);
        ASSERT_EQ(outcome.failures.size(), 1);
        EXPECT_TRUE(c.check(outcome)) << outcome.failures.first().localizedDescription().toStdString();
        // Resets the drop scenario and signs in again, restoring the token the "no access token"
        // case cleared.
        server.settings().scenarios = {};
        signIn();
    }
}

TEST_F(StreamTest, AFrameThatCannotBeExtractedFailsAndCloses)
{
    // A copy of the clip whose content disappears once the transfer has opened it.
    const QString copy = QDir(QDir::tempPath()).filePath(QStringLiteral("kelvo-media-vanishing.mp4"));
    // Removes any copy left by an earlier run, because QFile::copy fails when the target exists.
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(clips().frames150, copy));
    useConfig(streamConfig("full", 10, 10, 14));
    TransferOutcome outcome;
    FullStream stream(outcome.success(), outcome.failure());
    stream.send(test::ServerFixture::file(copy), link());
    // A socket exists only once the movie has been opened and accepted, so truncating after this
    // point removes frames mid-transfer.
    ASSERT_TRUE(waitUntil([&] { return stream.webSocket() != nullptr; })); // the movie is open
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(0));
    file.close();
    ASSERT_TRUE(waitUntil([&] { return outcome.count() > 0 && streamEnded(); }, std::chrono::seconds(30)));
    drainMainQueue();
    EXPECT_EQ(outcome.successes, 0);
    ASSERT_EQ(outcome.failures.size(), 1);
    // An extraction failure reports the unknown-error reason.
    EXPECT_EQ(outcome.failureReason(), strings::CommonStrings::unknownError());
    // Fewer than 150 frames arrived, and the client still closes the stream itself.
    EXPECT_LT(lastStream().frames.size(), 150);
    EXPECT_EQ(lastStream().end, StreamRecord::End::ClosedByClient);
    QFile::remove(copy);
}

// Acknowledgement and event rules, with the events handed straight to the session while its
// connection is still opening (the server never answers the handshake), so nothing else moves.
class StreamEventTest : public ::testing::Test {
protected:
    // A listener that accepts connections but never answers the handshake, so each session stays
    // in the opening state.
    QTcpServer silent;

    void SetUp() override
    {
        ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
        // Step 14 gives a queue of 150 frames in full mode and 10 selected frames in compact mode.
        AppConfig::sharedInstance().setConfig(Config::decode(streamConfig("full", 10, 10, 14)));
        // The silent listener is the run's server, so that its stream address is of its origin.
        AppConfig::sharedInstance().setServerPath(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
    }

    test::SdkStateGuard state;

    // A session of either kind whose connection is opening.
    std::unique_ptr<FullStream> start(bool compact, TransferOutcome &outcome)
    {
        std::unique_ptr<FullStream> stream = compact
                                                 ? std::make_unique<CompactStream>(outcome.success(), outcome.failure())
                                                 : std::make_unique<FullStream>(outcome.success(), outcome.failure());
        // The clip is given as a local file URL, and the target is the silent listener.
        stream->send(QUrl::fromLocalFile(clips().frames150),
                     QStringLiteral("ws://127.0.0.1:%1/s").arg(silent.serverPort()));
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void.
        EXPECT_TRUE(waitUntil([&] { return stream->webSocket() != nullptr; }));
        return stream;
    }
    static websocket::Pong pong(qint64 value) { return {le(value)}; }
};

// In full mode, any index of 0 or more counts (duplicates included), -2 and -3 are ignored, and -1
// and -4 close. In compact mode, -2 and -3 close. An absent payload or one under 8 bytes is
// ignored in both modes.
TEST_F(StreamEventTest, PongsCountCloseOrAreIgnored)
{
    struct Case {
        const char *name;
        bool compact;
        QList<websocket::Pong> pongs;
        int counted;
        bool closes;
    };
    const Case cases[] = {
        {"an index counts", false, {pong(7)}, 1, false},
        {"a duplicate counts again", false, {pong(7), pong(7)}, 2, false},
        {"any index counts, even one past the clip", false, {pong(0), pong(5000)}, 2, false},
        {"-2 is ignored", false, {pong(-2)}, 0, false},
        {"-3 is ignored", false, {pong(-3)}, 0, false},
        {"no payload is ignored", false, {websocket::Pong{std::nullopt}}, 0, false},
        {"a payload under 8 bytes is ignored", false, {websocket::Pong{QByteArray("\x07\0\0\0", 4)}}, 0, false},
        {"-1 closes", false, {pong(-1)}, 0, true},
        {"-4 closes", false, {pong(-4)}, 0, true},
        {"compact: an index counts", true, {pong(24)}, 1, false},
        {"compact: -2 closes", true, {pong(-2)}, 0, true},
        {"compact: -3 closes", true, {pong(-3)}, 0, true},
        {"compact: a short payload is ignored", true, {websocket::Pong{QByteArray(3, '\xff')}}, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TransferOutcome outcome;
        std::unique_ptr<FullStream> stream = start(c.compact, outcome);
        for (const websocket::Pong &p : c.pongs)
            stream->didReceive(p, nullptr);
        EXPECT_EQ(stream->pongCounter(), c.counted);
        // Lets the cancelled event that a close produces be delivered before judging.
        drainMainQueue();
        // A close ends the connection as the cancelled event, which counts once more and, short
        // of the queue, fails.
        if (c.closes) {
            ASSERT_EQ(outcome.failures.size(), 1);
            EXPECT_EQ(outcome.failureReason(), strings::CommonStrings::unknownError());
            EXPECT_EQ(stream->pongCounter(), c.counted + 1);
        } else {
            EXPECT_EQ(outcome.count(), 0);
        }
    }
}

// The cancelled event adds one to the pong counter and then succeeds only if the count reaches the
// queue size. So 149 + 1 = 150 succeeds, while 148 + 1 = 149 fails; in compact mode 9 + 1 = 10
// succeeds.
TEST_F(StreamEventTest, TheCancelledEventCountsOneMoreBeforeItJudges)
{
    struct Case {
        const char *name;
        bool compact;
        int pongs;        // acknowledgements of frame 0 before the end
        bool closeByPong; // end with a pong of -2 (compact) instead of a cancelled event
        bool succeeds;
    };
    const Case cases[] = {
        {"149 of 150, then cancelled", false, 149, false, true},
        {"148 of 150, then cancelled", false, 148, false, false},
        {"compact: 9 of 10, then -2", true, 9, true, true},
        {"compact: 8 of 10, then -2", true, 8, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TransferOutcome outcome;
        std::unique_ptr<FullStream> stream = start(c.compact, outcome);
        // Confirms the queue sizes these counts are measured against.
        ASSERT_EQ(stream->queue().size(), c.compact ? 10u : 150u);
        for (int i = 0; i < c.pongs; ++i)
            stream->didReceive(pong(0), nullptr);
        if (c.closeByPong)
            stream->didReceive(pong(-2), nullptr);
        else
            stream->didReceive(websocket::Cancelled{}, nullptr);
        drainMainQueue();
        EXPECT_EQ(outcome.successes, c.succeeds ? 1 : 0);
        EXPECT_EQ(outcome.failures.size(), c.succeeds ? 0 : 1);
        if (!c.succeeds) {
            EXPECT_EQ(outcome.failureReason(), strings::CommonStrings::unknownError());
        }
    }
}

TEST_F(StreamEventTest, EventsEndTheTransferOnceAndLaterOnesAreIgnored)
{
    HttpError transport;
    transport.detail = QStringLiteral("reset");
    struct Case {
        const char *name;
        WebSocketEvent event;
        // An empty reason means the first event fails nothing itself, and the later cancelled
        // event fails with the unknown-error reason.
        QString reason; // the one failure's reason; empty: the later cancelled event's failure
        bool httpError = false;
    };
    const Case cases[] = {
        {"closed by the peer", websocket::Disconnected{QStringLiteral("bye"), 1001},
         strings::CommonStrings::communicationError()},
        {"error without an error", websocket::ErrorEvent{}, QStringLiteral("Error received!!! :nil")},
        {"error with the transport's error", websocket::ErrorEvent{Error(transport)}, QString(), true},
        {"network path not viable", websocket::ViabilityChanged{false},
         strings::CommonStrings::networkConnectionError()},
        {"network path viable", websocket::ViabilityChanged{true}, QString()},
        {"text from the server", websocket::Text{QStringLiteral("hi")}, QString()},
        {"binary from the server", websocket::Binary{QByteArray("x")}, QString()},
        {"ping from the server", websocket::Ping{QByteArray("p")}, QString()},
        {"reconnect not suggested", websocket::ReconnectSuggested{false}, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TransferOutcome outcome;
        std::unique_ptr<FullStream> stream = start(false, outcome);
        // The case's event, then a cancelled event, then a disconnect; whichever ends the transfer
        // first, only one failure may be reported.
        stream->didReceive(c.event, nullptr);
        stream->didReceive(websocket::Cancelled{}, nullptr);
        stream->didReceive(websocket::Disconnected{}, nullptr);
        drainMainQueue();
        EXPECT_EQ(outcome.successes, 0);
        ASSERT_EQ(outcome.failures.size(), 1);
        if (c.httpError) {
            // The transport's own error reaches the failure callback with its detail unchanged.
            EXPECT_EQ(outcome.failures.first().http()->detail, transport.detail);
        } else {
            EXPECT_EQ(outcome.failureReason(), c.reason.isEmpty() ? strings::CommonStrings::unknownError() : c.reason);
        }
    }
}

// The request carries the target URL unchanged and "bearer" plus the token, even when there is no
// token. The connect time-out in seconds becomes milliseconds, clamped to 1000-30000, and 5000 is
// used when it is absent or 0 or below. For example, 0.0004 s becomes 1000 ms, and 2.5 s becomes
// 2500 ms.
TEST(StreamRequest, CarriesTheTargetTokenAgentAndTimeOut)
{
    struct Case {
        const char *name;
        std::optional<QString> token;
        QJsonObject config;
        int timeoutMs;
    };
    const Case cases[] = {
        {"no token, no configuration", std::nullopt, {}, 5000},
        {"a token without a value", QString(), {}, 5000},
        {"a token; connect 12",
         QStringLiteral("tok.en"),
         {{"socketTimeOut", QJsonObject{{"connect", 12}, {"read", 30}, {"write", 30}}}},
         12000},
        {"socketTimeOut without connect", QStringLiteral("t"), {{"socketTimeOut", QJsonObject{{"read", 30}}}}, 5000},
        // 0 ms would mean no deadline at all: 0 and below count as absent.
        {"connect 0", QStringLiteral("t"), {{"socketTimeOut", QJsonObject{{"connect", 0}}}}, 5000},
        {"connect -3", QStringLiteral("t"), {{"socketTimeOut", QJsonObject{{"connect", -3}}}}, 5000},
        // The server's value is held within 1-30 s.
        {"connect 0.0004", QStringLiteral("t"), {{"socketTimeOut", QJsonObject{{"connect", 0.0004}}}}, 1000},
        {"connect 2140000 (24.8 days)",
         QStringLiteral("t"),
         {{"socketTimeOut", QJsonObject{{"connect", 2140000}}}},
         30000},
        {"connect 30", QStringLiteral("t"), {{"socketTimeOut", QJsonObject{{"connect", 30}}}}, 30000},
        {"connect 2.5", QStringLiteral("t"), {{"socketTimeOut", QJsonObject{{"connect", 2.5}}}}, 2500},
    };
    test::SdkStateGuard state;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OauthInformation oauth;
        oauth.accessToken = c.token;
        AuthInterceptor::sharedInstance().setOauthInformation(
            c.name == std::string("no token, no configuration") ? std::nullopt : std::optional(oauth));
        AppConfig::sharedInstance().setConfig(c.config.isEmpty() ? std::nullopt : Config::decode(c.config));
        const QString target = QStringLiteral("wss://media.example:8443/stream/a%20b?session=1&x=%2F");
        const std::optional<QNetworkRequest> request = FullStream::makeRequest(target);
        ASSERT_TRUE(request.has_value());
        // Percent-escapes in the target survive into the request URL exactly.
        EXPECT_EQ(request->url().toString(QUrl::FullyEncoded), target);
        EXPECT_EQ(request->rawHeader("Authorization"), "bearer " + c.token.value_or(QString()).toUtf8());
        EXPECT_EQ(request->rawHeader("User-Agent"), QByteArray("okhttp"));
        EXPECT_EQ(request->transferTimeout(), c.timeoutMs);
    }
    // Clears the shared state before the invalid targets, each of which must yield no request.
    AuthInterceptor::sharedInstance().setOauthInformation(std::nullopt);
    AppConfig::sharedInstance().setConfig(std::nullopt);
    for (const char *bad : {"", "not a url", "/relative/path", "ws://", "ws://exa mple.com/"})
        EXPECT_FALSE(FullStream::makeRequest(QString::fromLatin1(bad)).has_value()) << bad;
}

} // namespace
} // namespace kelvo
