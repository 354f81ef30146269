// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "media/FullStream.h"

namespace kelvo {

// Streams only the frames the server evaluates: their pings carry their indexes in the clip,
// no list is announced, every negative pong closes, and the connection closes as soon as every
// sent frame has been acknowledged.
class CompactStream : public FullStream {
public:
    CompactStream(SuccessCallback successCallback, FailureCallback failureCallback);

protected:
    void finish() override;
    void createQueue() override;
    void checkStatus(const std::optional<QByteArray> &pong) override;
};

} // namespace kelvo
