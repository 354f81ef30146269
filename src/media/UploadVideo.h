#pragma once

#include "media/StreamStrategy.h"

#include <QObject>

#include <memory>
#include <optional>

namespace kelvo {

class UploadService;

// Sends the whole movie file in one multipart upload to the target, taken as a full address,
// and judges the reply: status 200 is success; any other status, or none, is a failure whose
// reason is the reply's message (empty without one); a reply that is not a reply record is a
// communication failure; a transport or HTTP error is passed on unchanged. The service is made
// on first use with the configured upload time-outs.
class UploadVideo : public QObject, public StreamStrategy {
public:
    UploadVideo(SuccessCallback successCallback, FailureCallback failureCallback);
    ~UploadVideo() override;

    void send(const QUrl &fileUrl, const QString &to) override;

    UploadService &service();

private:
    std::optional<QByteArray> getData(const QUrl &fileUrl, QString *error) const;
    void upload(const QString &uploadUrl, const QByteArray &data);
    void fail(const Error &error);

    std::unique_ptr<UploadService> m_service;
};

} // namespace kelvo
