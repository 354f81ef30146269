// SPDX-License-Identifier: Apache-2.0
#include "flow/signature/ImagePickerController.h"

#include "capture/PhotoCapture.h"

namespace kelvo {

ImagePickerController::ImagePickerController(QObject *parent) : ViewController(parent) {}

ImagePickerController::~ImagePickerController() = default;

bool ImagePickerController::isSourceTypeAvailable()
{
    return PhotoCapture::isSourceTypeAvailable();
}

PhotoCapture *ImagePickerController::photoCapture() const
{
    return qobject_cast<PhotoCapture *>(viewIfLoaded());
}

void ImagePickerController::loadView()
{
    auto *capture = new PhotoCapture;
    capture->setObjectName(QStringLiteral("PhotoCapture"));
    capture->setAccessibleName(capture->objectName());
    capture->didFinishPickingMedia = [this](const QImage &photo) {
        if (didFinishPickingMedia)
            didFinishPickingMedia(this, photo);
    };
    capture->didCancel = [this] {
        // The picker closes itself; whoever asked for the photo hears of it.
        dismiss(true);
        if (didCancel)
            didCancel(this);
    };
    setView(capture);
}

} // namespace kelvo
