// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "capture/preview/VideoPreviewLayer.h"

#include <QWidget>

#include <memory>

namespace kelvo {

// The view that hosts a camera preview on a screen. Its own layer is a preview layer filling it;
// other preview layers (the recorder's) are added on top with addSublayer.
class PreviewView : public QWidget {
    Q_OBJECT
public:
    explicit PreviewView(QWidget *parent = nullptr);

    // The view's own preview layer, set to aspect-fill on every read.
    VideoPreviewLayer *videoPreviewLayer();

    std::shared_ptr<CaptureSession> session() const;
    void setSession(std::shared_ptr<CaptureSession> session);

    // Puts `layer` inside this view, above what is there; its geometry stays the caller's.
    void addSublayer(VideoPreviewLayer *layer);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    VideoPreviewLayer *m_layer;
};

} // namespace kelvo
