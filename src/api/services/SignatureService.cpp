// SPDX-License-Identifier: Apache-2.0
#include "api/services/SignatureService.h"

#include "api/network/Endpoints.h"
#include "api/network/TransferProgress.h"

namespace kelvo {

SignatureService::SignatureService(std::optional<TimeoutConfig> timeoutConfig)
    // The photo may be up to 1 MiB: like every request it has an idle limit and a total one, and
    // no fixed total that a slow uplink could not meet.
    : Service(std::move(timeoutConfig), TimeoutPolicy::platformDefault, BaseAddress::server)
{
}

void SignatureService::signature(const QByteArray &data, SuccessCallback<StringResponse> successCallback,
                                 FailureCallback failureCallback)
{
    TransferProgress &progress = TransferProgress::sharedInstance();
    progress.begin(Step::Signature);
    std::shared_ptr<DataRequest> request =
        network().upload(Endpoints(Endpoints::uploadSignature).string(), {}, {}, data, QStringLiteral("file"),
                         QStringLiteral("file.jpg"), QStringLiteral("image/jpeg"));
    request->uploadProgress([](qint64 sent, qint64 total) { TransferProgress::sharedInstance().report(sent, total); });
    services::deliver<StringResponse>(
        request,
        [successCallback = std::move(successCallback)](std::optional<StringResponse> response) {
            TransferProgress::sharedInstance().end();
            if (successCallback)
                successCallback(std::move(response));
        },
        [failureCallback = std::move(failureCallback)](const Error &error) {
            TransferProgress::sharedInstance().end();
            if (failureCallback)
                failureCallback(error);
        });
}

} // namespace kelvo
