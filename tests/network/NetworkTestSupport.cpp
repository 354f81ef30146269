#include "NetworkTestSupport.h"

#include "api/AppConfig.h"
#include "api/AuthInterceptor.h"
#include "api/network/NetworkReachabilityManager.h"
#include "core/MainQueue.h"

#include <QMutex>

namespace kelvo::test {

devserver::DevServer &sharedServer()
{
    static devserver::DevServer *server = [] {
        auto *created = new devserver::DevServer;
        if (!created->listen())
            ADD_FAILURE() << "the development server does not listen";
        return created;
    }();
    return *server;
}

Outcome await(const std::shared_ptr<DataRequest> &request)
{
    auto outcome = std::make_shared<Outcome>();
    request->responseString([outcome](const HttpStringResult &result) {
        outcome->result = result;
        ++outcome->calls;
        outcome->onMainThread = MainQueue::isMainThread();
    });
    EXPECT_TRUE(waitUntil([&] { return outcome->calls > 0; }, std::chrono::seconds(20)));
    return *outcome;
}

void awaitCalls(const int &calls, int expected)
{
    EXPECT_TRUE(waitUntil([&] { return calls >= expected; }, std::chrono::seconds(20)));
}

void RecordingInterceptor::adapt(const QNetworkRequest &request, HttpSession &,
                                 std::function<void(QNetworkRequest)> completion)
{
    ++adapted;
    adaptedUrls.push_back(request.url());
    QNetworkRequest changed = request;
    changed.setRawHeader("X-Adapted", QByteArray::number(adapted));
    completion(changed);
}

void RecordingInterceptor::retry(const FailedRequest &request, HttpSession &, const HttpError &error,
                                 std::function<void(RetryResult)> completion)
{
    offered.push_back(request);
    errors.push_back(error);
    completion(answer(request));
}

namespace {

QMutex captureMutex;
QStringList captured;
QtMessageHandler previousHandler = nullptr;

void captureHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && QByteArray(context.category) == "kelvo") {
        QMutexLocker lock(&captureMutex);
        captured.append(message);
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

ConsoleCapture::ConsoleCapture()
{
    QMutexLocker lock(&captureMutex);
    captured.clear();
    previousHandler = qInstallMessageHandler(captureHandler);
}

ConsoleCapture::~ConsoleCapture()
{
    qInstallMessageHandler(previousHandler);
}

QStringList ConsoleCapture::lines() const
{
    QMutexLocker lock(&captureMutex);
    return captured;
}

void NetworkTest::SetUp()
{
    server().settings() = devserver::ServerSettings{};
    server().clearLogs();
    AppConfig::sharedInstance().setServerPath(base());
    AppConfig::sharedInstance().setConfig(std::nullopt);
    AuthInterceptor::sharedInstance().setOauthInformation(std::nullopt);
    NetworkReachabilityManager::simulateReachable(std::nullopt);
}

void NetworkTest::TearDown()
{
    NetworkReachabilityManager::simulateReachable(std::nullopt);
}

void NetworkTest::script(const QString &path, int status, const QByteArray &body, int count)
{
    devserver::ScriptedReply reply;
    reply.path = path;
    reply.remaining = count;
    reply.status = status;
    reply.body = body;
    server().settings().scenarios.scripted.append(reply);
}

} // namespace kelvo::test
