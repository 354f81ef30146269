// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "api/records/StringResponse.h"
#include "api/services/ServiceSupport.h"

namespace kelvo {

// The signature photo upload. Its session uses 60-second time-outs; the set it is given is
// stored and not applied.
class SignatureService : public Service {
public:
    explicit SignatureService(std::optional<TimeoutConfig> timeoutConfig = std::nullopt);

    // Multipart POST "/file/uploadSignature": one part "file", "file.jpg", "image/jpeg".
    void signature(const QByteArray &data, SuccessCallback<StringResponse> successCallback,
                   FailureCallback failureCallback);
};

} // namespace kelvo
