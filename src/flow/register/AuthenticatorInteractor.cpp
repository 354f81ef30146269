// SPDX-License-Identifier: Apache-2.0
#include "flow/register/AuthenticatorInteractor.h"

#include "api/AppConfig.h"
#include "api/AuthInterceptor.h"
#include "api/Error.h"
#include "api/services/UserService.h"
#include "i18n/LocalizeStrings.h"

namespace kelvo {

namespace {

// Yields the registration time-outs of the stored configuration, or nullopt when no configuration
// is stored or it has no HTTP time-out section.
std::optional<TimeoutConfig> registerTimeOut()
{
    const std::optional<Config> config = AppConfig::sharedInstance().config();
    if (!config || !config->httpTimeOutConfig)
        return std::nullopt;
    return config->httpTimeOutConfig->registerTimeOut;
}

} // namespace

AuthenticatorInteractor::AuthenticatorInteractor(std::weak_ptr<AuthenticatorITP> presenter)
    : Interactor(std::move(presenter))
{
}

AuthenticatorInteractor::~AuthenticatorInteractor() = default;

UserService &AuthenticatorInteractor::service()
{
    // The service is made only once per interactor, so a configuration stored later (as a
    // successful registration does) does not change its time-outs.
    if (!m_service)
        m_service = std::make_unique<UserService>(registerTimeOut());
    return *m_service;
}

void AuthenticatorInteractor::registerUser(const QString &nationalCode, const QString &serialNumber)
{
    // The callbacks capture only a weak pointer, so a pending reply does not keep the interactor
    // alive; when presenterOf finds no presenter, the reply is dropped.
    const std::weak_ptr<AuthenticatorInteractor> weak = weak_from_this();
    service().registerUser(
        nationalCode, serialNumber,
        [weak](std::optional<BaseResponse<Register>> response) {
            const auto presenter = flow::presenterOf(weak);
            if (!presenter)
                return;
            const QString communicationError = LocalizeStrings::CommonStrings::communicationError();
            // A missing reply or one without a status counts as a refusal carrying the generic
            // communication text and no status.
            if (!response || !response->status) {
                presenter->failed(Error(CustomError(communicationError), Error::Code::ServerRefused));
                return;
            }
            // Status 503 takes the out-of-service path, with the server's error text when it sent
            // one.
            if (*response->status == 503) {
                presenter->errorConnectionWithIdentifyOrganization(
                    Error(CustomError(response->error.value_or(communicationError)), Error::Code::OutOfService, 503));
                return;
            }
            // Any other status without a payload is a refusal carrying that status: a 400 with
            // error "x" becomes ServerRefused, 400, "x".
            if (!response->message) {
                presenter->failed(Error(CustomError(response->error.value_or(communicationError)),
                                        Error::Code::ServerRefused, *response->status));
                return;
            }
            // A body with a payload is a registration, whatever its status says.
            AppConfig::sharedInstance().setConfig(response->message->config);
            AuthInterceptor::sharedInstance().setOauthInformation(response->message->oauthInformation);
            presenter->gotoNextStep();
        },
        [weak](const Error &error) {
            // Transport failures pass the service's Error through unchanged.
            if (const auto presenter = flow::presenterOf(weak))
                presenter->failed(error);
        });
}

} // namespace kelvo
