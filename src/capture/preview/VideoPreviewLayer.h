// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "capture/camera/CaptureConnection.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace kelvo {

class CaptureSession;
class PreviewSink;

enum class VideoGravity { resize, resizeAspect, resizeAspectFill };

// Shows a capture session's live frames. The frames are turned and scaled on the session's frame
// thread; the GUI thread only picks up the latest one about 30 times a second and paints it.
class VideoPreviewLayer : public QWidget {
    Q_OBJECT
public:
    explicit VideoPreviewLayer(QWidget *parent = nullptr);
    ~VideoPreviewLayer() override;

    std::shared_ptr<CaptureSession> session() const { return m_session; }
    void setSession(std::shared_ptr<CaptureSession> session);

    VideoGravity videoGravity() const { return m_videoGravity; }
    void setVideoGravity(VideoGravity gravity);

    // How the preview turns and mirrors the camera's frames (portrait, not mirrored at first).
    CaptureConnection *connection() const;

    // The frame shown now, and how many frames were shown so far.
    QImage currentFrame() const { return m_frame; }
    quint64 shownFrames() const { return m_shownFrames; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void pickUpFrame();
    void updateTarget();

    std::shared_ptr<CaptureSession> m_session;
    std::shared_ptr<PreviewSink> m_sink;
    VideoGravity m_videoGravity = VideoGravity::resizeAspectFill;
    QTimer m_refresh;
    QImage m_frame;
    quint64 m_frameNumber = 0;
    quint64 m_shownFrames = 0;
};

} // namespace kelvo
