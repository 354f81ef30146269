// SPDX-License-Identifier: Apache-2.0
#include "flow/liveness/LivenessInteractor.h"

#include "api/AppConfig.h"
#include "api/Error.h"
#include "api/RunEvents.h"
#include "api/RunState.h"
#include "api/services/LivenessService.h"
#include "i18n/LocalizeStrings.h"

namespace kelvo {

// Static, so a newly built liveness module keeps counting the refusals already made in the run
// instead of starting again at 0.
int LivenessInteractor::retryAttempt = 0;

namespace {
// The registration runs during static initialisation; the bool exists only so the call can sit at
// namespace scope.
[[maybe_unused]] const bool attemptsCountPerRun =
    RunState::resetsWithEachRun([] { LivenessInteractor::retryAttempt = 0; });
} // namespace

LivenessInteractor::LivenessInteractor(std::weak_ptr<LivenessITP> presenter) : Interactor(std::move(presenter)) {}

LivenessInteractor::~LivenessInteractor() = default;

LivenessService &LivenessInteractor::service()
{
    if (!m_service) {
        std::optional<TimeoutConfig> timeouts;
        // With no stored configuration, or none with HTTP time-outs, `timeouts` stays empty.
        if (const auto config = AppConfig::sharedInstance().config(); config && config->httpTimeOutConfig)
            timeouts = config->httpTimeOutConfig->livenessTimeOut;
        m_service = std::make_unique<LivenessService>(timeouts);
    }
    return *m_service;
}

void LivenessInteractor::check()
{
    // Captured weakly so that a reply arriving after the interactor is destroyed is dropped.
    const std::weak_ptr<LivenessInteractor> weak = weak_from_this();
    service().checkLiveness(
        [weak](std::optional<StringResponse> response) {
            const auto self = weak.lock();
            if (!self)
                return;
            // Only status 200 passes. Any other status, or no response at all, is handled as a
            // refusal.
            if (response && response->status == 200) {
                EventFields passed;
                passed.kind = Event::Kind::LivenessPassed;
                // Refusals so far plus one: after two refusals `retryAttempt` is 2, so the pass is
                // recorded as attempt 3.
                passed.attempt = retryAttempt + 1;
                RunEvents::record(passed);
                if (const auto presenter = self->m_presenter.lock())
                    presenter->checkIdentify();
                return;
            }
            const QString reason =
                response && response->message ? *response->message : LocalizeStrings::CommonStrings::unknownError();
            // The status is 0 when there is no response or it carries no status.
            const int status = response ? int(response->status.value_or(0)) : 0;
            self->checkRetryAttempt(Error(CustomError(reason), Error::Code::LivenessRefused, status));
        },
        [weak](const Error &error) {
            if (const auto self = weak.lock())
                self->checkRetryAttempt(error);
        });
}

void LivenessInteractor::checkRetryAttempt(const Error &error)
{
    // The count is raised before the event, so the first refusal is attempt 1. With
    // `maximumAttempts` at 4, refusals 1 to 3 call failed() and the fourth calls backToApp().
    ++retryAttempt;
    EventFields refused;
    refused.kind = Event::Kind::LivenessRefused;
    refused.attempt = retryAttempt;
    refused.refusalCode = error.httpStatus();
    refused.errorCode = error.code();
    RunEvents::record(refused);
    const auto presenter = m_presenter.lock();
    // Without a presenter, the count and the event still stand.
    if (!presenter)
        return;
    if (retryAttempt < maximumAttempts)
        presenter->failed(error);
    else
        presenter->backToApp(error);
}

} // namespace kelvo
