// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "api/records/RecordingMode.h"
#include "media/StreamStrategy.h"

#include <memory>

namespace kelvo {

// Hands the recorded clip to one transfer strategy, chosen on first use from the recording mode
// (full: FullStream, compact: CompactStream, video: UploadVideo) and kept for the manager's
// life. The strategy receives the manager's callbacks as they stand when it is made; replacing
// them later does not reach it.
class RecordingManager : public StreamStrategy {
public:
    RecordingManager(RecordingMode recordingMode, SuccessCallback successCallback, FailureCallback failureCallback);
    ~RecordingManager() override;

    RecordingMode recordingMode() const { return m_recordingMode; }

    void send(const QUrl &fileUrl, const QString &to) override;

    // The strategy, made on first use.
    StreamStrategy &stertegy();

    // The mode the recorder uses: the configured one, else video.
    static RecordingMode configuredMode();

private:
    RecordingMode m_recordingMode;
    std::unique_ptr<StreamStrategy> m_stertegy;
};

} // namespace kelvo
