// SPDX-License-Identifier: Apache-2.0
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
    // The same upload with the file at `filePath` as the part, read from disk as it is sent. The
    // request is returned so that its owner can cancel it (its callbacks then get a cancelled error).
    std::shared_ptr<DataRequest> uploadVideoFile(const QString &path, const QString &filePath,
                                                 SuccessCallback<StringResponse> successCallback,
                                                 FailureCallback failureCallback);
};

} // namespace kelvo
