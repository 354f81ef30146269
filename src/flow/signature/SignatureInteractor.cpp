// SPDX-License-Identifier: Apache-2.0
#include "flow/signature/SignatureInteractor.h"

#include "api/AppConfig.h"
#include "api/Error.h"
#include "api/services/SignatureService.h"
#include "i18n/LocalizeStrings.h"

namespace kelvo {

namespace {

// Yields the normal time-outs of the stored configuration, or nullopt when none is stored or it
// has no HTTP time-out section.
std::optional<TimeoutConfig> normalTimeOut()
{
    const std::optional<Config> config = AppConfig::sharedInstance().config();
    if (!config || !config->httpTimeOutConfig)
        return std::nullopt;
    return config->httpTimeOutConfig->normalTimeOut;
}

} // namespace

SignatureInteractor::SignatureInteractor(std::weak_ptr<SignatureITP> presenter) : Interactor(std::move(presenter)) {}

SignatureInteractor::~SignatureInteractor() = default;

SignatureService &SignatureInteractor::service()
{
    // Built once per interactor; later configuration changes do not reach an existing service.
    if (!m_service)
        m_service = std::make_unique<SignatureService>(normalTimeOut());
    return *m_service;
}

void SignatureInteractor::signature(const QByteArray &data)
{
    const std::weak_ptr<SignatureInteractor> weak = weak_from_this();
    service().signature(
        data,
        [weak](std::optional<StringResponse> response) {
            const auto presenter = flow::presenterOf(weak);
            if (!presenter)
                return;
            // Only status 200 counts as success; any other status, or no reply at all, is a
            // failure.
            if (response && response->status == 200) {
                presenter->gotoNextStep();
                return;
            }
            // The failure text is the server's message when present, otherwise the unknown-error
            // text; unlike the registration path, no code or status is given to the Error.
            const std::optional<QString> message = response ? response->message : std::nullopt;
            presenter->failed(Error(CustomError(message.value_or(LocalizeStrings::CommonStrings::unknownError()))));
        },
        [weak](const Error &error) {
            // Transport failures pass the service's Error through unchanged, and are dropped once
            // no presenter remains.
            if (const auto presenter = flow::presenterOf(weak))
                presenter->failed(error);
        });
}

} // namespace kelvo
