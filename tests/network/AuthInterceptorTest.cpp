// SPDX-License-Identifier: Apache-2.0
// The OAuth interceptor against the development server: which requests carry which
// Authorization header, the refresh on 401 and its limits, several 401s at once, and that no
// token reaches the console.
#include "NetworkTestSupport.h"

#include "api/AuthInterceptor.h"
#include "api/network/ClientCredentials.h"
#include "api/network/Network.h"
#include "api/services/IdentifyService.h"
#include "api/services/LivenessService.h"
#include "api/services/UserService.h"
#include "core/Settings.h"

#include <QUrlQuery>

#include <atomic>
#include <thread>

using namespace kelvo;
using namespace kelvo::test;

namespace {

// What the last tests expect ClientCredentials::basicAuthorization() to give when no credentials
// are set in Settings: the Authorization header of every token request here.
const QByteArray defaultBasic = "Basic dm9tZXJhOnBsaW50YQ=="; // vomera:plinta

// The result of one identify call made through a fresh service.
struct CallResult {
    // Both callbacks increment it, so a test can check that exactly one of them ran exactly once.
    int calls = 0;
    std::optional<StringResponse> record;
    std::optional<Error> error;
};

// The result is shared with both callbacks, so it stays alive however long the call takes and the
// caller can poll it.
std::shared_ptr<CallResult> identify(IdentifyService &service)
{
    auto result = std::make_shared<CallResult>();
    service.identify(
        [result](std::optional<StringResponse> record) {
            ++result->calls;
            result->record = record;
        },
        [result](const Error &error) {
            ++result->calls;
            result->error = error;
        });
    return result;
}

int statusOfFailure(const CallResult &result)
{
    // -1 when there is no error, or when the error carries no HTTP part.
    return result.error && result.error->http() ? result.error->http()->statusCode : -1;
}

} // namespace

class AuthInterceptorTest : public NetworkTest {
protected:
    // Tokens the server knows, stored as a registration would store them.
    devserver::DevServer::Tokens signIn()
    {
        const auto tokens = server.registerUser();
        OauthInformation info;
        info.accessToken = tokens.accessToken;
        info.refreshToken = tokens.refreshToken;
        AuthInterceptor::sharedInstance().setOauthInformation(info);
        return tokens;
    }
    static QString storedAccessToken()
    {
        const auto info = AuthInterceptor::sharedInstance().oauthInformation();
        // An empty string stands for "no record" and "no access token" alike.
        return info && info->accessToken ? *info->accessToken : QString();
    }
};

TEST_F(AuthInterceptorTest, AdapterAddsTheBearerToEveryRequestButTheTokenRequest)
{
    OauthInformation info;
    info.accessToken = "T0k";
    AuthInterceptor::sharedInstance().setOauthInformation(info);
    HttpSession session;
    // Only the bare token paths, /oauth/token and /api/oauth/token, go without a bearer. A query
    // or a longer path is enough to get one. The header value is lowercase "bearer".
    const struct {
        const char *address;
        QByteArray authorization;
    } cases[] = {
        {"http://127.0.0.1:1/users", "bearer T0k"},
        {"http://127.0.0.1:1/oauth/token", ""},
        {"http://127.0.0.1:1/api/oauth/token", ""},
        {"http://127.0.0.1:1/oauth/token?x=1", "bearer T0k"},
        {"http://127.0.0.1:1/oauth/token/more", "bearer T0k"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        QNetworkRequest request{QUrl(QString::fromLatin1(c.address))};
        std::optional<QNetworkRequest> adapted;
        // The check right after the call shows that adapt delivers its result before returning,
        // for every case here.
        AuthInterceptor::sharedInstance().adapt(request, session, [&](QNetworkRequest r) { adapted = r; });
        ASSERT_TRUE(adapted);
        EXPECT_EQ(adapted->rawHeader("Authorization"), c.authorization);
    }

    // Without an access token nothing is added.
    info.accessToken.reset();
    // A refresh token alone is not enough to add a header.
    info.refreshToken = "R";
    AuthInterceptor::sharedInstance().setOauthInformation(info);
    std::optional<QNetworkRequest> adapted;
    AuthInterceptor::sharedInstance().adapt(QNetworkRequest{QUrl("http://127.0.0.1:1/identify")}, session,
                                            [&](QNetworkRequest r) { adapted = r; });
    ASSERT_TRUE(adapted);
    EXPECT_FALSE(adapted->hasRawHeader("Authorization"));
}

TEST_F(AuthInterceptorTest, RegistrationGoesWithoutAuthorizationAndLaterCallsCarryItsBearer)
{
    UserService users;
    int calls = 0;
    std::optional<BaseResponse<Register>> reply;
    users.registerUser(
        "0000000000", "serial-1",
        [&](auto record) {
            ++calls;
            reply = record;
        },
        [&](const Error &) { ++calls; });
    // Blocks until one of the two callbacks has run.
    awaitCalls(calls);
    ASSERT_TRUE(reply && reply->message && reply->message->oauthInformation);
    AuthInterceptor::sharedInstance().setOauthInformation(reply->message->oauthInformation);

    IdentifyService service;
    auto result = identify(service);
    awaitCalls(result->calls);
    EXPECT_TRUE(result->record);

    const auto registration = server.requestsTo("/users");
    ASSERT_EQ(registration.size(), 1);
    // The registration's headers were recorded, so the missing Authorization below is a real
    // absence, not an empty record.
    EXPECT_FALSE(registration[0].headers.isEmpty());
    EXPECT_TRUE(registration[0].header("Authorization").isEmpty());
    const auto identified = server.requestsTo("/identify");
    ASSERT_EQ(identified.size(), 1);
    EXPECT_EQ(identified[0].header("Authorization"),
              "bearer " + reply->message->oauthInformation->accessToken->toUtf8());
    EXPECT_NE(identified[0].status, 401);
}

// 401 -> one refresh (Basic header only, form body) -> the request again with the new bearer.
TEST_F(AuthInterceptorTest, An401RefreshesOnceAndResendsWithTheNewBearer)
{
    const auto tokens = signIn();
    // The server now rejects the access token that signIn stored, so the first identify is
    // answered with 401.
    server.expireAccessTokens();

    IdentifyService service;
    auto result = identify(service);
    awaitCalls(result->calls);
    ASSERT_TRUE(result->record) << (result->error ? result->error->localizedDescription().toStdString() : "");

    const auto sent = server.requests();
    // Exactly three: the rejected identify, one token request, and the resend.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].path, "/identify");
    EXPECT_EQ(sent[0].status, 401);
    EXPECT_EQ(sent[0].header("Authorization"), "bearer " + tokens.accessToken.toUtf8());

    EXPECT_EQ(sent[1].path, "/oauth/token");
    EXPECT_EQ(sent[1].method, "POST");
    EXPECT_EQ(sent[1].header("Authorization"), defaultBasic);
    EXPECT_TRUE(sent[1].header("Content-Type").startsWith("application/x-www-form-urlencoded"));
    const QUrlQuery form(QString::fromUtf8(sent[1].body));
    // The form holds nothing beyond grant_type and refresh_token, for example no client
    // credentials; those travel only in the Basic header.
    EXPECT_EQ(form.queryItems().size(), 2);
    EXPECT_EQ(form.queryItemValue("grant_type"), "refresh_token");
    EXPECT_EQ(form.queryItemValue("refresh_token"), tokens.refreshToken);

    const QString renewed = storedAccessToken();
    EXPECT_NE(renewed, tokens.accessToken);
    EXPECT_EQ(sent[2].path, "/identify");
    EXPECT_EQ(sent[2].header("Authorization"), "bearer " + renewed.toUtf8());
    EXPECT_NE(sent[2].status, 401);
}

// Every way a refresh can end without new tokens: the request fails with its own 401, the
// stored tokens stay, and no second refresh starts.
TEST_F(AuthInterceptorTest, AFailedRefreshDeliversTheOriginalErrorAndKeepsTheTokens)
{
    // Returns an arrange step that scripts the next /oauth/token reply. drop makes the server cut
    // the connection instead of answering.
    const auto tokenReply = [this](int status, QByteArray body, bool drop) {
        return [this, status, body, drop] {
            devserver::ScriptedReply reply;
            reply.path = "/oauth/token";
            reply.status = status;
            reply.body = body;
            reply.dropConnection = drop;
            server.settings().scenarios.scripted.append(reply);
        };
    };
    struct Case {
        const char *name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"refused with 401", [this] { server.settings().scenarios.refuseRefresh = true; }},
        {"answered 500, an accepted body without tokens",
         [this] { server.settings().scenarios.http500Paths = QStringList{"/oauth/token"}; }},
        {"answered 400 invalid_grant", tokenReply(400, R"({"error":"invalid_grant"})", false)},
        {"answered 200 with a body that is no JSON", tokenReply(200, "<html>maintenance</html>", false)},
        {"answered 520", tokenReply(520, {}, false)},
        {"cut off", tokenReply(200, {}, true)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        nextCase();
        signIn();
        // The record before the refresh, compared as a whole at the end to show the failed refresh
        // changed neither token.
        const auto before = AuthInterceptor::sharedInstance().oauthInformation();
        server.expireAccessTokens();
        c.arrange();

        IdentifyService service;
        auto result = identify(service);
        awaitCalls(result->calls);
        EXPECT_EQ(result->calls, 1);
        EXPECT_FALSE(result->record);
        // Whatever the token endpoint answered (400, 500, 520 or nothing), the caller sees the
        // original 401 of /identify.
        EXPECT_EQ(statusOfFailure(*result), 401);
        // One refresh, and /identify is not resent.
        EXPECT_EQ(server.requestsTo("/oauth/token").size(), 1);
        EXPECT_EQ(server.requestsTo("/identify").size(), 1);
        EXPECT_EQ(AuthInterceptor::sharedInstance().oauthInformation(), before);
    }
}

TEST_F(AuthInterceptorTest, WithoutARefreshTokenNoTokenRequestIsSent)
{
    OauthInformation info;
    // A token the server does not know, and no refresh token, so the server answers 401 and there
    // is nothing to refresh with.
    info.accessToken = "unknown-to-the-server";
    AuthInterceptor::sharedInstance().setOauthInformation(info);

    IdentifyService service;
    auto result = identify(service);
    awaitCalls(result->calls);
    EXPECT_EQ(statusOfFailure(*result), 401);
    EXPECT_TRUE(server.requestsTo("/oauth/token").isEmpty());
    EXPECT_EQ(server.requestsTo("/identify").size(), 1);

    std::optional<bool> refreshed;
    AuthInterceptor::sharedInstance().refreshToken([&](bool ok) { refreshed = ok; });
    // Checked right after the call: without a refresh token, refreshToken reports false before
    // returning and sends nothing.
    EXPECT_EQ(refreshed, false);
}

TEST_F(AuthInterceptorTest, ASecond401AfterTheResendIsAFailure)
{
    signIn();
    // The resend after the refresh is rejected too, and it must end as a failure rather than start
    // a second refresh.
    script("/identify", 401, R"({"status":401})", 2);

    IdentifyService service;
    auto result = identify(service);
    awaitCalls(result->calls);
    EXPECT_EQ(statusOfFailure(*result), 401);
    EXPECT_EQ(server.requestsTo("/identify").size(), 2);
    EXPECT_EQ(server.requestsTo("/oauth/token").size(), 1);
}

TEST_F(AuthInterceptorTest, AnOrdinaryErrorBodyNeverReachesTheRefresh)
{
    signIn();
    // Error statuses other than 401 reach the caller as a normal record carrying that status, and
    // never trigger a refresh.
    for (int status : {403, 500, 503}) {
        SCOPED_TRACE(status);
        script("/livenessCheck", status, R"({"status":)" + QByteArray::number(status) + "}");
        LivenessService service;
        int calls = 0;
        std::optional<StringResponse> record;
        service.checkLiveness(
            [&](auto r) {
                ++calls;
                record = r;
            },
            [&](const Error &) { ++calls; });
        awaitCalls(calls);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->status, status);
    }
    EXPECT_TRUE(server.requestsTo("/oauth/token").isEmpty());
}

// Several requests rejected with 401 at the same time share one refresh and are all resent.
TEST_F(AuthInterceptorTest, Concurrent401sShareOneRefresh)
{
    signIn();
    server.expireAccessTokens();
    // Hold the token reply back so that every 401 arrives while the refresh is in flight.
    server.settings().scenarios.delaysMs["/oauth/token"] = 300;

    // Four separate services, so four independent requests are in flight together.
    std::vector<IdentifyService> services(4);
    std::vector<std::shared_ptr<CallResult>> results;
    for (auto &service : services)
        results.push_back(identify(service));
    for (const auto &result : results)
        awaitCalls(result->calls);

    // All four 401s arrive during the one delayed token request and wait for it instead of
    // starting their own.
    EXPECT_EQ(server.requestsTo("/oauth/token").size(), 1);
    const QByteArray renewed = "bearer " + storedAccessToken().toUtf8();
    int resent = 0;
    for (const auto &record : server.requestsTo("/identify")) {
        if (record.status != 401) {
            ++resent;
            EXPECT_EQ(record.header("Authorization"), renewed);
        }
    }
    // One resend per service, each with the renewed bearer. The four original requests are the
    // ones answered 401.
    EXPECT_EQ(resent, 4);
    for (const auto &result : results) {
        EXPECT_EQ(result->calls, 1);
        EXPECT_TRUE(result->record);
    }
}

// A 401 to a request that left with a token a finished refresh has since replaced is resent
// with the current token; the rotated refresh token is not spent twice.
TEST_F(AuthInterceptorTest, ALate401WithAReplacedTokenIsResentWithoutAnotherRefresh)
{
    const auto tokens = signIn();
    server.expireAccessTokens();
    // The liveness check leaves with the old token but gets its 401 only after 600 ms, by which
    // time the fast identify has finished its refresh.
    server.settings().scenarios.delaysMs["/livenessCheck"] = 600;

    LivenessService slow;
    int slowCalls = 0;
    std::optional<StringResponse> slowRecord;
    slow.checkLiveness(
        [&](auto r) {
            ++slowCalls;
            slowRecord = r;
        },
        [&](const Error &) { ++slowCalls; });

    IdentifyService fast;
    auto fastResult = identify(fast);
    awaitCalls(fastResult->calls);
    ASSERT_TRUE(fastResult->record);
    awaitCalls(slowCalls);
    ASSERT_TRUE(slowRecord);
    // The late 401 is resent with the stored token; spending the rotated refresh token a second
    // time would have made a second token request.
    EXPECT_EQ(server.requestsTo("/oauth/token").size(), 1);
    const auto checks = server.requestsTo("/livenessCheck");
    ASSERT_EQ(checks.size(), 2);
    EXPECT_EQ(checks[0].header("Authorization"), "bearer " + tokens.accessToken.toUtf8());
    EXPECT_EQ(checks[1].header("Authorization"), "bearer " + storedAccessToken().toUtf8());
}

TEST_F(AuthInterceptorTest, TheApplicationCredentialsAreASetting)
{
    EXPECT_EQ(ClientCredentials::basicAuthorization(), defaultBasic);
    // Both values go into Settings before signIn, and the server is told to expect the same pair.
    Settings::setValue(ClientCredentials::identifierKey, "integrator");
    Settings::setValue(ClientCredentials::passwordKey, "s3cret:with colon");
    server.settings().clientId = "integrator";
    server.settings().clientSecret = "s3cret:with colon";

    signIn();
    server.expireAccessTokens();
    IdentifyService service;
    auto result = identify(service);
    awaitCalls(result->calls);
    EXPECT_TRUE(result->record);
    const auto refreshes = server.requestsTo("/oauth/token");
    ASSERT_EQ(refreshes.size(), 1);
    // The identifier and secret are joined by one colon and base64-encoded as a whole, so the
    // colon inside the secret is kept as it is.
    EXPECT_EQ(refreshes[0].header("Authorization"), "Basic " + QByteArray("integrator:s3cret:with colon").toBase64());
}

TEST_F(AuthInterceptorTest, NoTokenReachesTheConsole)
{
    ConsoleCapture console;
    auto tokens = signIn();
    server.expireAccessTokens();
    {
        IdentifyService service;
        auto ok = identify(service);
        awaitCalls(ok->calls);
        ASSERT_TRUE(ok->record);
    }
    // The tokens after the first refresh, which are also checked against the console.
    const auto renewed = AuthInterceptor::sharedInstance().oauthInformation();
    server.expireAccessTokens();
    // The second refresh is refused, so its error goes to the console, which the check below
    // requires.
    server.settings().scenarios.refuseRefresh = true;
    {
        IdentifyService service;
        auto failed = identify(service);
        awaitCalls(failed->calls);
        ASSERT_TRUE(failed->error);
    }
    const QString all = console.lines().join('\n');
    EXPECT_FALSE(all.isEmpty()); // the failed refresh printed its error
    // mid(6) drops "Basic " (6 characters) and leaves only the encoded credentials.
    for (const QString &secret : {tokens.accessToken, tokens.refreshToken, *renewed->accessToken,
                                  *renewed->refreshToken, QString::fromLatin1(defaultBasic.mid(6))})
        EXPECT_FALSE(all.contains(secret));
}

// Readers on several threads while the tokens are replaced: every read is one whole record,
// old or new, never an access token of one with the refresh token of another.
TEST_F(AuthInterceptorTest, TheTokenStoreHandsOutWholeRecords)
{
    // Record i pairs "access-i" with "refresh-i", so a reader can tell whether the two halves
    // belong together.
    auto record = [](int i) {
        OauthInformation info;
        info.accessToken = QStringLiteral("access-%1").arg(i);
        info.refreshToken = QStringLiteral("refresh-%1").arg(i);
        return info;
    };
    AuthInterceptor &store = AuthInterceptor::sharedInstance();
    store.setOauthInformation(record(0));
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&] {
            while (!stop) {
                const auto info = store.oauthInformation();
                // mid(7) strips "access-" and mid(8) strips "refresh-", both leaving i. A
                // mismatch, or no record at all, counts as torn.
                if (!info || info->accessToken->mid(7) != info->refreshToken->mid(8))
                    ++torn;
            }
        });
    }
    // 2000 replacements while the four readers keep reading.
    for (int i = 1; i <= 2000; ++i)
        store.setOauthInformation(record(i));
    // Stops the readers and waits for all of them before torn is read.
    stop = true;
    for (auto &reader : readers)
        reader.join();
    EXPECT_EQ(torn, 0);
    // The store ends with the last record written, compared as a whole.
    EXPECT_EQ(store.oauthInformation(), record(2000));
}
