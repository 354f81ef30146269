// SPDX-License-Identifier: Apache-2.0
#include "media/UploadVideo.h"

#include "api/AppConfig.h"
#include "api/network/OriginPolicy.h"
#include "api/network/TransferProgress.h"
#include "api/services/UploadService.h"
#include "core/Log.h"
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
    // Built once; the upload time-outs apply only when both the config and its HTTP time-out
    // section exist, otherwise the service gets none.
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
    // Bumping the counter first makes every callback captured by an earlier send() see a different
    // number and drop its outcome.
    ++m_transfer;
    if (std::shared_ptr<DataRequest> running = m_request.lock())
        running->cancel(); // its outcome belongs to an earlier transfer and is dropped
    m_request.reset();

    const QString filePath = fileUrl.toLocalFile();
    // The clip goes only where the host's server is (or an origin the host allowed).
    const QUrl target(to, QUrl::StrictMode);
    // Only a target that parses strictly and has a host is checked against the server's origin;
    // anything else goes straight on to the file check and upload.
    if (target.isValid() && !target.host().isEmpty()) {
        if (const QString why = OriginPolicy::linkRefusal(target, QUrl(AppConfig::sharedInstance().serverPath()));
            !why.isEmpty()) {
            consoleLine(why);
            // Checked again when it runs: a send() made meanwhile has raised m_transfer, so this
            // refusal is dropped.
            MainQueue::post(this, [this, transfer = m_transfer] {
                if (transfer == m_transfer)
                    fail(Error(OriginPolicy::refusedError()));
            });
            return;
        }
    }
    QString error;
    if (!isReadable(filePath, &error)) {
        // Reported from the main queue, never inside this call.
        MainQueue::post(this, [this, transfer = m_transfer, error] {
            if (transfer == m_transfer)
                fail(CustomError(error));
        });
        return;
    }
    upload(to, filePath);
}

bool UploadVideo::isReadable(const QString &filePath, QString *error)
{
    QFile file(filePath);
    // Only opening the file is tested; QFile closes it when `file` leaves scope.
    if (filePath.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        *error = filePath.isEmpty() ? QStringLiteral("No file to upload") : file.errorString();
        return false;
    }
    return true;
}

void UploadVideo::upload(const QString &uploadUrl, const QString &filePath)
{
    QPointer<UploadVideo> self(this);
    const quint64 transfer = m_transfer;
    // The QPointer makes current() false once this object is destroyed, and the number makes it
    // false after a newer send().
    auto current = [self, transfer] { return self && transfer == self->m_transfer; };
    TransferProgress::sharedInstance().begin(Step::Sending);
    std::shared_ptr<DataRequest> request = service().uploadVideoFile(
        uploadUrl, filePath,
        [self, current](std::optional<StringResponse> response) {
            if (!current())
                return;
            TransferProgress::sharedInstance().end();
            // A missing reply record gives the communication error, status 200 calls success, and
            // any other status fails with the reply's message, so a 413 without a message fails
            // with an empty text.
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
        [self, current](const Error &error) {
            if (current())
                self->fail(error);
        });
    request->uploadProgress([current](qint64 sent, qint64 total) {
        if (current())
            TransferProgress::sharedInstance().report(sent, total);
    });
    // Held weakly: the next send() can cancel it, but this object does not keep the request alive.
    m_request = request;
}

void UploadVideo::fail(const Error &error)
{
    // Ends the progress display before the failure callback runs.
    TransferProgress::sharedInstance().end();
    if (FailureCallback callback = failureCallback())
        callback(error);
}

} // namespace kelvo
