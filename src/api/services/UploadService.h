// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "api/records/StringResponse.h"
#include "api/services/ServiceSupport.h"

namespace kelvo {

// The whole-video upload to an address the server handed out, with the connect-and-write
// time-outs of docs/protocol.md §13 "Time-outs".
class UploadService : public Service {
public:
    explicit UploadService(std::optional<TimeoutConfig> timeoutConfig = std::nullopt);

    // The upload of docs/protocol.md §10 "Whole-video upload (`video`)" to `path`, a full address.
    void uploadVideo(const QString &path, const QByteArray &data, SuccessCallback<StringResponse> successCallback,
                     FailureCallback failureCallback);
    // The same upload with the file at `filePath` as the part, read from disk as it is sent. The
    // request is returned so that its owner can cancel it (its callbacks then get a cancelled error).
    std::shared_ptr<DataRequest> uploadVideoFile(const QString &path, const QString &filePath,
                                                 SuccessCallback<StringResponse> successCallback,
                                                 FailureCallback failureCallback);
};

} // namespace kelvo
