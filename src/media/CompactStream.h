// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "media/FullStream.h"

namespace kelvo {

// Streams only the frames the server evaluates, and closes once each has been acknowledged: the
// compact mode of docs/protocol.md §9 "What the client sends" and §9 "The pongs".
class CompactStream : public FullStream {
public:
    CompactStream(SuccessCallback successCallback, FailureCallback failureCallback);

protected:
    void finish() override;
    void createQueue() override;
    void checkStatus(const std::optional<QByteArray> &pong) override;
};

} // namespace kelvo
