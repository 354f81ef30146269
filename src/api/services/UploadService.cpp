#include "api/services/UploadService.h"

namespace kelvo {

UploadService::UploadService(std::optional<TimeoutConfig> timeoutConfig)
    : Service(std::move(timeoutConfig), TimeoutPolicy::connectAndWrite, BaseAddress::none)
{
}

void UploadService::uploadVideo(const QString &path, const QByteArray &data,
                                SuccessCallback<StringResponse> successCallback, FailureCallback failureCallback)
{
    services::deliver(network().upload(path, {}, {}, data, QStringLiteral("file"), QStringLiteral("file.mp4"),
                                       QStringLiteral("video/mp4")),
                      std::move(successCallback), std::move(failureCallback));
}

} // namespace kelvo
