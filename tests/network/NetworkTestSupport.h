#pragma once

#include "DevServer.h"
#include "TestSupport.h"
#include "api/network/HttpSession.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace kelvo::test {

// One development server for the whole program, reset before each test.
devserver::DevServer &sharedServer();

// What a request ended with, and how its handler was called.
struct Outcome {
    std::optional<HttpStringResult> result;
    int calls = 0;
    bool onMainThread = false;
};

// Attaches a handler and waits for it. The handler is expected once, on the main queue.
Outcome await(const std::shared_ptr<DataRequest> &request);

// Waits for a service callback: `done` counts the calls of success and failure together.
void awaitCalls(const int &calls, int expected = 1);

// An interceptor that records what it is offered; adds `extraHeader` to every request and
// answers the retrier with `answer`.
class RecordingInterceptor : public RequestInterceptor {
public:
    void adapt(const QNetworkRequest &request, HttpSession &, std::function<void(QNetworkRequest)> completion) override;
    void retry(const FailedRequest &request, HttpSession &, const HttpError &error,
               std::function<void(RetryResult)> completion) override;

    int adapted = 0;
    std::vector<QUrl> adaptedUrls;
    std::vector<FailedRequest> offered;
    std::vector<HttpError> errors;
    std::function<RetryResult(const FailedRequest &)> answer = [](const FailedRequest &) { return RetryResult::doNotRetry; };
};

// Collects the "kelvo" console lines while it lives.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    QStringList lines() const;
};

// Resets the shared server, the server address, the stored configuration and tokens, and the
// reachability simulation; settings go to a sandbox.
class NetworkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    devserver::DevServer &server() { return sharedServer(); }
    QString base() { return sharedServer().baseUrl(); }
    // Scripts the next `count` replies to `path`.
    void script(const QString &path, int status, const QByteArray &body, int count = 1);

    SettingsSandbox m_settings;
};

} // namespace kelvo::test
