// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

#include <memory>

namespace kelvo {

class CameraSource;

enum class CaptureDevicePosition { unspecified, back, front };
enum class MediaType { video, audio };

// A camera the capture session can film with: a real one (Qt Multimedia) or the virtual camera.
//
// Which one is chosen: the environment variable KELVO_CAMERA, else the setting "KelvoCamera",
// else "auto". The virtual camera exists only in builds made with KELVO_VIRTUAL_CAMERA
// (development, tests, the demo); without it "auto" finds real cameras only, and any other choice
// than "qt" or "auto" gives no camera:
//   auto                  a real camera when Qt Multimedia lists one, else the virtual camera
//   qt                    a real camera only (none: no device, so the camera is unavailable)
//   virtual               the virtual camera filming its default scene: the face portrait
//                         framed for the recorder (scene:centred), the signature sheet for the
//                         photo picker
//   virtual:<file>        the virtual camera filming that picture, or playing that clip in a loop
//                         (a local file only: no URL reaches FFmpeg)
//   virtual:empty         the virtual camera filming an empty scene: no face in any frame
//   virtual:scene:<name>  a scene composed of the face portrait, for the capture guidance:
//                         centred, far, close, off-centre, two-faces, dark, backlit, arrives
//                         (2 s empty, then the face), leaves (the face for 2 s, then empty),
//                         drifting (in and out of the oval), empty; the same frames every run
// The virtual camera moves gently and adds sensor noise, so no two of its frames are equal.
class CaptureDevice {
public:
    enum class Kind { camera, virtualCamera };

    static constexpr const char *cameraChoiceKey = "KelvoCamera";
    static constexpr const char *cameraChoiceVariable = "KELVO_CAMERA";
    // Scenes of the virtual camera: compiled-in pictures, or "empty".
    static constexpr const char *faceScene = ":/kelvo/camera/face-portrait.png";
    static constexpr const char *signatureScene = ":/kelvo/camera/signature-sheet.png";
    static constexpr const char *emptyScene = "empty";
    // The recorder's scene: the portrait framed for the recorder, its face inside the oval.
    static constexpr const char *recorderScene = "scene:centred";

    // The camera at `position` for `mediaType` as the camera choice says; the virtual camera
    // films `defaultScene` unless the choice names a scene. Nothing when there is no such camera.
    static std::shared_ptr<CaptureDevice> defaultDevice(MediaType mediaType, CaptureDevicePosition position,
                                                        const QString &defaultScene = QString::fromLatin1(faceScene));
    // The current choice as written ("auto" when nothing is set).
    static QString cameraChoice();

    // The virtual camera filming `scene`; nothing in a build without it.
    static std::shared_ptr<CaptureDevice> virtualCamera(CaptureDevicePosition position, const QString &scene);
    // Whether this build has the virtual camera (KELVO_VIRTUAL_CAMERA).
    static bool hasVirtualCamera();

    Kind kind() const { return m_kind; }
    QString uniqueID() const { return m_uniqueID; }
    QString localizedName() const { return m_localizedName; }
    CaptureDevicePosition position() const { return m_position; }
    // The virtual camera's picture or clip, or "empty"; empty for a real camera.
    QString scene() const { return m_scene; }
    bool hasMediaType(MediaType mediaType) const { return mediaType == MediaType::video; }

    // A new source filming with this camera; nothing when it cannot be opened.
    std::unique_ptr<CameraSource> makeSource(QString *error = nullptr) const;

private:
    CaptureDevice() = default;

    Kind m_kind = Kind::virtualCamera;
    QString m_uniqueID;
    QString m_localizedName;
    CaptureDevicePosition m_position = CaptureDevicePosition::unspecified;
    QString m_scene;
};

} // namespace kelvo
