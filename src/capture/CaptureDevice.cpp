// SPDX-License-Identifier: Apache-2.0
#include "capture/CaptureDevice.h"

#include "capture/QtCameraSource.h"
#if KELVO_VIRTUAL_CAMERA
#include "capture/VirtualCamera.h"
#endif
#include "core/Log.h"
#include "core/Settings.h"

#include <QCameraDevice>
#include <QMediaDevices>

namespace kelvo {

namespace {

// An unspecified position maps to UnspecifiedPosition, so it matches cameras that report no
// position.
QCameraDevice::Position qtPosition(CaptureDevicePosition position)
{
    switch (position) {
    case CaptureDevicePosition::front:
        return QCameraDevice::FrontFace;
    case CaptureDevicePosition::back:
        return QCameraDevice::BackFace;
    case CaptureDevicePosition::unspecified:
        break;
    }
    return QCameraDevice::UnspecifiedPosition;
}

// The Qt camera at `position`. A desktop webcam usually tells no position: it then serves any.
std::optional<QCameraDevice> qtCamera(CaptureDevicePosition position)
{
    // First pass: the exact position. Second pass: any camera that reports no position. A camera
    // reporting the opposite side is never returned.
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    for (const QCameraDevice &camera : cameras) {
        if (camera.position() == qtPosition(position))
            return camera;
    }
    for (const QCameraDevice &camera : cameras) {
        if (camera.position() == QCameraDevice::UnspecifiedPosition)
            return camera;
    }
    return std::nullopt;
}

} // namespace

// The environment variable wins over the stored setting, and both are trimmed. When both are empty
// the choice is "auto".
QString CaptureDevice::cameraChoice()
{
    // Whitespace alone counts as empty, so a blank variable falls through to the setting.
    const QString fromEnvironment = qEnvironmentVariable(cameraChoiceVariable).trimmed();
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString fromSettings = Settings::value(QString::fromLatin1(cameraChoiceKey)).toString().trimmed();
    return fromSettings.isEmpty() ? QStringLiteral("auto") : fromSettings;
}

// The scene is stored for makeSource and also forms the unique ID, "virtual:" followed by the
// scene. Without virtual camera support this returns null.
std::shared_ptr<CaptureDevice> CaptureDevice::virtualCamera(CaptureDevicePosition position, const QString &scene)
{
#if KELVO_VIRTUAL_CAMERA
    std::shared_ptr<CaptureDevice> device(new CaptureDevice);
    device->m_kind = Kind::virtualCamera;
    device->m_uniqueID = QStringLiteral("virtual:") + scene;
    device->m_localizedName = QStringLiteral("Virtual camera");
    device->m_position = position;
    device->m_scene = scene;
    return device;
#else
    Q_UNUSED(position)
    Q_UNUSED(scene)
    return nullptr;
#endif
}

// The build flag read as a bool: zero means the virtual branches below can only ever yield null.
bool CaptureDevice::hasVirtualCamera()
{
    return KELVO_VIRTUAL_CAMERA;
}

std::shared_ptr<CaptureDevice> CaptureDevice::defaultDevice(MediaType mediaType, CaptureDevicePosition position,
                                                            const QString &defaultScene)
{
    // Only video is served; any other media type gets no device.
    if (mediaType != MediaType::video)
        return nullptr;
    const QString choice = cameraChoice();
    // Only "qt" and "auto" may pick a real camera; every other choice names a virtual scene or is
    // unknown.
    const bool known = choice == QLatin1String("qt") || choice == QLatin1String("auto");
    // Without virtual camera support, every other choice is refused here, so the virtual branches
    // below run only in builds that have it.
    if (!known && !hasVirtualCamera()) {
        // A build for people to use films real cameras only, whatever the choice says.
        qCWarning(kelvoLog).noquote() << "Camera choice" << choice << "- this build films real cameras only";
        return nullptr;
    }
    // Plain "virtual" uses the caller's default scene.
    if (choice == QLatin1String("virtual"))
        return virtualCamera(position, defaultScene);
    if (choice.startsWith(QLatin1String("virtual:"))) {
        // 8 is the length of "virtual:", so "virtual:" on its own leaves an empty scene and falls
        // back to defaultScene.
        const QString scene = choice.mid(8);
        return virtualCamera(position, scene.isEmpty() ? defaultScene : scene);
    }
    if (known) {
        // The device keeps only the Qt camera's id and description, and makeSource finds the
        // camera again by that id.
        if (const std::optional<QCameraDevice> camera = qtCamera(position)) {
            std::shared_ptr<CaptureDevice> device(new CaptureDevice);
            device->m_kind = Kind::camera;
            device->m_uniqueID = QString::fromUtf8(camera->id());
            device->m_localizedName = camera->description();
            device->m_position = position;
            return device;
        }
        // "auto" falls back to the virtual camera when no real camera fits, and "qt" gives null
        // instead. In a build without virtual support, virtualCamera also returns null, so "auto"
        // then gives null too.
        return choice == QLatin1String("auto") ? virtualCamera(position, defaultScene) : nullptr;
    }
    // Any other text, a misspelling for example, reaches this line only in builds with the virtual
    // camera.
    qCWarning(kelvoLog).noquote() << "Unknown camera choice" << choice << "- using the virtual camera";
    return virtualCamera(position, defaultScene);
}

// Builds the frame source for this device. On failure it returns null and, when error is non-null,
// the reason is written to it or passed on to the check that writes it.
std::unique_ptr<CameraSource> CaptureDevice::makeSource(QString *error) const
{
    if (m_kind == Kind::virtualCamera) {
#if KELVO_VIRTUAL_CAMERA
        auto camera = std::make_unique<VirtualCamera>(m_scene);
        // An invalid scene returns null, and error is handed to isValid for the reason.
        if (!camera->isValid(error))
            return nullptr;
        consoleLine(QStringLiteral("Camera: the virtual camera films %1 - a picture, not a camera").arg(m_scene));
        return camera;
#else
        if (error)
            *error = QStringLiteral("This build has no virtual camera.");
        return nullptr;
#endif
    }
    // The camera list is read again, so a camera unplugged since defaultDevice gives the "gone"
    // error rather than a source for a device that no longer exists.
    for (const QCameraDevice &camera : QMediaDevices::videoInputs()) {
        if (QString::fromUtf8(camera.id()) == m_uniqueID)
            return std::make_unique<QtCameraSource>(camera);
    }
    // error may be null, in which case the reason is dropped and only the null return signals
    // failure.
    if (error)
        *error = QStringLiteral("The camera %1 is gone.").arg(m_localizedName);
    return nullptr;
}

} // namespace kelvo
