// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "capture/preview/VideoPreviewLayer.h"

#include <QImage>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <memory>

namespace kelvo {

class CaptureSession;
class PreviewSink;

// Takes one photo with the camera (640×480): a live preview, a shutter button ("shutterBtn")
// and a cancel button ("cancelBtn"). With the virtual camera it photographs the signature sheet
// unless the camera choice names another scene (CaptureDevice.h). The camera runs while the
// picker is shown.
class PhotoCapture : public QWidget {
    Q_OBJECT
public:
    // Whether there is a camera to take a photo with.
    static bool isSourceTypeAvailable();

    explicit PhotoCapture(QWidget *parent = nullptr);
    ~PhotoCapture() override;

    // At most one of the two runs, once, on the main thread: the photo as taken, or a cancel.
    std::function<void(const QImage &photo)> didFinishPickingMedia;
    std::function<void()> didCancel;

    VideoPreviewLayer *previewLayer() const { return m_preview; }
    std::shared_ptr<CaptureSession> captureSession() const { return m_session; }
    // Presses the shutter: the current frame becomes the photo. False while there is no frame yet.
    bool takePicture();
    void cancel();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void restyle();

    std::shared_ptr<CaptureSession> m_session;
    std::shared_ptr<PreviewSink> m_photo; // the camera's frames as they are: the photo
    VideoPreviewLayer *m_preview;
    QPushButton *m_shutterBtn;
    QPushButton *m_cancelBtn;
    bool m_finished = false;
};

} // namespace kelvo
