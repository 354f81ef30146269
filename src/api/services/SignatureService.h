// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "api/records/StringResponse.h"
#include "api/services/ServiceSupport.h"

namespace kelvo {

// The signature photo upload. Its session uses 60-second time-outs; the set it is given is
// stored and not applied (docs/protocol.md §13 "Time-outs").
class SignatureService : public Service {
public:
    explicit SignatureService(std::optional<TimeoutConfig> timeoutConfig = std::nullopt);

    // docs/protocol.md §7 "Signature upload: `POST /file/uploadSignature`".
    void signature(const QByteArray &data, SuccessCallback<StringResponse> successCallback,
                   FailureCallback failureCallback);
};

} // namespace kelvo
