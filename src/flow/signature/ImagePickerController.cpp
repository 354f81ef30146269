// SPDX-License-Identifier: Apache-2.0
#include "flow/signature/ImagePickerController.h"

#include "capture/camera/PhotoCapture.h"
#include "ui/presentation/Accessibility.h"

#include <QAbstractButton>
#include <QShortcut>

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
    // The shutter shows no text: a screen reader says what it does.
    Accessibility::nameByKey(capture->findChild<QAbstractButton *>(QStringLiteral("shutterBtn")),
                             QStringLiteral("ACCESSIBLE_TAKE_PHOTO"));
    // Escape is the picker's cancel button.
    if (auto *cancel = capture->findChild<QAbstractButton *>(QStringLiteral("cancelBtn")))
        new QShortcut(QKeySequence(Qt::Key_Escape), capture, cancel, &QAbstractButton::click,
                      Qt::WidgetWithChildrenShortcut);
    setView(capture);
}

} // namespace kelvo
