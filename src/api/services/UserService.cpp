// SPDX-License-Identifier: Apache-2.0
#include "api/services/UserService.h"

#include "api/network/ClientCredentials.h"
#include "api/network/Endpoints.h"
#include "core/Log.h"

namespace kelvo {

// platformDefault means the time-out set is stored, but the session keeps the platform's own
// time-outs.
UserService::UserService(std::optional<TimeoutConfig> timeoutConfig)
    : Service(std::move(timeoutConfig), TimeoutPolicy::platformDefault, BaseAddress::server)
{
}

void UserService::registerUser(const QString &nationalCode, const QString &nationalCardSerialNumber,
                               SuccessCallback<BaseResponse<Register>> successCallback, FailureCallback failureCallback)
{
    // Sent as a JSON body carrying the two identity values under the server's key names.
    const Parameters body{{QStringLiteral("nationalCode"), nationalCode},
                          {QStringLiteral("nationalCardSerialNumber"), nationalCardSerialNumber}};
    services::deliver(network().post(Endpoints(Endpoints::registerUser).string(), ParameterEncoding::json, {}, body),
                      std::move(successCallback), std::move(failureCallback), [](const HttpError &error) {
                          consoleLine(QStringLiteral("failure(%1)").arg(error.localizedDescription()));
                      });
}

// Authenticates the client, not the user, which is why the Authorization header is set here
// explicitly.
void UserService::refreshToken(const QString &refreshToken, SuccessCallback<OauthInformation> successCallback,
                               FailureCallback failureCallback)
{
    // The Basic credentials come from ClientCredentials as bytes and are turned into a QString as
    // Latin-1.
    const HttpHeaders headers{
        {QStringLiteral("Authorization"), QString::fromLatin1(ClientCredentials::basicAuthorization())}};
    // A form-encoded refresh grant. The reply decodes straight into OauthInformation, with no
    // BaseResponse wrapper around it.
    const Parameters body{{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                          {QStringLiteral("refresh_token"), refreshToken}};
    services::deliver(network().post(Endpoints(Endpoints::refreshToken).string(), ParameterEncoding::urlDefault,
                                     headers, body),
                      std::move(successCallback), std::move(failureCallback));
}

// A GET to the uploadLiveness endpoint. The link arrives wrapped in BaseResponse, unlike the flat
// replies of the two checks below.
void UserService::getLink(SuccessCallback<BaseResponse<LivenessLink>> successCallback, FailureCallback failureCallback)
{
    services::deliver(network().get(Endpoints(Endpoints::uploadLiveness).string()), std::move(successCallback),
                      std::move(failureCallback));
}

// Same endpoint and record as LivenessService::checkLiveness, but sent through this service's
// session with platform-default time-outs.
void UserService::checkLiveness(SuccessCallback<StringResponse> successCallback, FailureCallback failureCallback)
{
    services::deliver(network().get(Endpoints(Endpoints::livenessCheck).string()), std::move(successCallback),
                      std::move(failureCallback));
}

// Same endpoint and record as IdentifyService::identify, but with this service's platform-default
// time-outs.
void UserService::identify(SuccessCallback<StringResponse> successCallback, FailureCallback failureCallback)
{
    services::deliver(network().get(Endpoints(Endpoints::identify).string()), std::move(successCallback),
                      std::move(failureCallback));
}

} // namespace kelvo
