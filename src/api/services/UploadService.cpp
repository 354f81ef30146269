// SPDX-License-Identifier: Apache-2.0
#include "api/services/UploadService.h"

namespace kelvo {

// BaseAddress::none makes each upload path a full address, which suits a location the server
// handed out.
UploadService::UploadService(std::optional<TimeoutConfig> timeoutConfig)
    : Service(std::move(timeoutConfig), TimeoutPolicy::connectAndWrite, BaseAddress::none)
{
}

void UploadService::uploadVideo(const QString &path, const QByteArray &data,
                                SuccessCallback<StringResponse> successCallback, FailureCallback failureCallback)
{
    // The whole video is held in memory and sent as one multipart part named "file", with the file
    // name file.mp4 and the type video/mp4.
    services::deliver(network().upload(path, {}, {}, data, QStringLiteral("file"), QStringLiteral("file.mp4"),
                                       QStringLiteral("video/mp4")),
                      std::move(successCallback), std::move(failureCallback));
}

// Sends the same multipart part as uploadVideo, but streams it from filePath.
std::shared_ptr<DataRequest> UploadService::uploadVideoFile(const QString &path, const QString &filePath,
                                                            SuccessCallback<StringResponse> successCallback,
                                                            FailureCallback failureCallback)
{
    std::shared_ptr<DataRequest> request =
        network().uploadFile(path, filePath, QStringLiteral("file"), QStringLiteral("file.mp4"),
                             QStringLiteral("video/mp4"));
    // The callbacks are attached before the request is handed back, so a cancel by the owner still
    // ends in failureCallback.
    services::deliver(request, std::move(successCallback), std::move(failureCallback));
    // The caller holds this pointer to cancel the upload; dropping it does not stop the attached
    // callbacks.
    return request;
}

} // namespace kelvo
