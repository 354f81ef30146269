// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "capture/camera/AVManager.h"
#include "capture/camera/CaptureConnection.h"
#include "capture/camera/CaptureDevice.h"
#include "capture/camera/CaptureSession.h"
#include "capture/encode/FileOutputRecordingDelegate.h"
#include "capture/encode/MovieFileOutput.h"
#include "capture/camera/SessionQueue.h"
#include "capture/preview/VideoPreviewLayer.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace kelvo {

// The recorder screen's camera: a capture session with one camera input and one movie output, a
// preview layer showing it, and recordings into "<12 random letters and digits>.mp4" in the
// process's private clip folder (ClipDirectory), delivered to the delegate on the main queue. A
// camera that falls silent during the preview reaches the delegate as a failed recording without
// a file (the camera error); what processes that are gone left behind is swept on construction.
//
// Setting the delegate or the camera quality configures the session, provided the camera is
// authorised; while the permission is not determined the first configuration asks for it, and
// the answer configures the session on the thread it arrives on. Use it from the main thread.
class VideoRecorder : public QObject, public VideoManager {
    Q_OBJECT
public:
    // The common case: a new preview layer, session and queue.
    explicit VideoRecorder(CaptureDevicePosition cameraPosition = CaptureDevicePosition::back,
                           SessionPreset cameraQuality = SessionPreset::medium, QObject *parent = nullptr);
    // Null arguments stand for new ones. The recorder owns the preview layer until it is given a
    // parent widget.
    VideoRecorder(VideoPreviewLayer *previewLayer, std::shared_ptr<CaptureSession> captureSession,
                  std::shared_ptr<SessionQueue> sessionQueue,
                  CaptureDevicePosition cameraPosition = CaptureDevicePosition::back,
                  SessionPreset cameraQuality = SessionPreset::medium,
                  VideoOrientation videoOrientation = VideoOrientation::portrait,
                  MediaType mediaType = MediaType::video, QObject *parent = nullptr);
    ~VideoRecorder() override;

    VideoPreviewLayer *previewLayer() const override { return m_previewLayer; }
    CaptureSession *captureSession() const override { return m_captureSession.get(); }
    std::shared_ptr<CaptureSession> sharedCaptureSession() const { return m_captureSession; }
    SessionQueue &sessionQueue() const { return *m_sessionQueue; }

    SessionPreset cameraQuality() const override;
    void setCameraQuality(SessionPreset cameraQuality) override;

    FileOutputRecordingDelegate *delegate() const override { return m_delegate.get(); }
    void setDelegate(FileOutputRecordingDelegate *delegate) override;

    MediaType mediaType() const { return m_mediaType; }
    VideoOrientation videoOrientation() const { return m_videoOrientation; }
    CaptureDevicePosition cameraPosition() const { return m_cameraPosition; }
    // The movie output of the last configuration; none before the first one.
    std::shared_ptr<MovieFileOutput> movieFileOutput() const;

    void startPreview() override;
    void stopPreview() override;

    // Records into a new clip file (mode 0600). Without a delegate nothing happens; without a movie
    // output (camera not authorised yet) the delegate hears of a failed recording.
    void startRecording();
    // Ends the recording; the delegate receives the file. Without a movie output the delegate
    // hears of a failed recording.
    void stopRecording();

private:
    struct Shared;

    void suspendQueueAndConfigureSession();
    void reportMissingOutput(const QUrl &url);
    // A recording that never started, as the delegate hears of it.
    // Tells the delegate that nothing was recorded, with the error's code (by default: no camera
    // could be used).
    void report(const QUrl &url, const CustomError &error, Error::Code code = Error::Code::CameraUnavailable);

    std::shared_ptr<SessionQueue> m_sessionQueue;
    MediaType m_mediaType;
    VideoOrientation m_videoOrientation;
    CaptureDevicePosition m_cameraPosition;
    QPointer<VideoPreviewLayer> m_previewLayer;
    std::shared_ptr<CaptureSession> m_captureSession;
    WeakRecordingDelegate m_delegate;
    // What the permission answer's thread shares with this recorder.
    std::shared_ptr<Shared> m_shared;
};

} // namespace kelvo
