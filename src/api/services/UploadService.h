#pragma once

#include "api/records/StringResponse.h"
#include "api/services/ServiceSupport.h"

namespace kelvo {

// The whole-video upload to an address the server handed out. Request time-out = the set's
// connect, resource time-out = its write, each else 60 s.
class UploadService {
public:
    explicit UploadService(std::optional<TimeoutConfig> timeoutConfig = std::nullopt);
    UploadService(UploadService &&) noexcept;
    UploadService &operator=(UploadService &&) noexcept;
    ~UploadService();

    // Multipart POST to `path`, a full address: one part "file", "file.mp4", "video/mp4".
    void uploadVideo(const QString &path, const QByteArray &data, SuccessCallback<StringResponse> successCallback,
                     FailureCallback failureCallback);

    const std::optional<TimeoutConfig> &timeoutConfig() const { return m_timeoutConfig; }
    Network &network();

private:
    std::optional<TimeoutConfig> m_timeoutConfig;
    std::unique_ptr<Network> m_network;
};

} // namespace kelvo
