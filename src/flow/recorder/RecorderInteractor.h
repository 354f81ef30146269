// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "flow/Module.h"
#include "flow/recorder/RecorderContracts.h"

#include <QString>

#include <memory>
#include <optional>

namespace kelvo {

class RecordingManager;
class UserService;

class RecorderInteractor final : public flow::Interactor<RecorderPTI>,
                                 public std::enable_shared_from_this<RecorderInteractor> {
public:
    explicit RecorderInteractor(std::weak_ptr<RecorderITP> presenter);
    ~RecorderInteractor() override;

    // Asks the server where the clip goes, then hands both to the recording manager; a failed
    // link request reaches the presenter and nothing is sent.
    void send(const QUrl &fileUrl) override;

    // Built on first use with the normal time-outs of the stored configuration, then kept.
    UserService &service();
    // Built on first use with the configured recording mode (video when there is none), then
    // kept for every later clip of this module.
    RecordingManager &recordingManager();

private:
    // The link from the server's reply, judged as docs/protocol.md
    // §8 "Liveness link: `GET /link/liveness`" says. `callback` runs only when there is a link
    // (an empty one included) to hand on.
    void getLink(std::function<void(const QString &link)> callback);
    void fail(const Error &error);

    std::unique_ptr<UserService> m_service;
    std::unique_ptr<RecordingManager> m_recordingManager;
};

} // namespace kelvo
