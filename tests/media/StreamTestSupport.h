// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ServerFixture.h"
#include "TestSupport.h"

#include "core/MainQueue.h"
#include "media/StreamStrategy.h"

#include <gtest/gtest.h>

namespace kelvo::test {

// What a transfer reported, and on which thread.
struct TransferOutcome {
    int successes = 0;
    QList<Error> failures;
    bool offMainQueue = false;

    int count() const { return successes + int(failures.size()); }
    // The reason of the first failure when it is a CustomError.
    QString failureReason() const
    {
        return failures.isEmpty() || !failures.first().custom() ? QString() : failures.first().custom()->reason;
    }

    StreamStrategy::SuccessCallback success()
    {
        return [this] {
            offMainQueue = offMainQueue || !MainQueue::isMainThread();
            ++successes;
        };
    }
    StreamStrategy::FailureCallback failure()
    {
        return [this](const Error &error) {
            offMainQueue = offMainQueue || !MainQueue::isMainThread();
            failures.append(error);
        };
    }
};

// Runs everything already posted to the main queue, and what that posts in turn, a few rounds
// deep: afterwards every event caused so far has been delivered.
inline void drainMainQueue()
{
    for (int round = 0; round < 4; ++round) {
        bool done = false;
        MainQueue::post([&done] { done = true; });
        waitUntil([&done] { return done; });
    }
}

} // namespace kelvo::test
