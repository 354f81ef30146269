#pragma once

#include "api/records/StringResponse.h"
#include "api/services/ServiceSupport.h"

namespace kelvo {

// The whole-video upload to an address the server handed out. Request time-out = the set's
// connect, resource time-out = its write, each else 60 s.
class UploadService : public Service {
public:
    explicit UploadService(std::optional<TimeoutConfig> timeoutConfig = std::nullopt);

    // Multipart POST to `path`, a full address: one part "file", "file.mp4", "video/mp4".
    void uploadVideo(const QString &path, const QByteArray &data, SuccessCallback<StringResponse> successCallback,
                     FailureCallback failureCallback);
};

} // namespace kelvo
