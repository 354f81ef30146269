// SPDX-License-Identifier: Apache-2.0
#include "media/RecordingManager.h"

#include "api/AppConfig.h"
#include "media/CompactStream.h"
#include "media/FullStream.h"
#include "media/UploadVideo.h"

namespace kelvo {

// The mode is only stored here; no strategy is made until stertegy() or send() first runs.
RecordingManager::RecordingManager(RecordingMode recordingMode, SuccessCallback successCallback,
                                   FailureCallback failureCallback)
    : StreamStrategy(std::move(successCallback), std::move(failureCallback)), m_recordingMode(recordingMode)
{
}

RecordingManager::~RecordingManager() = default;

StreamStrategy &RecordingManager::stertegy()
{
    // Built once and then reused, so later calls return the same object and changing the mode
    // afterwards has no effect.
    if (!m_stertegy) {
        switch (m_recordingMode) {
        case RecordingMode::full:
            m_stertegy = std::make_unique<FullStream>(successCallback(), failureCallback());
            break;
        case RecordingMode::compact:
            m_stertegy = std::make_unique<CompactStream>(successCallback(), failureCallback());
            break;
        case RecordingMode::video:
            m_stertegy = std::make_unique<UploadVideo>(successCallback(), failureCallback());
            break;
        }
    }
    // The manager owns the strategy, so the returned reference lives as long as the manager.
    return *m_stertegy;
}

void RecordingManager::send(const QUrl &fileUrl, const QString &to)
{
    // Every send goes to that one strategy, which is made here if this is the first use.
    stertegy().send(fileUrl, to);
}

RecordingMode RecordingManager::configuredMode()
{
    // The shared config is read again on each call, so a change to it is seen by the next call.
    const std::optional<Config> config = AppConfig::sharedInstance().config();
    return config && config->recordingMode ? *config->recordingMode : RecordingMode::video;
}

} // namespace kelvo
