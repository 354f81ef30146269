// SPDX-License-Identifier: Apache-2.0
// The HTTP side of the development server, driven with QNetworkAccessManager.

#include "ServerClient.h"

#include "ConsoleCapture.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>

#include <gtest/gtest.h>

using kelvo::devserver::DevServer;
using kelvo::devserver::ScriptedReply;

namespace {

// Each test gets a fresh listening DevServer and a ServerClient bound to it. Members are built in
// declaration order, so server must stay above client, because client{server} uses it during
// construction.
class DevServerHttp : public ::testing::Test {
protected:
    // ASSERT_TRUE in SetUp stops the test before its body runs, so no test ever talks to a server
    // that failed to listen.
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    // Registers over HTTP with a fixed national code that the other tests accept, and copies both
    // tokens from message.oauthInformation. sessionId is never filled here, so tests that need it
    // call server.registerUser() instead. A missing field comes back as an empty string from
    // toString().
    DevServer::Tokens registered()
    {
        const Answer answer = client.registerUser(QStringLiteral("0000000000"), QStringLiteral("A1"));
        const QJsonObject oauth = answer.json().value("message").toObject().value("oauthInformation").toObject();
        DevServer::Tokens tokens;
        tokens.accessToken = oauth.value("access_token").toString();
        tokens.refreshToken = oauth.value("refresh_token").toString();
        return tokens;
    }

    DevServer server;
    ServerClient client{server};
};

TEST_F(DevServerHttp, ListensOnLoopbackAndReportsItsAddress)
{
    // A port of zero would mean the server never bound. The base URL must use the numeric loopback
    // address and that same port.
    EXPECT_NE(server.port(), 0);
    EXPECT_EQ(server.baseUrl(), QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
}

TEST_F(DevServerHttp, RegistrationAnswersTheRegisterPayload)
{
    // Config is changed before registering, so the reply's config object must carry the inserted
    // recordingMode.
    server.settings().config.insert("recordingMode", "compact");
    const Answer answer = client.registerUser(QStringLiteral("1111111111"), QStringLiteral("ser-1"));
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    const QJsonObject body = answer.json();
    EXPECT_EQ(body.value("status").toInt(), 200);
    const QJsonObject payload = body.value("message").toObject();
    EXPECT_EQ(payload.value("config").toObject(), server.settings().config);
    const QJsonObject oauth = payload.value("oauthInformation").toObject();
    EXPECT_FALSE(oauth.value("access_token").toString().isEmpty());
    EXPECT_FALSE(oauth.value("refresh_token").toString().isEmpty());
    // Access and refresh tokens must differ, or the refresh-as-access case in the bearer test
    // could not fail.
    EXPECT_NE(oauth.value("access_token"), oauth.value("refresh_token"));
    EXPECT_EQ(oauth.value("expires_in").toInt(), 3600);
    EXPECT_EQ(oauth.value("token_type").toString(), QStringLiteral("bearer"));
    EXPECT_TRUE(oauth.value("additionalInformation").isObject());
    EXPECT_EQ(payload.value("user").toObject().value("nationalCode").toString(), QStringLiteral("1111111111"));
    EXPECT_TRUE(payload.value("_links").isArray());

    // The request log keeps the method, the final status and the whole body as sent, so the serial
    // can be read back from it.
    const auto logged = server.requestsTo(QStringLiteral("/users"));
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0].method, "POST");
    EXPECT_EQ(logged[0].status, 200);
    EXPECT_EQ(QJsonDocument::fromJson(logged[0].body).object().value("nationalCardSerialNumber").toString(),
              QStringLiteral("ser-1"));
}

TEST_F(DevServerHttp, RegistrationNormalisesPersianAndArabicDigits)
{
    // ۰۰۰۰۰ and ٠٠٠٠٠: ten zeros written in both scripts.
    const QString mixed = QString::fromUtf8("\u06F0\u06F0\u06F0\u06F0\u06F0\u0660\u0660\u0660\u0660\u0660");
    // The serial ۱۲ is two Persian digits and must come back as "12", so normalisation covers both
    // fields.
    const Answer answer = client.registerUser(mixed, QString::fromUtf8("\u06F1\u06F2"));
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    const QJsonObject user = answer.json().value("message").toObject().value("user").toObject();
    EXPECT_EQ(user.value("nationalCode").toString(), QStringLiteral("0000000000"));
    EXPECT_EQ(user.value("nationalCardSerialNumber").toString(), QStringLiteral("12"));
}

TEST_F(DevServerHttp, RegistrationRefusesBadIdentityDataWithAReason)
{
    struct Case {
        const char *name;
        QByteArray body;
    };
    // Each case breaks one rule: the check digit, the length, an empty or missing serial, a
    // non-string code, a body that is not JSON, or a JSON array instead of an object.
    const Case cases[] = {
        {"wrong check digit", R"({"nationalCode":"0000000001","nationalCardSerialNumber":"A1"})"},
        {"nine digits", R"({"nationalCode":"000000000","nationalCardSerialNumber":"A1"})"},
        {"empty serial", R"({"nationalCode":"0000000000","nationalCardSerialNumber":""})"},
        {"code as a number", R"({"nationalCode":0,"nationalCardSerialNumber":"A1"})"},
        {"serial missing", R"({"nationalCode":"0000000000"})"},
        {"not JSON", "nationalCode=0000000000"},
        {"JSON array", "[1,2]"},
    };
    for (const Case &c : cases) {
        // The raw body is sent with a JSON content type, so only the body's content can cause the
        // refusal.
        const Answer answer =
            client.send("POST", QStringLiteral("/users"), c.body, {{"Content-Type", "application/json"}});
        // The case name is streamed into each expectation, so a failure shows which body broke the
        // rule.
        EXPECT_EQ(answer.status, 400) << c.name;
        EXPECT_EQ(answer.json().value("status").toInt(), 400) << c.name;
        EXPECT_TRUE(answer.json().value("message").isString()) << c.name;
    }
}

TEST_F(DevServerHttp, OutOfServiceAnswers503WithATextMessage)
{
    // With outOfService set, even a valid registration gets 503, and the message is the configured
    // outOfServiceMessage text.
    server.settings().scenarios.outOfService = true;
    const Answer answer = client.registerUser(QStringLiteral("0000000000"), QStringLiteral("A1"));
    EXPECT_EQ(answer.status, 503);
    EXPECT_EQ(answer.json().value("status").toInt(), 503);
    EXPECT_EQ(answer.json().value("message").toString(), server.settings().scenarios.outOfServiceMessage);
}

TEST_F(DevServerHttp, ProtectedEndpointsCheckTheBearerToken)
{
    // The access and refresh tokens from one real registration feed the table, so a refresh token
    // can be tried as a bearer.
    const DevServer::Tokens tokens = registered();
    struct Case {
        const char *name;
        QByteArray authorization;
        int status;
    };
    // The last three rows show that the scheme word is matched without regard to case. The rows
    // before them cover a missing header, an empty token, an unknown token, a refresh token used
    // as a bearer, and the Basic scheme.
    const Case cases[] = {
        {"no header", {}, 401},
        {"empty bearer", "bearer ", 401},
        {"unknown token", "bearer 0123", 401},
        {"refresh token as access token", bearer(tokens.refreshToken), 401},
        {"Basic scheme", "Basic dm9tZXJhOnBsaW50YQ==", 401},
        {"lower-case scheme", bearer(tokens.accessToken), 200},
        {"capitalised scheme", "Bearer " + tokens.accessToken.toLatin1(), 200},
        {"upper-case scheme", "BEARER " + tokens.accessToken.toLatin1(), 200},
    };
    for (const Case &c : cases) {
        ServerClient::Headers headers;
        // A default-constructed QByteArray is null, so "no header" sends no Authorization line at
        // all. "bearer " is empty but not null, so it is sent.
        if (!c.authorization.isNull())
            headers.append({"Authorization", c.authorization});
        const Answer answer = client.send("GET", QStringLiteral("/link/liveness"), {}, headers);
        EXPECT_EQ(answer.status, c.status) << c.name;
    }
    // path[1] is 'f' only for /file/uploadSignature, which takes POST. The other two take GET.
    // None of them sends a header, so each must answer 401.
    for (const char *path : {"/livenessCheck", "/identify", "/file/uploadSignature"})
        EXPECT_EQ(client.send(path[1] == 'f' ? "POST" : "GET", QString::fromLatin1(path)).status, 401) << path;
}

TEST_F(DevServerHttp, TokenExpiresAfterNCallsAndRefreshRotatesTheTokens)
{
    // With a limit of 2, the first two calls with the access token pass and the third gets 401.
    server.settings().scenarios.tokenExpiresAfterCalls = 2;
    const DevServer::Tokens first = registered();
    EXPECT_EQ(client.get(QStringLiteral("/link/liveness"), first.accessToken).status, 200);
    EXPECT_EQ(client.get(QStringLiteral("/link/liveness"), first.accessToken).status, 200);
    EXPECT_EQ(client.get(QStringLiteral("/link/liveness"), first.accessToken).status, 401);

    // Refresh takes the old refresh token. Both tokens must rotate, and the new access token works
    // again.
    const Answer refreshed = client.refresh(first.refreshToken);
    ASSERT_EQ(refreshed.status, 200) << refreshed.body.toStdString();
    const QString access = refreshed.json().value("access_token").toString();
    const QString refresh = refreshed.json().value("refresh_token").toString();
    EXPECT_FALSE(access.isEmpty());
    EXPECT_NE(access, first.accessToken);
    EXPECT_NE(refresh, first.refreshToken);
    EXPECT_EQ(refreshed.json().value("expires_in").toInt(), 3600);
    EXPECT_EQ(client.get(QStringLiteral("/link/liveness"), access).status, 200);

    // The used refresh token is spent.
    EXPECT_EQ(client.refresh(first.refreshToken).status, 401);
    // The token request never needs a bearer.
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/oauth/token")).first().header("Authorization").startsWith("Basic "));
}

TEST_F(DevServerHttp, TokenRequestChecksCredentialsAndForm)
{
    // Every refused case below uses the one refresh token from this registration, so the final
    // refresh checks that none of them used it up.
    const DevServer::Tokens tokens = registered();
    struct Case {
        const char *name;
        QByteArray body;
        QByteArray authorization;
    };
    // The well-formed form body. Each case changes only the credentials, the grant type, the token
    // or the body itself.
    const QByteArray goodBody = "grant_type=refresh_token&refresh_token=" + tokens.refreshToken.toLatin1();
    const Case cases[] = {
        {"wrong password", goodBody, "Basic " + QByteArray("vomera:wrong").toBase64()},
        {"no credentials", goodBody, {}},
        {"bearer instead of Basic", goodBody, bearer(tokens.accessToken)},
        {"wrong grant type", "grant_type=password&refresh_token=" + tokens.refreshToken.toLatin1(),
         "Basic dm9tZXJhOnBsaW50YQ=="},
        {"unknown refresh token", "grant_type=refresh_token&refresh_token=nope", "Basic dm9tZXJhOnBsaW50YQ=="},
        {"empty body", {}, "Basic dm9tZXJhOnBsaW50YQ=="},
    };
    for (const Case &c : cases) {
        // Content-Type is always form-encoded, so each refusal comes from the listed change and
        // not from the media type.
        ServerClient::Headers headers{{"Content-Type", "application/x-www-form-urlencoded"}};
        if (!c.authorization.isNull())
            headers.append({"Authorization", c.authorization});
        EXPECT_EQ(client.send("POST", QStringLiteral("/oauth/token"), c.body, headers).status, 401) << c.name;
    }
    // None of the refusals spent the refresh token.
    EXPECT_EQ(client.refresh(tokens.refreshToken).status, 200);
}

TEST_F(DevServerHttp, CredentialsAndRefusalAreSettings)
{
    // The client pair is changed before registering. registered() needs no credentials, but every
    // refresh after this point must use app:s3cret.
    server.settings().clientId = QStringLiteral("app");
    server.settings().clientSecret = QStringLiteral("s3cret");
    const DevServer::Tokens tokens = registered();
    EXPECT_EQ(client.refresh(tokens.refreshToken).status, 401); // the default pair no longer works
    // The second argument to refresh is the base64 of id:secret, sent as the Basic credentials.
    const Answer accepted = client.refresh(tokens.refreshToken, QByteArray("app:s3cret").toBase64());
    ASSERT_EQ(accepted.status, 200);

    // refuseRefresh makes the server turn down even a fresh refresh token with the right
    // credentials.
    server.settings().scenarios.refuseRefresh = true;
    EXPECT_EQ(
        client.refresh(accepted.json().value("refresh_token").toString(), QByteArray("app:s3cret").toBase64()).status,
        401);
}

TEST_F(DevServerHttp, ExpiredAccessTokensAreRefused)
{
    // server.registerUser() makes a session directly, with no HTTP request, and returns tokens
    // that include sessionId.
    const DevServer::Tokens tokens = server.registerUser();
    EXPECT_EQ(client.get(QStringLiteral("/link/liveness"), tokens.accessToken).status, 200);
    // expireAccessTokens stops the access token from working but leaves the refresh token usable,
    // so the refresh afterwards gets 200.
    server.expireAccessTokens();
    EXPECT_EQ(client.get(QStringLiteral("/link/liveness"), tokens.accessToken).status, 401);
    EXPECT_EQ(client.refresh(tokens.refreshToken).status, 200);
}

TEST_F(DevServerHttp, LinkFollowsTheRecordingMode)
{
    const DevServer::Tokens tokens = server.registerUser();
    const QString ws = QStringLiteral("ws://127.0.0.1:%1/stream/").arg(server.port());
    const QString http = QStringLiteral("http://127.0.0.1:%1/upload/").arg(server.port());
    const QPair<QString, QString> cases[] = {{"full", ws}, {"compact", ws}, {"video", http}, {"", http}};
    for (const auto &[mode, prefix] : cases) {
        if (mode.isEmpty())
            server.settings().config.remove("recordingMode");
        else
            server.settings().config.insert("recordingMode", mode);
        const Answer answer = client.get(QStringLiteral("/link/liveness"), tokens.accessToken);
        ASSERT_EQ(answer.status, 200);
        EXPECT_EQ(answer.json().value("status").toInt(), 200);
        EXPECT_EQ(answer.json().value("message").toObject().value("link").toString(), prefix + tokens.sessionId)
            << mode.toStdString();
    }
}

TEST_F(DevServerHttp, SignatureUploadChecksTheImage)
{
    const DevServer::Tokens tokens = server.registerUser();
    // PNG bytes are sent under a .jpg name with an image/jpeg type and still get 200, so the
    // declared type does not have to match the image format.
    const Answer good = client.upload(QStringLiteral("/file/uploadSignature"), tokens.accessToken, portraitPng(),
                                      "file.jpg", "image/jpeg");
    EXPECT_EQ(good.status, 200);
    EXPECT_EQ(good.json().value("status").toInt(), 200);

    const Answer notImage = client.upload(QStringLiteral("/file/uploadSignature"), tokens.accessToken, "not an image",
                                          "file.jpg", "image/jpeg");
    EXPECT_EQ(notImage.status, 400);
    EXPECT_FALSE(notImage.json().value("message").toString().isEmpty());

    // A body that is not multipart is refused with 400, even with a valid bearer.
    const Answer notMultipart =
        client.send("POST", QStringLiteral("/file/uploadSignature"), "plain",
                    {{"Authorization", bearer(tokens.accessToken)}, {"Content-Type", "text/plain"}});
    EXPECT_EQ(notMultipart.status, 400);
    // The multipart part never reaches a closing boundary, so the server must see it as cut short
    // and refuse it.
    const Answer truncated = client.send("POST", QStringLiteral("/file/uploadSignature"),
                                         "--b\r\nContent-Disposition: form-data; name=\"file\"\r\n\r\nabc",
                                         {{"Authorization", bearer(tokens.accessToken)},
                                          {"Content-Type", "multipart/form-data; boundary=b"}});
    EXPECT_EQ(truncated.status, 400);
}

TEST_F(DevServerHttp, IdentifyNeedsAPassedLivenessCheck)
{
    const DevServer::Tokens tokens = server.registerUser();
    // No signature was uploaded, so the liveness check fails with 400 and a message.
    const Answer liveness = client.get(QStringLiteral("/livenessCheck"), tokens.accessToken);
    EXPECT_EQ(liveness.status, 400);
    EXPECT_FALSE(liveness.json().value("message").toString().isEmpty());
    // identify then gets 403 because no liveness check has passed.
    const Answer identify = client.get(QStringLiteral("/identify"), tokens.accessToken);
    EXPECT_EQ(identify.status, 403);
    EXPECT_EQ(identify.json().value("status").toInt(), 403);
    EXPECT_FALSE(identify.json().value("message").toString().isEmpty());
}

TEST_F(DevServerHttp, UnknownPathsAndMethodsAreRefused)
{
    const DevServer::Tokens tokens = server.registerUser();
    EXPECT_EQ(client.get(QStringLiteral("/nothing"), tokens.accessToken).status, 404);
    // GET on /users gets 405 even without a token, so the method is judged before authentication
    // on that path.
    EXPECT_EQ(client.send("GET", QStringLiteral("/users")).status, 405);
    EXPECT_EQ(
        client.send("POST", QStringLiteral("/identify"), {}, {{"Authorization", bearer(tokens.accessToken)}}).status,
        405);
    // An upload path naming no known session gets 404.
    EXPECT_EQ(client.get(QStringLiteral("/upload/elsewhere"), tokens.accessToken).status, 404);
    const DevServer::Tokens other = server.registerUser();
    // Uploading to another session's id with this session's token gets 403.
    EXPECT_EQ(client
                  .upload(QStringLiteral("/upload/") + other.sessionId, tokens.accessToken, "x", "file.mp4",
                          "video/mp4")
                  .status,
              403);
}

TEST_F(DevServerHttp, ScenariosShapeTheReplies)
{
    const DevServer::Tokens tokens = server.registerUser();
    auto &scenarios = server.settings().scenarios;

    // Each scenario is cleared right after its check, so the next check sees only its own setting.
    scenarios.http500Paths = {QStringLiteral("/identify")};
    EXPECT_EQ(client.get(QStringLiteral("/identify"), tokens.accessToken).status, 500);
    scenarios.http500Paths.clear();

    scenarios.notJsonPaths = {QStringLiteral("/link/liveness")};
    const Answer notJson = client.get(QStringLiteral("/link/liveness"), tokens.accessToken);
    EXPECT_EQ(notJson.status, 200);
    EXPECT_TRUE(QJsonDocument::fromJson(notJson.body).isNull());
    scenarios.notJsonPaths.clear();

    scenarios.wrongTypePaths = {QStringLiteral("/link/liveness")};
    const QJsonObject scrambled = client.get(QStringLiteral("/link/liveness"), tokens.accessToken).json();
    EXPECT_TRUE(scrambled.value("status").isString());
    // wrongTypePaths keeps the reply as JSON but swaps value types: status turns into a string and
    // link into a number.
    EXPECT_TRUE(scrambled.value("message").toObject().value("link").isDouble());
    scenarios.wrongTypePaths.clear();

    // livenessFailures counts down once per forced failure, so two checks bring it from 2 to 0.
    scenarios.livenessFailures = 2;
    EXPECT_EQ(client.get(QStringLiteral("/livenessCheck"), tokens.accessToken).status, 400);
    EXPECT_EQ(client.get(QStringLiteral("/livenessCheck"), tokens.accessToken).status, 400);
    EXPECT_EQ(scenarios.livenessFailures, 0);
}

TEST_F(DevServerHttp, ScriptedRepliesAnswerTheNextKRequests)
{
    const DevServer::Tokens tokens = server.registerUser();
    // The fields are path, reply count (2), status (520), body, content type and drop flag. The
    // entry answers two requests and then removes itself.
    server.settings().scenarios.scripted.append(ScriptedReply{QStringLiteral("/identify"), 2, 520,
                                                              R"({"status":520,"message":"upstream"})",
                                                              "application/json", false});
    for (int i = 0; i < 2; ++i) {
        const Answer answer = client.get(QStringLiteral("/identify"), tokens.accessToken);
        EXPECT_EQ(answer.status, 520);
        EXPECT_EQ(answer.json().value("message").toString(), QStringLiteral("upstream"));
    }
    // Once the script is used up, identify falls back to its normal 403.
    EXPECT_EQ(client.get(QStringLiteral("/identify"), tokens.accessToken).status, 403);
    EXPECT_TRUE(server.settings().scenarios.scripted.isEmpty());

    // With the drop flag set and a count of 1, the connection is closed before a reply is sent.
    server.settings().scenarios.scripted.append(ScriptedReply{QStringLiteral("/identify"), 1, 0, {}, {}, true});
    const Answer dropped = client.get(QStringLiteral("/identify"), tokens.accessToken);
    EXPECT_NE(dropped.error, QNetworkReply::NoError); // cut off mid-reply, not resent
    // Four logged requests: two scripted, one normal and one dropped. The dropped one is logged
    // with status 0.
    EXPECT_EQ(server.requestsTo(QStringLiteral("/identify")).size(), 4);
    EXPECT_EQ(server.requestsTo(QStringLiteral("/identify")).last().status, 0);
}

TEST_F(DevServerHttp, DelayedRepliesArriveLate)
{
    const DevServer::Tokens tokens = server.registerUser();
    // A 300 ms delay on /identify. The 280 ms lower bounds leave room for timer slack, and the
    // delay shows both in the client's timing and in the server's record.
    server.settings().scenarios.delaysMs.insert(QStringLiteral("/identify"), 300);
    const Answer slow = client.get(QStringLiteral("/identify"), tokens.accessToken);
    EXPECT_EQ(slow.status, 403);
    EXPECT_GE(slow.milliseconds, 280);
    EXPECT_GE(server.requestsTo(QStringLiteral("/identify")).last().milliseconds, 280);
}

TEST_F(DevServerHttp, MalformedRequestsGet400AndTheServerCarriesOn)
{
    // In order: a bad request line, an unknown HTTP version, a negative length, a header without a
    // colon, and a chunk size that is not hex.
    const QByteArray garbage[] = {
        "HELLO\r\n\r\n",
        "GET /users HTTP/9.9\r\n\r\n",
        "POST /users HTTP/1.1\r\nContent-Length: -5\r\n\r\n",
        "POST /users HTTP/1.1\r\nno colon here\r\n\r\n",
        "POST /users HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
    };
    for (const QByteArray &bytes : garbage) {
        // A raw socket is used, because QNetworkAccessManager would not send these bytes as
        // written.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write(bytes);
        QByteArray answer;
        // Reads until the server closes the socket or a whole header block has arrived, whichever
        // comes first.
        kelvo::test::waitUntil([&] {
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState || answer.contains("\r\n\r\n");
        });
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 400")) << bytes.toStdString() << " -> " << answer.toStdString();
    }
    // A normal registration afterwards shows the server kept serving after every malformed
    // connection.
    EXPECT_EQ(client.registerUser(QStringLiteral("0000000000"), QStringLiteral("A1")).status, 200);
}

TEST_F(DevServerHttp, KeepAlivePipelinedAndChunkedRequests)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(socket.waitForConnected(5000));
    // This body is 61 bytes. Sent chunked, it splits into chunk "a" (10 bytes) and chunk "33" (51
    // bytes), followed by the terminating zero chunk.
    const QByteArray json = R"({"nationalCode":"0000000000","nationalCardSerialNumber":"A1"})";
    // Two requests in one write: a Content-Length body, then the same body chunked in two pieces.
    socket.write("POST /users HTTP/1.1\r\nHost: x\r\nContent-Length: " + QByteArray::number(json.size()) + "\r\n\r\n"
                 + json + "POST /users HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                 + QByteArray::number(10, 16) + "\r\n" + json.left(10) + "\r\n"
                 + QByteArray::number(json.size() - 10, 16) + "\r\n" + json.mid(10) + "\r\n0\r\n\r\n");
    QByteArray answers;
    // Waits for two 200 status lines and for the second body's closing brace, so both pipelined
    // replies arrived on one connection.
    ASSERT_TRUE(kelvo::test::waitUntil([&] {
        answers += socket.readAll();
        return answers.count("HTTP/1.1 200 OK") == 2 && answers.endsWith("}");
    })) << answers.toStdString();
    EXPECT_EQ(socket.state(), QAbstractSocket::ConnectedState); // kept alive
    ASSERT_EQ(server.requestsTo(QStringLiteral("/users")).size(), 2);
    // The second logged body equals the original JSON, so the two chunks were joined back together
    // in order.
    EXPECT_EQ(server.requestsTo(QStringLiteral("/users"))[1].body, json);
}

TEST_F(DevServerHttp, LogsKeepTheNewestRecordsWithinTheirLimit)
{
    // server.registerUser() is not logged. Of the five GETs only the last three remain, from
    // /identify through /livenessCheck.
    server.settings().maxLogEntries = 3;
    const DevServer::Tokens tokens = server.registerUser();
    for (const char *path : {"/a", "/b", "/identify", "/link/liveness", "/livenessCheck"})
        client.get(QString::fromLatin1(path), tokens.accessToken);
    ASSERT_EQ(server.requests().size(), 3);
    EXPECT_EQ(server.requests().first().path, QStringLiteral("/identify"));
    EXPECT_EQ(server.requests().last().path, QStringLiteral("/livenessCheck"));
}

TEST_F(DevServerHttp, LogKeepsWhatWasSentButNeverPrintsSecrets)
{
    // Captures what the kelvo.devserver logging category prints while the test runs.
    kelvo::test::ConsoleCapture console(QByteArrayLiteral("kelvo.devserver"));
    const Answer answer = client.registerUser(QStringLiteral("1111111111"), QStringLiteral("SERIAL-XYZ"));
    const QString access =
        answer.json().value("message").toObject().value("oauthInformation").toObject().value("access_token").toString();
    client.get(QStringLiteral("/link/liveness"), access);
    const QStringList lines = console.lines();
    // Exactly one console line per request, each starting with method, path and status.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("POST /users 200 "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("GET /link/liveness 200 "))) << lines[1].toStdString();
    // No printed line may hold the national code, the serial or the access token.
    for (const QString &line : lines) {
        EXPECT_FALSE(line.contains(QStringLiteral("1111111111")));
        EXPECT_FALSE(line.contains(QStringLiteral("SERIAL-XYZ")));
        EXPECT_FALSE(line.contains(access));
    }
    ASSERT_EQ(server.requests().size(), 2);
    // The in-memory record still keeps the Authorization header exactly as sent.
    EXPECT_EQ(server.requests()[1].header("Authorization"), bearer(access));
}

// A server left running keeps a bounded number of sessions (the oldest goes first) and logs a
// bounded part of each request body.
TEST_F(DevServerHttp, SessionsAndLoggedBodiesAreBounded)
{
    // With two sessions allowed, the third registration pushes out the first, so the first access
    // token stops working.
    server.settings().maxSessions = 2;
    server.settings().maxLoggedBodyBytes = 16;
    const DevServer::Tokens first = registered();
    const DevServer::Tokens second = registered();
    const DevServer::Tokens third = registered();
    EXPECT_NE(client.get(QStringLiteral("/link/liveness"), first.accessToken).status, 200);
    EXPECT_EQ(client.get(QStringLiteral("/link/liveness"), second.accessToken).status, 200);
    EXPECT_EQ(client.get(QStringLiteral("/link/liveness"), third.accessToken).status, 200);
    const auto registrations = server.requestsTo(QStringLiteral("/users"));
    ASSERT_EQ(registrations.size(), 3);
    for (const auto &request : registrations)
        EXPECT_EQ(request.body.size(), 16);
}

} // namespace
