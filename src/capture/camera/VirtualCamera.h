// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "capture/camera/CameraSource.h"

#include <QImage>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

namespace kelvo {

// A camera for machines without one (CI, servers, the demo): it films a still picture held by a
// slightly unsteady hand (small drift and zoom) through a noisy sensor, so that no two frames
// are equal; or plays a clip in a loop; or films an empty scene with no face in it. 30 frames a
// second, made on a thread of its own.
class VirtualCamera : public CameraSource {
public:
    static constexpr int framesPerSecond = 30;

    // `scene`: a picture or a clip file (resource paths allowed), or "empty".
    explicit VirtualCamera(QString scene);
    ~VirtualCamera() override;

    // Whether the scene can be filmed (the picture or the clip can be read); the reason when not.
    bool isValid(QString *error = nullptr) const;

    bool start(QSize frameSize, FrameHandler handler) override;
    void stop() override;
    QString errorString() const override { return m_error; }

    // Frame number `index` of this scene at `frameSize`, as start() would deliver it: with its
    // own motion and noise.
    QImage frame(QSize frameSize, qint64 index);

private:
    struct Scene;
    std::unique_ptr<Scene> m_scene;
    QString m_error;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
};

} // namespace kelvo
