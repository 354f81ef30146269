#include "media/UploadVideo.h"

#include "api/AppConfig.h"
#include "api/services/UploadService.h"
#include "core/MainQueue.h"
#include "i18n/LocalizeStrings.h"

#include <QFile>
#include <QPointer>

namespace kelvo {

UploadVideo::UploadVideo(SuccessCallback successCallback, FailureCallback failureCallback)
    : StreamStrategy(std::move(successCallback), std::move(failureCallback))
{
}

UploadVideo::~UploadVideo() = default;

UploadService &UploadVideo::service()
{
    if (!m_service) {
        std::optional<TimeoutConfig> timeouts;
        if (const std::optional<Config> config = AppConfig::sharedInstance().config();
            config && config->httpTimeOutConfig)
            timeouts = config->httpTimeOutConfig->uploadTimeOut;
        m_service = std::make_unique<UploadService>(timeouts);
    }
    return *m_service;
}

void UploadVideo::send(const QUrl &fileUrl, const QString &to)
{
    QString error;
    const std::optional<QByteArray> data = getData(fileUrl, &error);
    if (!data) {
        // Reported from the main queue, never inside this call.
        QPointer<UploadVideo> self(this);
        MainQueue::post([self, error] {
            if (self)
                self->fail(CustomError(error));
        });
        return;
    }
    upload(to, *data);
}

std::optional<QByteArray> UploadVideo::getData(const QUrl &fileUrl, QString *error) const
{
    QFile file(fileUrl.toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return std::nullopt;
    }
    return data;
}

void UploadVideo::upload(const QString &uploadUrl, const QByteArray &data)
{
    QPointer<UploadVideo> self(this);
    service().uploadVideo(
        uploadUrl, data,
        [self](std::optional<StringResponse> response) {
            if (!self)
                return;
            if (!response) {
                // A reply that is not a reply record still ends the transfer.
                self->fail(CustomError(LocalizeStrings::CommonStrings::communicationError()));
            } else if (response->status == 200) {
                if (SuccessCallback callback = self->successCallback())
                    callback();
            } else {
                self->fail(CustomError(response->message.value_or(QString())));
            }
        },
        [self](const Error &error) {
            if (self)
                self->fail(error);
        });
}

void UploadVideo::fail(const Error &error)
{
    if (FailureCallback callback = failureCallback())
        callback(error);
}

} // namespace kelvo
