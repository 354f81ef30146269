#include "api/services/UploadService.h"

namespace kelvo {

UploadService::UploadService(std::optional<TimeoutConfig> timeoutConfig) : m_timeoutConfig(std::move(timeoutConfig)) {}
UploadService::UploadService(UploadService &&) noexcept = default;
UploadService &UploadService::operator=(UploadService &&) noexcept = default;
UploadService::~UploadService() = default;

Network &UploadService::network()
{
    // The caller passes full addresses: the base address is empty.
    return services::network(m_network, m_timeoutConfig, services::TimeoutPolicy::connectAndWrite, QString());
}

void UploadService::uploadVideo(const QString &path, const QByteArray &data,
                                SuccessCallback<StringResponse> successCallback, FailureCallback failureCallback)
{
    services::deliver(network().upload(path, {}, {}, data, QStringLiteral("file"), QStringLiteral("file.mp4"),
                                       QStringLiteral("video/mp4")),
                      std::move(successCallback), std::move(failureCallback));
}

} // namespace kelvo
