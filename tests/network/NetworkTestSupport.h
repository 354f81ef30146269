// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ConsoleCapture.h"
#include "ServerFixture.h"
#include "TestSupport.h"
#include "api/network/HttpSession.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace kelvo::test {

// What a request ended with, and how its handler was called.
struct RequestOutcome {
    std::optional<HttpStringResult> result;
    int calls = 0;
    bool onMainThread = false;
};

// Attaches a handler and waits for it. The handler is expected once, on the main queue.
RequestOutcome await(const std::shared_ptr<DataRequest> &request);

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
    std::function<RetryResult(const FailedRequest &)> answer = [](const FailedRequest &) {
        return RetryResult::doNotRetry;
    };
};

// A server of the test's own and the SDK's state reset, without tokens: these tests register and
// refresh themselves.
class NetworkTest : public ServerFixture {
protected:
    NetworkTest() : ServerFixture(SignIn::no) {}
};

} // namespace kelvo::test
