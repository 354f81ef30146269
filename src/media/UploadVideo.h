// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "media/StreamStrategy.h"

#include <QObject>

#include <memory>
#include <optional>

namespace kelvo {

class DataRequest;
class UploadService;

// Sends the whole movie file in one multipart upload to the target, taken as a full address, and
// judges the reply as docs/protocol.md §10 "Whole-video upload (`video`)" says: a refusal's reason
// is the reply's message (empty without one), a transport or HTTP error passes on unchanged. The
// service is made on first use with the configured upload time-outs. A target OriginPolicy refuses
// (another origin than the server's, cleartext away from this machine) fails with the unknown-error
// text and nothing is sent.
//
// The file is read from disk as it goes out, never held whole in memory. A second send() cancels
// the upload still running and reports only its own outcome.
class UploadVideo : public QObject, public StreamStrategy {
public:
    UploadVideo(SuccessCallback successCallback, FailureCallback failureCallback);
    ~UploadVideo() override;

    void send(const QUrl &fileUrl, const QString &to) override;

    UploadService &service();

private:
    // Whether the file can be read; the reason in `error` when it cannot.
    static bool isReadable(const QString &filePath, QString *error);
    void upload(const QString &uploadUrl, const QString &filePath);
    void fail(const Error &error);

    std::unique_ptr<UploadService> m_service;
    std::weak_ptr<DataRequest> m_request; // the upload of the current transfer
    quint64 m_transfer = 0;               // counts the transfers; a stale one's outcome is dropped
};

} // namespace kelvo
