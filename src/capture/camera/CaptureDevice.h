// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

#include <memory>

class QCameraDevice;

namespace kelvo {

class CameraSource;

enum class CaptureDevicePosition { unspecified, back, front };
enum class MediaType { video, audio };
// What a camera films: the person's face (the recorder) or a document (the signature's photo).
enum class CameraRole { face, document };

// A camera the capture session can film with: a real one (Qt Multimedia) or the virtual camera.
//
// Which one is chosen: the environment variable KELVO_CAMERA (for both roles), else the role's
// setting ("KelvoCamera" for the face, "KelvoDocumentCamera" for the document; the document
// camera follows "KelvoCamera" when that names a kind of camera rather than one camera), else
// "auto". The virtual camera exists only in builds made with KELVO_VIRTUAL_CAMERA (development,
// tests, the demo); without it "auto" finds real cameras only, and a "virtual" choice gives no
// camera:
//   auto                  the system's default camera, else the virtual camera
//   qt                    the system's default camera only (none: the camera is unavailable)
//   <id>                  the camera of that id (kelvo::cameras() lists them), even a greyscale
//                         one; none when it is not connected (a development build then films
//                         with the virtual camera)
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
//
// The system's default camera: among the cameras that give colour pictures (one that gives
// greyscale pictures only, such as an infrared face-login camera, is used only when named), the
// one the system marks as default when it faces the wanted way or tells no way, else the first
// that faces the wanted way, else the first that tells no way (a desktop webcam).
class CaptureDevice {
public:
    enum class Kind { camera, virtualCamera };

    static constexpr const char *cameraChoiceKey = "KelvoCamera";
    static constexpr const char *documentCameraChoiceKey = "KelvoDocumentCamera";
    static constexpr const char *cameraChoiceVariable = "KELVO_CAMERA";
    // Scenes of the virtual camera: compiled-in pictures, or "empty".
    static constexpr const char *faceScene = ":/kelvo/camera/face-portrait.png";
    static constexpr const char *signatureScene = ":/kelvo/camera/signature-sheet.png";
    static constexpr const char *emptyScene = "empty";
    // The recorder's scene: the portrait framed for the recorder, its face inside the oval.
    static constexpr const char *recorderScene = "scene:centred";

    // The camera at `position` for `mediaType` as the camera choice of `role` says; the virtual
    // camera films `defaultScene` unless the choice names a scene. Nothing when there is no such
    // camera.
    static std::shared_ptr<CaptureDevice> defaultDevice(MediaType mediaType, CaptureDevicePosition position,
                                                        const QString &defaultScene = QString::fromLatin1(faceScene),
                                                        CameraRole role = CameraRole::face);
    // The current choice of `role` as written ("auto" when nothing is set).
    static QString cameraChoice(CameraRole role = CameraRole::face);
    // Whether every picture format `camera` offers is greyscale (an infrared camera); a camera
    // that lists no format is taken to give colour.
    static bool isGreyscaleOnly(const QCameraDevice &camera);

    // The virtual camera filming `scene`; nothing in a build without it.
    static std::shared_ptr<CaptureDevice> virtualCamera(CaptureDevicePosition position, const QString &scene);
    // Whether this build has the virtual camera (KELVO_VIRTUAL_CAMERA).
    static bool hasVirtualCamera();

    Kind kind() const { return m_kind; }
    // The camera's id: Qt Multimedia's (what kelvo::cameras() lists), or "virtual:<scene>".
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
