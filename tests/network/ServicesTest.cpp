// SPDX-License-Identifier: Apache-2.0
// The five services against the development server: time-out sets, bodies and parts, records
// decoded from accepted replies, failures, one callback on the main queue.
#include "NetworkTestSupport.h"

#include "MultipartParser.h"
#include "api/AppConfig.h"
#include "api/AuthInterceptor.h"
#include "api/network/Connectivity.h"
#include "api/network/Endpoints.h"
#include "api/network/NetworkReachabilityManager.h"
#include "api/services/IdentifyService.h"
#include "api/services/LivenessService.h"
#include "api/services/SignatureService.h"
#include "api/services/UploadService.h"
#include "api/services/UserService.h"
#include "core/MainQueue.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

using namespace kelvo;
using namespace kelvo::test;

namespace {

// Fallbacks of the platform session when a service applies no set: 60 seconds per request and one
// week (7 × 24 × 3600 = 604800 seconds) for the whole resource.
constexpr double platformRequest = 60;
constexpr double platformResource = 7 * 24 * 3600;

// Builds a set from optional members, so table rows can leave any of connect, read and write
// absent with {}.
std::optional<TimeoutConfig> timeouts(std::optional<double> connect, std::optional<double> read,
                                      std::optional<double> write)
{
    return TimeoutConfig{connect, read, write};
}

// Counts the callbacks of one operation and keeps what they brought.
template <class Record>
struct Callbacks {
    // Each success or failure bumps this. wait() expects exactly one, so a missing callback and a
    // doubled one both fail the test.
    int calls = 0;
    // Starts true and is ANDed on every call, so a single callback off the main thread leaves it
    // false for good.
    bool onMainThread = true;
    std::optional<Record> record;
    std::optional<Error> error;

    // The lambda captures this, so the Callbacks object must outlive the operation. Each test
    // keeps it on the stack and calls wait() before it leaves scope.
    SuccessCallback<Record> success()
    {
        return [this](std::optional<Record> r) {
            ++calls;
            onMainThread = onMainThread && MainQueue::isMainThread();
            // The success callback may bring nullopt when the reply held no record, and that still
            // counts as a call.
            record = std::move(r);
        };
    }
    FailureCallback failure()
    {
        return [this](const Error &e) {
            ++calls;
            onMainThread = onMainThread && MainQueue::isMainThread();
            error = e;
        };
    }
    void wait()
    {
        // Polls the counter until it reaches 1 or 20 seconds pass. The checks below run after a
        // time-out too, so a missing callback shows up as calls being 0.
        awaitCalls(calls);
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(onMainThread);
    }
};

} // namespace

class ServicesTest : public NetworkTest {
protected:
    // Registers a fresh user on the server and installs its tokens in the shared interceptor that
    // authenticated requests go through, since NetworkTest starts without tokens.
    void signIn()
    {
        const auto tokens = server.registerUser();
        OauthInformation info;
        info.accessToken = tokens.accessToken;
        info.refreshToken = tokens.refreshToken;
        AuthInterceptor::sharedInstance().setOauthInformation(info);
    }
};

// Which members of the owner's set each service applies, and the fallbacks.
TEST_F(ServicesTest, EachServiceAppliesItsTimeOutsByTheTable)
{
    struct Case {
        const char *name;
        std::function<SessionConfiguration(std::optional<TimeoutConfig>)> build;
        std::optional<TimeoutConfig> set;
        double request;
        double resource;
    };
    // Each builder constructs a service, makes it build its network and returns the session
    // configuration; the service is destroyed right after.
    const auto user = [](auto set) {
        UserService s(set);
        return s.network().session().configuration();
    };
    const auto signature = [](auto set) {
        SignatureService s(set);
        return s.network().session().configuration();
    };
    const auto liveness = [](auto set) {
        LivenessService s(set);
        return s.network().session().configuration();
    };
    const auto identify = [](auto set) {
        IdentifyService s(set);
        return s.network().session().configuration();
    };
    const auto upload = [](auto set) {
        UploadService s(set);
        return s.network().session().configuration();
    };
    // The rows trace the rule. User and signature ignore the set and keep the platform fallbacks.
    // The other three take the request time-out from connect and the resource time-out from write,
    // each 60 when absent, and never use read. For example, timeouts(4, 9, 45) gives 4 and 45, and
    // timeouts({}, 9, {}) gives 60 and 60.
    const Case cases[] = {
        {"user, no set", user, std::nullopt, platformRequest, platformResource},
        {"user, a set is not applied", user, timeouts(5, 6, 7), platformRequest, platformResource},
        {"signature, no set", signature, std::nullopt, platformRequest, platformResource},
        {"signature, a set is not applied", signature, timeouts(5, 6, 7), platformRequest, platformResource},
        {"liveness, no set", liveness, std::nullopt, 60, 60},
        {"liveness, read only", liveness, timeouts({}, 9, {}), 60, 60},
        {"liveness, connect and write", liveness, timeouts(4, 9, 45), 4, 45},
        {"identify, write only", identify, timeouts({}, {}, 30), 60, 30},
        {"identify, connect only", identify, timeouts(12.5, {}, {}), 12.5, 60},
        {"upload, connect 10 write 300", upload, timeouts(10, {}, 300), 10, 300},
        {"upload, no set", upload, std::nullopt, 60, 60},
        // A value of 0 or below would switch the deadline off: it counts as absent.
        {"liveness, connect 0 write -5", liveness, timeouts(0, 9, -5), 60, 60},
        {"identify, connect -1 write 0", identify, timeouts(-1, {}, 0), 60, 60},
        {"upload, connect 0 write 300", upload, timeouts(0, {}, 300), 60, 300},
        {"upload, connect NaN", upload, timeouts(std::nan(""), {}, 20), 60, 20},
    };
    // SCOPED_TRACE tags a failure with the row's name, since every row reports from the same
    // lines.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SessionConfiguration applied = c.build(c.set);
        EXPECT_DOUBLE_EQ(applied.timeoutIntervalForRequest, c.request);
        EXPECT_DOUBLE_EQ(applied.timeoutIntervalForResource, c.resource);
    }
}

TEST_F(ServicesTest, TheNetworkIsBuiltOnceAndKeepsTheAddressOfItsFirstUse)
{
    IdentifyService service(timeouts(3, {}, 4));
    Network &first = service.network();
    // The network takes the server path current at its first use, and the shared auth interceptor.
    EXPECT_EQ(first.url(), base());
    EXPECT_EQ(first.session().interceptor(), &AuthInterceptor::sharedInstance());
    // Changing the path after the first use must neither rebuild the network nor move its address:
    // the same object is returned with the old base.
    AppConfig::sharedInstance().setServerPath("http://127.0.0.1:1");
    EXPECT_EQ(&service.network(), &first);
    EXPECT_EQ(service.network().url(), base());

    // An upload service's network has an empty base, because uploadVideo is given a full address
    // (see the video test).
    UploadService upload;
    EXPECT_EQ(upload.network().url(), QString());
}

TEST_F(ServicesTest, TheLivenessTimeOutEndsASlowCheck)
{
    signIn();
    // The server holds the reply 1.5 s while the 0.3 s connect value becomes the request time-out,
    // so the time-out fires first.
    server.settings().scenarios.delaysMs["/livenessCheck"] = 1500;
    LivenessService service(timeouts(0.3, {}, 60));
    Callbacks<StringResponse> callbacks;
    service.checkLiveness(callbacks.success(), callbacks.failure());
    callbacks.wait();
    // The error must carry an HTTP part; asserting first keeps the next line from reading an empty
    // optional.
    ASSERT_TRUE(callbacks.error && callbacks.error->http());
    EXPECT_EQ(callbacks.error->http()->kind, HttpError::Kind::TimedOut);
    // The server logs a held-back request when it answers: let it finish here.
    EXPECT_TRUE(waitUntil([&] { return server.requestsTo("/livenessCheck").size() == 1; }));
}

TEST_F(ServicesTest, RegistrationSendsTheIdentityAsJsonAndDecodesTheEnvelope)
{
    UserService service;
    Callbacks<BaseResponse<Register>> callbacks;
    // The two strings go out as the JSON fields nationalCode and nationalCardSerialNumber, checked
    // against the server's log below.
    service.registerUser("0000000000", "AB-123", callbacks.success(), callbacks.failure());
    callbacks.wait();
    // A decoded envelope carries status 200 and a message holding both the config and the OAuth
    // information.
    ASSERT_TRUE(callbacks.record && callbacks.record->message);
    EXPECT_EQ(callbacks.record->status, 200);
    EXPECT_TRUE(callbacks.record->message->config);
    EXPECT_TRUE(callbacks.record->message->oauthInformation);

    const auto sent = server.requestsTo("/users");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
    EXPECT_EQ(QJsonDocument::fromJson(sent[0].body).object(),
              QJsonObject({{"nationalCode", "0000000000"}, {"nationalCardSerialNumber", "AB-123"}}));
}

TEST_F(ServicesTest, RegistrationOutOfServiceIsARecordWithItsStatus)
{
    server.settings().scenarios.outOfService = true;
    UserService service;
    Callbacks<BaseResponse<Register>> callbacks;
    service.registerUser("0000000000", "AB-123", callbacks.success(), callbacks.failure());
    callbacks.wait();
    // The 503 still reaches the success callback as a record: its status is 503, its error is the
    // server's out-of-service text, and it has no message.
    ASSERT_TRUE(callbacks.record);
    EXPECT_EQ(callbacks.record->status, 503);
    EXPECT_EQ(callbacks.record->error, server.settings().scenarios.outOfServiceMessage);
    EXPECT_FALSE(callbacks.record->message);
}

TEST_F(ServicesTest, AFailedRegistrationPrintsOneLineAndCallsTheFailure)
{
    // script makes /users answer 520 with an empty body, which the service reports through the
    // failure callback.
    script("/users", 520, "");
    ConsoleCapture console;
    UserService service;
    Callbacks<BaseResponse<Register>> callbacks;
    service.registerUser("0000000000", "AB-123", callbacks.success(), callbacks.failure());
    callbacks.wait();
    ASSERT_TRUE(callbacks.error && callbacks.error->http());
    EXPECT_EQ(callbacks.error->http()->statusCode, 520);
    // Only one request reached the server, so the failure was not sent again.
    EXPECT_EQ(server.requestsTo("/users").size(), 1);
    // Exactly one console line mentions the status, and that line must not echo the national code
    // from the body.
    const QStringList lines = console.lines().filter("520");
    EXPECT_EQ(lines.size(), 1);
    EXPECT_FALSE(lines.join("").contains("0000000000"));
}

TEST_F(ServicesTest, TheLinkAndTheChecksDecodeTheirRecords)
{
    signIn();
    UserService users;
    Callbacks<BaseResponse<LivenessLink>> link;
    users.getLink(link.success(), link.failure());
    link.wait();
    ASSERT_TRUE(link.record && link.record->message && link.record->message->link);
    EXPECT_FALSE(link.record->message->link->isEmpty());

    Callbacks<StringResponse> userCheck, userIdentify;
    users.checkLiveness(userCheck.success(), userCheck.failure());
    // Both checks run at once on one service; each Callbacks counts its own reply.
    users.identify(userIdentify.success(), userIdentify.failure());
    userCheck.wait();
    userIdentify.wait();
    EXPECT_TRUE(userCheck.record && userCheck.record->status);
    EXPECT_TRUE(userIdentify.record && userIdentify.record->status);

    // All three calls are plain GETs with no query and no body.
    for (const char *path : {"/link/liveness", "/livenessCheck", "/identify"}) {
        SCOPED_TRACE(path);
        const auto sent = server.requestsTo(path);
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].method, "GET");
        EXPECT_TRUE(sent[0].query.isEmpty());
        EXPECT_TRUE(sent[0].body.isEmpty());
    }
}

// An accepted reply goes to the success callback whatever it holds: a record, or nothing
// when the body is no JSON object.
TEST_F(ServicesTest, AcceptedRepliesDecodeLeniently)
{
    signIn();
    struct Case {
        int status;
        QByteArray body;
        bool present;
        std::optional<qint64> recordStatus;
    };
    // Rows: a 500 with a JSON object still reaches success with status 500. HTML, an empty body
    // and a JSON array give success with no record. A string status "200" gives a record whose
    // status stays empty, since it is not a number.
    const Case cases[] = {
        {500, R"({"status":500,"message":"boom"})", true, 500},
        {200, "<html>not json</html>", false, {}},
        {200, "", false, {}},
        {200, "[1,2]", false, {}},
        {200, R"({"status":"200"})", true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        // script replaces the route's reply for each row, and a new service per row keeps the rows
        // apart.
        script("/livenessCheck", c.status, c.body);
        LivenessService service;
        Callbacks<StringResponse> callbacks;
        service.checkLiveness(callbacks.success(), callbacks.failure());
        callbacks.wait();
        EXPECT_FALSE(callbacks.error);
        EXPECT_EQ(callbacks.record.has_value(), c.present);
        if (callbacks.record) {
            EXPECT_EQ(callbacks.record->status, c.recordStatus);
        }
    }
}

TEST_F(ServicesTest, ASignatureUploadIsOneJpegPartAndFailsOutsideTwoHundreds)
{
    signIn();
    QByteArray jpeg;
    {
        // The buffer writes straight into jpeg; the block ends its life before the bytes are sent.
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(QImage(testDataPath("face-portrait.png")).save(&buffer, "JPEG", 80));
    }
    SignatureService service;
    Callbacks<StringResponse> ok;
    service.signature(jpeg, ok.success(), ok.failure());
    ok.wait();
    // On failure the message streams the error's description, so a broken upload shows why.
    ASSERT_TRUE(ok.record) << (ok.error ? ok.error->localizedDescription().toStdString() : "");

    const auto sent = server.requestsTo("/file/uploadSignature");
    ASSERT_EQ(sent.size(), 1);
    // The body must parse as multipart with exactly one part, named file, file.jpg, image/jpeg,
    // holding the JPEG bytes unchanged.
    const auto parts = devserver::parseMultipart(sent[0].header("Content-Type"), sent[0].body);
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->size(), 1);
    EXPECT_EQ(parts->at(0).name, "file");
    EXPECT_EQ(parts->at(0).fileName, "file.jpg");
    EXPECT_EQ(parts->at(0).contentType, "image/jpeg");
    EXPECT_EQ(parts->at(0).body, jpeg);

    // Unlike the liveness check, a 400 or 500 from the signature upload goes to the failure
    // callback with its status.
    for (int status : {400, 500}) {
        SCOPED_TRACE(status);
        script("/file/uploadSignature", status, R"({"status":)" + QByteArray::number(status) + "}");
        Callbacks<StringResponse> failed;
        service.signature(jpeg, failed.success(), failed.failure());
        failed.wait();
        ASSERT_TRUE(failed.error && failed.error->http());
        EXPECT_EQ(failed.error->http()->statusCode, status);
    }
    // Offered to the interceptor and not sent again.
    EXPECT_EQ(server.requestsTo("/file/uploadSignature").size(), 3);
    // Three uploads in all, one per call, and no token request: neither failure made the
    // interceptor refresh and resend.
    EXPECT_TRUE(server.requestsTo("/oauth/token").isEmpty());
}

TEST_F(ServicesTest, AVideoUploadGoesToTheFullAddressItIsGiven)
{
    signIn();
    script("/upload/elsewhere", 200, R"({"status":200,"message":"stored"})");
    // The explicit length 23 keeps the leading NUL bytes; without it the constructor would stop at
    // the first NUL and give an empty array.
    const QByteArray clip("\0\0\0\x18"
                          "ftypmp42 clip bytes",
                          23);
    UploadService service;
    Callbacks<StringResponse> callbacks;
    // The address is passed whole, so the network's empty base adds nothing to it.
    service.uploadVideo(base() + "/upload/elsewhere", clip, callbacks.success(), callbacks.failure());
    callbacks.wait();
    ASSERT_TRUE(callbacks.record);
    EXPECT_EQ(callbacks.record->message, "stored");

    const auto sent = server.requestsTo("/upload/elsewhere");
    ASSERT_EQ(sent.size(), 1);
    const auto parts = devserver::parseMultipart(sent[0].header("Content-Type"), sent[0].body);
    ASSERT_TRUE(parts && parts->size() == 1);
    EXPECT_EQ(parts->at(0).name, "file");
    EXPECT_EQ(parts->at(0).fileName, "file.mp4");
    EXPECT_EQ(parts->at(0).contentType, "video/mp4");
    EXPECT_EQ(parts->at(0).body, clip);
}

TEST_F(ServicesTest, NoServerMeansOneFailureCallback)
{
    // The test expects nothing to answer at this address, so the request ends in a transport error
    // and one failure callback on the main queue.
    AppConfig::sharedInstance().setServerPath("http://127.0.0.1:1");
    IdentifyService service;
    Callbacks<StringResponse> callbacks;
    service.identify(callbacks.success(), callbacks.failure());
    callbacks.wait();
    ASSERT_TRUE(callbacks.error && callbacks.error->http());
    EXPECT_EQ(callbacks.error->http()->kind, HttpError::Kind::Transport);
}

TEST_F(ServicesTest, ADestroyedServicePrintsItsNetworkLine)
{
    ConsoleCapture console;
    {
        // A service never asked for its network builds none and prints nothing when destroyed.
        IdentifyService unused;
    }
    EXPECT_TRUE(console.lines().isEmpty()); // no network was built
    {
        IdentifyService used;
        // Asking once builds the network; destroying the service then prints exactly one line.
        used.network();
    }
    EXPECT_EQ(console.lines(), QStringList{"Network Class!!!"});
}

TEST(NetworkEndpoints, PathsAndEnvironment)
{
    EXPECT_EQ(Endpoints(Endpoints::registerUser).string(), "/users");
    EXPECT_EQ(Endpoints(Endpoints::refreshToken).string(), "/oauth/token");
    EXPECT_EQ(Endpoints(Endpoints::uploadSignature).string(), "/file/uploadSignature");
    EXPECT_EQ(Endpoints(Endpoints::uploadLiveness).string(), "/link/liveness");
    EXPECT_EQ(Endpoints(Endpoints::livenessCheck).string(), "/livenessCheck");
    EXPECT_EQ(Endpoints(Endpoints::identify).string(), "/identify");
    // The path is kept as given, trailing slash included, by both apiEnv and the debug
    // environment.
    AppConfig::sharedInstance().setServerPath("https://verify.example/api/");
    EXPECT_EQ(apiEnv.url(), "https://verify.example/api/");
    EXPECT_EQ(APIEnvironment(APIEnvironment::debug).url(), "https://verify.example/api/");
}

TEST(NetworkConnectivity, LoopbackCountsAsReachableAndOfflineCanBeSimulated)
{
    // Without a platform monitor the interfaces answer, and the loopback interface is up here.
    EXPECT_TRUE(NetworkReachabilityManager::interfacesReachable());
    // nullopt clears the simulation so the real interfaces decide. The last line repeats it so
    // later tests see no override.
    NetworkReachabilityManager::simulateReachable(std::nullopt);
    EXPECT_TRUE(Connectivity::isConnectedToInternet());
    NetworkReachabilityManager::simulateReachable(false);
    EXPECT_FALSE(Connectivity::isConnectedToInternet());
    NetworkReachabilityManager::simulateReachable(true);
    EXPECT_TRUE(Connectivity::isConnectedToInternet());
    NetworkReachabilityManager::simulateReachable(std::nullopt);
}
