// SPDX-License-Identifier: Apache-2.0
#include "capture/camera/PhotoCapture.h"

#include "capture/camera/CameraEvents.h"
#include "capture/camera/CameraSource.h"
#include "capture/camera/CaptureSession.h"
#include "i18n/Localized.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvo {

namespace {

// The one camera that both the availability check and the constructor ask for, so a picker is
// offered only for the device it will actually open.
std::shared_ptr<CaptureDevice> pickerCamera()
{
    return CaptureDevice::defaultDevice(MediaType::video, CaptureDevicePosition::back,
                                        QString::fromLatin1(CaptureDevice::signatureScene), CameraRole::document);
}

} // namespace

bool PhotoCapture::isSourceTypeAvailable()
{
    // Null when no device matches the request, so no picker can be offered.
    const std::shared_ptr<CaptureDevice> device = pickerCamera();
    if (!device)
        return false;
    // A virtual camera is only there when its scene can be filmed.
    return device->kind() != CaptureDevice::Kind::virtualCamera || device->makeSource() != nullptr;
}

PhotoCapture::PhotoCapture(QWidget *parent)
    : QWidget(parent), m_session(std::make_shared<CaptureSession>()), m_photo(std::make_shared<PreviewSink>()),
      m_preview(new VideoPreviewLayer(this)), m_shutterBtn(new QPushButton(this)), m_cancelBtn(new QPushButton(this))
{
    setObjectName(QStringLiteral("PhotoCapture"));
    setAccessibleName(objectName());
    // The bar under the camera takes the host's colours (the signature screen's theme).
    setAutoFillBackground(true);

    // The preset and the input take effect together at the commit; without a camera no input is
    // added, no frame ever arrives and takePicture keeps returning false.
    m_session->beginConfiguration();
    m_session->setSessionPreset(SessionPreset::vga640x480);
    const std::shared_ptr<CaptureDevice> camera = pickerCamera();
    recordCameraChosen(camera);
    // create gives nothing for a null camera, which leaves the session without an input instead of
    // failing here.
    if (const std::shared_ptr<CaptureDeviceInput> input = CaptureDeviceInput::create(camera))
        m_session->addInput(input);
    m_session->commitConfiguration();

    // The photo is the camera's picture as it stands: landscape, not mirrored, shown whole.
    m_preview->connection()->setVideoOrientation(VideoOrientation::landscapeRight);
    m_preview->connection()->setVideoMirrored(false);
    m_preview->setVideoGravity(VideoGravity::resizeAspect);
    m_preview->setSession(m_session);
    // The photo sink gets the preview's orientation but no setTarget call, so its target size
    // stays empty and its frames keep the camera's own size instead of the screen's.
    m_photo->connection.setVideoOrientation(VideoOrientation::landscapeRight);
    m_session->addPreview(m_photo);

    m_shutterBtn->setObjectName(QStringLiteral("shutterBtn"));
    m_shutterBtn->setAccessibleName(m_shutterBtn->objectName());
    // 68 pixels with a 34-pixel border radius make the button a circle.
    m_shutterBtn->setFixedSize(68, 68);
    m_shutterBtn->setCursor(Qt::PointingHandCursor);
    m_shutterBtn->setStyleSheet(
        QStringLiteral("QPushButton { background: white; border: 5px solid #9a9a9a; border-radius: 34px; }"
                       "QPushButton:pressed { background: #d8d8d8; }"));
    m_cancelBtn->setObjectName(QStringLiteral("cancelBtn"));
    m_cancelBtn->setAccessibleName(m_cancelBtn->objectName());
    m_cancelBtn->setFlat(true);
    m_cancelBtn->setCursor(Qt::PointingHandCursor);

    // Stretch 1 on each side of the shutter keeps it centred whatever width the cancel text takes.
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(16, 12, 16, 24);
    bar->addWidget(m_cancelBtn, 1, Qt::AlignLeading | Qt::AlignVCenter);
    bar->addWidget(m_shutterBtn, 0, Qt::AlignCenter);
    bar->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_preview, 1);
    layout->addLayout(bar);

    // The bool result is dropped: a press before the first frame simply does nothing.
    connect(m_shutterBtn, &QPushButton::clicked, this, [this] { takePicture(); });
    connect(m_cancelBtn, &QPushButton::clicked, this, &PhotoCapture::cancel);
    // These set the text and colours now; changeEvent repeats them on later language or palette
    // changes.
    retranslate();
    restyle();
}

PhotoCapture::~PhotoCapture()
{
    // The preview layer and the photo sink are taken off the session before it stops, so neither
    // is fed from the session while this widget is being destroyed.
    m_preview->setSession(nullptr);
    m_session->removePreview(m_photo);
    m_session->stopRunning();
}

bool PhotoCapture::takePicture()
{
    // m_finished makes the photo and the cancel one-shot: after either, neither callback runs
    // again.
    if (m_finished)
        return false;
    // The newest frame the camera gave, at the camera's own size, even if the preview has not
    // painted it yet.
    const QImage photo = m_photo->frame();
    // No frame yet (camera not started, absent or silent): the picker stays open and the press is
    // refused.
    if (photo.isNull())
        return false;
    m_finished = true;
    // The camera is stopped before the callback, so it is already off when the host handles the
    // photo.
    m_session->stopRunning();
    if (didFinishPickingMedia)
        didFinishPickingMedia(photo);
    return true;
}

void PhotoCapture::cancel()
{
    if (m_finished)
        return;
    // Set before the callback, so a cancel press during it cannot fire a second time.
    m_finished = true;
    m_session->stopRunning();
    if (didCancel)
        didCancel();
}

void PhotoCapture::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A finished picker that is shown again does not reopen the camera.
    if (!m_finished)
        m_session->startRunning();
}

void PhotoCapture::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Stopped on every hide; the next show restarts it unless the picker has finished.
    m_session->stopRunning();
}

void PhotoCapture::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Both checks run independently, so each event type is handled on its own.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

void PhotoCapture::restyle()
{
    // A style sheet does not follow palette changes by itself: the text takes the bar's colour.
    m_cancelBtn->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-size: 16px; padding: 8px; border: none; }")
                                   .arg(palette().color(QPalette::WindowText).name()));
}

void PhotoCapture::retranslate()
{
    // Both texts are looked up by key, so a language change only needs this call again.
    m_cancelBtn->setText(localized(QStringLiteral("CANCEL")));
    m_shutterBtn->setToolTip(localized(QStringLiteral("TAKING_PHOTO")));
}

} // namespace kelvo
