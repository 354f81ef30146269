// SPDX-License-Identifier: Apache-2.0
#include "capture/camera/CaptureDevice.h"

#include "capture/camera/QtCameraSource.h"
#if KELVO_VIRTUAL_CAMERA
#include "capture/camera/VirtualCamera.h"
#endif
#include "core/Log.h"
#include "core/Settings.h"

#include <QCameraDevice>
#include <QMediaDevices>

#include <algorithm>
#include <mutex>

namespace kelvo {

namespace {

// Turns a requested position into Qt's facing; an unspecified request maps to Qt's
// UnspecifiedPosition, which defaultQtCamera also uses for its fallback pass.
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

// True for the choices that name a kind of camera rather than one camera by id; cameraChoice lets
// the document camera follow the face choice only in that case.
bool isKindOfCamera(const QString &choice)
{
    return choice == QLatin1String("auto") || choice == QLatin1String("qt") || choice == QLatin1String("virtual")
           || choice.startsWith(QLatin1String("virtual:"));
}

// The system's default camera at `position` (see CaptureDevice): a desktop webcam usually tells
// no position, and then serves any.
std::optional<QCameraDevice> defaultQtCamera(CaptureDevicePosition position)
{
    // Taken once, so both passes below search the same list.
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    const QCameraDevice system = QMediaDevices::defaultVideoInput();
    // Two passes, the wanted facing first and then no facing; within a pass the system default
    // beats list order. Example: a front request, a default that faces back, and the list [back,
    // front greyscale-only, unspecified webcam]: the first pass skips the default and the
    // greyscale camera, and the second pass returns the webcam. With an unspecified request both
    // passes look for the same facing.
    for (const QCameraDevice::Position facing : {qtPosition(position), QCameraDevice::UnspecifiedPosition}) {
        if (!system.isNull() && system.position() == facing && !CaptureDevice::isGreyscaleOnly(system))
            return system;
        for (const QCameraDevice &camera : cameras) {
            if (camera.position() == facing && !CaptureDevice::isGreyscaleOnly(camera))
                return camera;
        }
    }
    return std::nullopt;
}

std::optional<QCameraDevice> qtCameraWithId(const QString &id)
{
    // Ids are compared as UTF-8-decoded strings, the same form that CaptureDevice stores in
    // m_uniqueID.
    for (const QCameraDevice &camera : QMediaDevices::videoInputs()) {
        if (QString::fromUtf8(camera.id()) == id)
            return camera;
    }
    return std::nullopt;
}

} // namespace

bool CaptureDevice::isGreyscaleOnly(const QCameraDevice &camera)
{
    const QList<QCameraFormat> formats = camera.videoFormats();
    // The isEmpty test is needed because all_of over an empty list is true, which would mark a
    // camera with no listed formats as greyscale.
    return !formats.isEmpty() && std::all_of(formats.begin(), formats.end(), [](const QCameraFormat &format) {
        return format.pixelFormat() == QVideoFrameFormat::Format_Y8
               || format.pixelFormat() == QVideoFrameFormat::Format_Y16;
    });
}

QString CaptureDevice::cameraChoice(CameraRole role)
{
    // The environment is read first, but it wins only when Settings::fileMayDecideTrust() allows
    // it; otherwise the code falls through to the settings file.
    const QString fromEnvironment = qEnvironmentVariable(cameraChoiceVariable).trimmed();
    if (!fromEnvironment.isEmpty()) {
        if (Settings::fileMayDecideTrust())
            return fromEnvironment;
        // As the settings file's choice: the camera that films the face decides what the server
        // judges, and a loopback device named from outside the host's code would film whatever
        // it is fed. Named once, then ignored.
        static std::once_flag named;
        // Only the first ignored lookup in the process prints this line, however many times the
        // choice is read.
        std::call_once(named, [] {
            consoleLine(QStringLiteral("%1 in the environment is ignored: this build takes the camera from the "
                                       "host's code only (kelvo::Options)")
                            .arg(QLatin1String(cameraChoiceVariable)));
        });
    }
    // The face choice is read even for the document role, because the document falls back to it.
    const QString face = Settings::value(QString::fromLatin1(cameraChoiceKey)).toString().trimmed();
    if (role == CameraRole::document) {
        const QString document = Settings::value(QString::fromLatin1(documentCameraChoiceKey)).toString().trimmed();
        if (!document.isEmpty())
            return document;
        // The face camera's id is no choice for the document: that one is the system's default.
        return isKindOfCamera(face) ? face : QStringLiteral("auto");
    }
    // An unset or blank face choice reads as "auto".
    return face.isEmpty() ? QStringLiteral("auto") : face;
}

std::shared_ptr<CaptureDevice> CaptureDevice::virtualCamera(CaptureDevicePosition position, const QString &scene)
{
#if KELVO_VIRTUAL_CAMERA
    // Built with new because the constructor is private, which std::make_shared cannot reach.
    std::shared_ptr<CaptureDevice> device(new CaptureDevice);
    device->m_kind = Kind::virtualCamera;
    // The id has the same "virtual:<scene>" form as a choice, so it can be written back as a
    // choice.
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

bool CaptureDevice::hasVirtualCamera()
{
    // The build flag read as a bool, so callers need no #if of their own.
    return KELVO_VIRTUAL_CAMERA;
}

std::shared_ptr<CaptureDevice> CaptureDevice::defaultDevice(MediaType mediaType, CaptureDevicePosition position,
                                                            const QString &defaultScene, CameraRole role)
{
    // Only video is filmed, so an audio request yields nothing.
    if (mediaType != MediaType::video)
        return nullptr;
    const QString choice = cameraChoice(role);
    // The device records the requested position, not the facing the Qt camera reports.
    const auto realCamera = [position](const QCameraDevice &camera) {
        std::shared_ptr<CaptureDevice> device(new CaptureDevice);
        device->m_kind = Kind::camera;
        device->m_uniqueID = QString::fromUtf8(camera.id());
        device->m_localizedName = camera.description();
        device->m_position = position;
        return device;
    };
    if (choice == QLatin1String("virtual") || choice.startsWith(QLatin1String("virtual:"))) {
        if (!hasVirtualCamera()) {
            // A build for people to use films real cameras only, whatever the choice says.
            qCWarning(kelvoLog).noquote() << "Camera choice" << choice << "- this build films real cameras only";
            return nullptr;
        }
        // mid(8) skips the 8 characters of "virtual:". "virtual:scene:far" gives "scene:far",
        // while a plain "virtual" gives an empty string, which picks defaultScene.
        const QString scene = choice.mid(8);
        return virtualCamera(position, scene.isEmpty() ? defaultScene : scene);
    }
    if (choice == QLatin1String("auto") || choice == QLatin1String("qt")) {
        if (const std::optional<QCameraDevice> camera = defaultQtCamera(position))
            return realCamera(*camera);
        // "auto" falls back to the virtual camera, which is null in builds without one; "qt" gives
        // nothing.
        return choice == QLatin1String("auto") ? virtualCamera(position, defaultScene) : nullptr;
    }
    // A camera named by its id: used whatever it films, greyscale too.
    if (const std::optional<QCameraDevice> camera = qtCameraWithId(choice))
        return realCamera(*camera);
    // Without a virtual camera, an unknown id is reported on the console and no device is
    // returned.
    if (!hasVirtualCamera()) {
        consoleLine(QStringLiteral("Camera: no camera with the id %1 is connected").arg(choice));
        return nullptr;
    }
    qCWarning(kelvoLog).noquote() << "No camera with the id" << choice << "- using the virtual camera";
    return virtualCamera(position, defaultScene);
}

std::unique_ptr<CameraSource> CaptureDevice::makeSource(QString *error) const
{
    // The virtual camera checks its scene when the source is opened, so a bad file shows up here
    // as an error, not while choosing.
    if (m_kind == Kind::virtualCamera) {
#if KELVO_VIRTUAL_CAMERA
        auto camera = std::make_unique<VirtualCamera>(m_scene);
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
    // A real camera is looked up again by id at opening time, so a camera unplugged after it was
    // chosen gives the "gone" error instead of a source.
    for (const QCameraDevice &camera : QMediaDevices::videoInputs()) {
        if (QString::fromUtf8(camera.id()) == m_uniqueID)
            return std::make_unique<QtCameraSource>(camera);
    }
    if (error)
        *error = QStringLiteral("The camera %1 is gone.").arg(m_localizedName);
    return nullptr;
}

} // namespace kelvo
