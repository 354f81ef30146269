// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "capture/camera/CameraSource.h"

#include <QCameraDevice>
#include <QObject>

#include <memory>
#include <mutex>

class QCamera;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

namespace kelvo {

// A real camera through Qt Multimedia: QCamera into a QMediaCaptureSession with a QVideoSink.
// Start and stop it on the GUI thread; frames are handed over on the thread the sink uses.
class QtCameraSource : public QObject, public CameraSource {
    Q_OBJECT
public:
    explicit QtCameraSource(QCameraDevice device);
    ~QtCameraSource() override;

    bool start(QSize frameSize, FrameHandler handler) override;
    void stop() override;
    QString errorString() const override { return m_error; }

private:
    void deliver(const QVideoFrame &frame);

    QCameraDevice m_device;
    std::unique_ptr<QCamera> m_camera;
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QVideoSink> m_sink;
    std::mutex m_handlerMutex; // the sink may deliver on its own thread while stop() runs
    FrameHandler m_handler;
    QSize m_frameSize;
    QString m_error;
};

} // namespace kelvo
