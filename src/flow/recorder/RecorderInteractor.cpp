// SPDX-License-Identifier: Apache-2.0
#include "flow/recorder/RecorderInteractor.h"

#include "api/AppConfig.h"
#include "api/Error.h"
#include "api/services/UserService.h"
#include "i18n/LocalizeStrings.h"
#include "media/RecordingManager.h"

namespace kelvo {

// Nothing is built here: the user service and the recording manager are made on first use.
RecorderInteractor::RecorderInteractor(std::weak_ptr<RecorderITP> presenter) : Interactor(std::move(presenter)) {}

RecorderInteractor::~RecorderInteractor() = default;

UserService &RecorderInteractor::service()
{
    // With no stored configuration, or one without HTTP time-outs, `timeouts` stays empty and the
    // service is built without them.
    if (!m_service) {
        std::optional<TimeoutConfig> timeouts;
        if (const auto config = AppConfig::sharedInstance().config(); config && config->httpTimeOutConfig)
            timeouts = config->httpTimeOutConfig->normalTimeOut;
        m_service = std::make_unique<UserService>(timeouts);
    }
    return *m_service;
}

RecordingManager &RecorderInteractor::recordingManager()
{
    if (!m_recordingManager) {
        // The manager's callbacks hold only a weak pointer, so a clip that finishes after the
        // module is gone reaches nothing; this needs the interactor to be owned by a shared_ptr,
        // otherwise `weak` is empty and both callbacks do nothing.
        const std::weak_ptr<RecorderInteractor> weak = weak_from_this();
        m_recordingManager = std::make_unique<RecordingManager>(
            RecordingManager::configuredMode(),
            [weak] {
                // Success goes to the presenter's checkLiveness, which stops the loading panel and
                // moves the screen on to the liveness check.
                if (const auto presenter = flow::presenterOf(weak))
                    presenter->checkLiveness();
            },
            [weak](const Error &error) {
                if (const auto self = weak.lock())
                    self->fail(error);
            });
    }
    return *m_recordingManager;
}

void RecorderInteractor::send(const QUrl &fileUrl)
{
    const std::weak_ptr<RecorderInteractor> weak = weak_from_this();
    // The clip's URL is captured by value, so the same file is handed to the recording manager
    // once the link arrives.
    getLink([weak, fileUrl](const QString &link) {
        if (const auto self = weak.lock())
            self->recordingManager().send(fileUrl, link);
    });
}

void RecorderInteractor::getLink(std::function<void(const QString &link)> callback)
{
    const std::weak_ptr<RecorderInteractor> weak = weak_from_this();
    service().getLink(
        [weak, callback](std::optional<BaseResponse<LivenessLink>> response) {
            const auto self = weak.lock();
            if (!self)
                return;
            // No reply at all and any status other than 200 both fail; for example a 403 whose
            // error text is empty reports the common unknown-error text.
            if (!response || response->status != 200) {
                // A refusal without a text would leave the alert blank.
                const QString reason = response && response->error && !response->error->isEmpty()
                                           ? *response->error
                                           : LocalizeStrings::CommonStrings::unknownError();
                self->fail(Error(CustomError(reason)));
                return;
            }
            // A reply without a message or a link still goes on, with an empty link.
            const QString link = response->message && response->message->link ? *response->message->link : QString();
            callback(link);
        },
        [weak](const Error &error) {
            if (const auto self = weak.lock())
                self->fail(error);
        });
}

void RecorderInteractor::fail(const Error &error)
{
    // With the presenter gone, the error is dropped and nothing is shown.
    const auto presenter = m_presenter.lock();
    if (!presenter)
        return;
    // A refusal whose text is missing or of the wrong type would leave the alert blank.
    if (error.localizedDescription().trimmed().isEmpty())
        presenter->failed(Error(CustomError(LocalizeStrings::CommonStrings::unknownError())));
    else
        presenter->failed(error);
}

} // namespace kelvo
