#pragma once

#include "api/records/StringResponse.h"
#include "api/services/ServiceSupport.h"

namespace kelvo {

// The signature photo upload. Its session uses 60-second time-outs; the set it is given is
// stored and not applied.
class SignatureService {
public:
    explicit SignatureService(std::optional<TimeoutConfig> timeoutConfig = std::nullopt);
    SignatureService(SignatureService &&) noexcept;
    SignatureService &operator=(SignatureService &&) noexcept;
    ~SignatureService();

    // Multipart POST "/file/uploadSignature": one part "file", "file.jpg", "image/jpeg".
    void signature(const QByteArray &data, SuccessCallback<StringResponse> successCallback,
                   FailureCallback failureCallback);

    const std::optional<TimeoutConfig> &timeoutConfig() const { return m_timeoutConfig; }
    Network &network();

private:
    std::optional<TimeoutConfig> m_timeoutConfig;
    std::unique_ptr<Network> m_network;
};

} // namespace kelvo
