// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ui/presentation/ViewController.h"

#include <QImage>

#include <functional>

namespace kelvo {

class PhotoCapture;

// The camera picker as a screen: the capture layer's PhotoCapture as its view. It reports the
// photo or the cancel once; on a cancel it closes itself, a photo is left to the delegate to
// dismiss.
class ImagePickerController final : public ViewController {
    Q_OBJECT
public:
    explicit ImagePickerController(QObject *parent = nullptr);
    QString accessibleTitleKey() const override { return QStringLiteral("ACCESSIBLE_CAMERA"); }
    ~ImagePickerController() override;

    std::function<void(ImagePickerController *picker, const QImage &originalImage)> didFinishPickingMedia;
    std::function<void(ImagePickerController *picker)> didCancel;

    static bool isSourceTypeAvailable();

    PhotoCapture *photoCapture() const;

protected:
    void loadView() override;
};

} // namespace kelvo
