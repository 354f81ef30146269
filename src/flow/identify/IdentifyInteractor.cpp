// SPDX-License-Identifier: Apache-2.0
#include "flow/identify/IdentifyInteractor.h"

#include "api/AppConfig.h"
#include "api/Error.h"
#include "api/services/IdentifyService.h"
#include "i18n/LocalizeStrings.h"

namespace kelvo {

IdentifyInteractor::IdentifyInteractor(std::weak_ptr<IdentifyITP> presenter) : Interactor(std::move(presenter)) {}

IdentifyInteractor::~IdentifyInteractor() = default;

// Built once. The time-outs stay empty when there is no stored configuration or it has no HTTP
// time-outs, and the service is then built without them.
IdentifyService &IdentifyInteractor::service()
{
    if (!m_service) {
        std::optional<TimeoutConfig> timeouts;
        if (const auto config = AppConfig::sharedInstance().config(); config && config->httpTimeOutConfig)
            timeouts = config->httpTimeOutConfig->identifyTimeOut;
        m_service = std::make_unique<IdentifyService>(timeouts);
    }
    return *m_service;
}

void IdentifyInteractor::identify()
{
    // Works only while a shared_ptr owns the interactor (assemble makes it with make_shared);
    // otherwise the weak reference is empty and every reply is dropped.
    const std::weak_ptr<IdentifyInteractor> weak = weak_from_this();
    service().identify(
        [weak](std::optional<StringResponse> response) {
            const auto presenter = flow::presenterOf(weak);
            if (!presenter)
                return;
            // Only status 200 counts as success. Any other reply, and a missing one, become an
            // IdentificationRefused failure.
            if (response && response->status == 200) {
                presenter->success();
                return;
            }
            const QString reason =
                response && response->message ? *response->message : LocalizeStrings::CommonStrings::unknownError();
            // For example, a reply of 403 with no message gives Error(unknownError,
            // IdentificationRefused, 403); no reply at all gives status 0.
            const int status = response ? int(response->status.value_or(0)) : 0;
            presenter->failed(Error(CustomError(reason), Error::Code::IdentificationRefused, status));
        },
        [weak](const Error &error) {
            // A transport error reaches the presenter unchanged.
            if (const auto presenter = flow::presenterOf(weak))
                presenter->failed(error);
        });
}

} // namespace kelvo
