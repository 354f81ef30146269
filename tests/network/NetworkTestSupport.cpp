// SPDX-License-Identifier: Apache-2.0
#include "NetworkTestSupport.h"

#include "core/MainQueue.h"

namespace kelvo::test {

// Registers a string handler and waits up to 20 seconds for its first call. The outcome sits in a
// shared_ptr so the handler's copy stays valid even if it fires after the wait gives up and this
// frame returns.
RequestOutcome await(const std::shared_ptr<DataRequest> &request)
{
    auto outcome = std::make_shared<RequestOutcome>();
    request->responseString([outcome](const HttpStringResult &result) {
        outcome->result = result;
        ++outcome->calls;
        outcome->onMainThread = MainQueue::isMainThread();
    });
    EXPECT_TRUE(waitUntil([&] { return outcome->calls > 0; }, std::chrono::seconds(20)));
    return *outcome;
}

// `calls` is taken by reference so the predicate rereads the caller's counter as callbacks bump
// it.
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
    // The header value is the running count, so the first adapted request carries 1 and the second
    // 2.
    changed.setRawHeader("X-Adapted", QByteArray::number(adapted));
    completion(changed);
}

void RecordingInterceptor::retry(const FailedRequest &request, HttpSession &, const HttpError &error,
                                 std::function<void(RetryResult)> completion)
{
    // Recorded before answering, so a test can inspect what was offered even when `answer`
    // declines.
    offered.push_back(request);
    errors.push_back(error);
    completion(answer(request));
}

} // namespace kelvo::test
