// SPDX-License-Identifier: Apache-2.0
#include "capture/encode/VideoRecorder.h"

#include "capture/camera/CameraEvents.h"
#include "capture/camera/CameraPermission.h"
#include "capture/clips/ClipDirectory.h"
#include "capture/clips/RandomString.h"
#include "core/Log.h"
#include "core/MainQueue.h"
#include "i18n/LocalizeStrings.h"

#include <QFile>

#include <mutex>

namespace kelvo {

// What a permission answer, arriving on another thread, may reach. The recorder marks it gone
// when it is destroyed; configurations run one at a time under the mutex.
struct VideoRecorder::Shared : std::enable_shared_from_this<Shared> {
    std::mutex mutex;
    bool alive = true;
    std::shared_ptr<SessionQueue> sessionQueue;
    std::shared_ptr<CaptureSession> captureSession;
    MediaType mediaType = MediaType::video;
    VideoOrientation videoOrientation = VideoOrientation::portrait;
    CaptureDevicePosition cameraPosition = CaptureDevicePosition::back;
    SessionPreset cameraQuality = SessionPreset::medium;
    std::shared_ptr<MovieFileOutput> movieFileOutput;

    // Each step skips silently what it cannot do; the session is committed with what was added.
    void configure()
    {
        if (!isAuthorized())
            return;
        CaptureSession &session = *captureSession;
        session.beginConfiguration();
        session.setSessionPreset(cameraQuality);
        configureInput();
        CaptureConnection *connection = configureOutputConnection();
        configureOutput(connection);
        session.commitConfiguration();
    }

    bool isAuthorized()
    {
        switch (CameraPermission::authorizationStatus(mediaType)) {
        case CameraPermission::AuthorizationStatus::authorized:
            return true;
        case CameraPermission::AuthorizationStatus::notDetermined:
            requestPermission();
            return false;
        case CameraPermission::AuthorizationStatus::restricted:
        case CameraPermission::AuthorizationStatus::denied:
            break;
        }
        return false;
    }

    // The queue stays suspended until the answer; a refusal leaves it so, and the session
    // unconfigured, for good.
    void requestPermission()
    {
        sessionQueue->suspend();
        const std::weak_ptr<Shared> weak = weak_from_this();
        CameraPermission::requestAccess(mediaType, [weak](bool granted) {
            const std::shared_ptr<Shared> self = weak.lock();
            if (!self)
                return;
            std::lock_guard lock(self->mutex);
            if (!self->alive || !granted)
                return;
            self->configure();
            self->sessionQueue->resume();
        });
    }

    void configureInput()
    {
        // The virtual camera frames the portrait as a person holds a selfie camera: the face where
        // the recorder's oval marks it.
        const std::shared_ptr<CaptureDevice> device =
            CaptureDevice::defaultDevice(mediaType, cameraPosition, QString::fromLatin1(CaptureDevice::recorderScene));
        if (!device)
            return;
        recordCameraChosen(device);
        const std::shared_ptr<CaptureDeviceInput> input = CaptureDeviceInput::create(device);
        if (input && captureSession->canAddInput(input))
            captureSession->addInput(input);
    }

    CaptureConnection *configureOutputConnection()
    {
        // The previous output leaves the session first: the session takes one movie output, and a
        // new output that stayed outside it could never record.
        if (movieFileOutput)
            captureSession->removeOutput(movieFileOutput);
        movieFileOutput = MovieFileOutput::create();
        if (!captureSession->canAddOutput(movieFileOutput))
            return nullptr;
        captureSession->addOutput(movieFileOutput);
        CaptureConnection *connection = movieFileOutput->connection(mediaType);
        if (!connection)
            return nullptr;
        MovieFileOutput::VideoSettings settings;
        settings.videoCodec = QStringLiteral("h264");
        settings.averageBitRate = 1998848;
        settings.profileLevel = QStringLiteral("main");
        movieFileOutput->setOutputSettings(settings, connection);
        connection->setEnabled(true);
        return connection;
    }

    void configureOutput(CaptureConnection *connection)
    {
        if (!connection || !connection->isVideoOrientationSupported())
            return;
        connection->setVideoOrientation(videoOrientation);
        connection->setVideoMirrored(connection->isVideoMirroringSupported());
    }
};

VideoRecorder::VideoRecorder(CaptureDevicePosition cameraPosition, SessionPreset cameraQuality, QObject *parent)
    : VideoRecorder(nullptr, nullptr, nullptr, cameraPosition, cameraQuality, VideoOrientation::portrait,
                    MediaType::video, parent)
{
}

VideoRecorder::VideoRecorder(VideoPreviewLayer *previewLayer, std::shared_ptr<CaptureSession> captureSession,
                             std::shared_ptr<SessionQueue> sessionQueue, CaptureDevicePosition cameraPosition,
                             SessionPreset cameraQuality, VideoOrientation videoOrientation, MediaType mediaType,
                             QObject *parent)
    : QObject(parent),
      m_sessionQueue(sessionQueue ? std::move(sessionQueue) : std::make_shared<SessionQueue>(Label::session)),
      m_mediaType(mediaType), m_videoOrientation(videoOrientation), m_cameraPosition(cameraPosition),
      m_previewLayer(previewLayer ? previewLayer : new VideoPreviewLayer),
      m_captureSession(captureSession ? std::move(captureSession) : std::make_shared<CaptureSession>()),
      m_shared(std::make_shared<Shared>())
{
    m_shared->sessionQueue = m_sessionQueue;
    m_shared->captureSession = m_captureSession;
    m_shared->mediaType = mediaType;
    m_shared->videoOrientation = videoOrientation;
    m_shared->cameraPosition = cameraPosition;
    m_shared->cameraQuality = cameraQuality;
    m_previewLayer->setSession(m_captureSession);
    m_previewLayer->setVideoGravity(VideoGravity::resizeAspectFill);
    // The preview shows what the user faces: upright, and mirrored like a looking glass for the
    // front camera.
    m_previewLayer->connection()->setVideoOrientation(videoOrientation);
    m_previewLayer->connection()->setVideoMirrored(cameraPosition == CaptureDevicePosition::front);
    // A camera that falls silent while only the preview runs is the camera error the person
    // sees (a recording it stops reports so itself).
    m_captureSession->setSilenceHandler([recorder = QPointer<VideoRecorder>(this)](bool recordingStopped) {
        if (recorder && !recordingStopped)
            recorder->report(QUrl(), CustomError(LocalizeStrings::CommonStrings::cameraIsNotAvailable()));
    });
    // What processes that are gone left behind goes before this one records anything.
    ClipDirectory::sweep();
}

VideoRecorder::~VideoRecorder()
{
    m_captureSession->setSilenceHandler(nullptr);
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->alive = false;
    }
    if (m_previewLayer && !m_previewLayer->parent())
        delete m_previewLayer;
    else if (m_previewLayer)
        m_previewLayer->setSession(nullptr);
}

SessionPreset VideoRecorder::cameraQuality() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->cameraQuality;
}

void VideoRecorder::setCameraQuality(SessionPreset cameraQuality)
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->cameraQuality = cameraQuality;
    }
    suspendQueueAndConfigureSession();
}

void VideoRecorder::setDelegate(FileOutputRecordingDelegate *delegate)
{
    m_delegate = WeakRecordingDelegate(delegate);
    suspendQueueAndConfigureSession();
}

std::shared_ptr<MovieFileOutput> VideoRecorder::movieFileOutput() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->movieFileOutput;
}

void VideoRecorder::suspendQueueAndConfigureSession()
{
    std::lock_guard lock(m_shared->mutex);
    m_sessionQueue->suspend();
    m_shared->configure();
    m_sessionQueue->resume();
}

void VideoRecorder::startPreview()
{
    m_captureSession->startRunning();
}

void VideoRecorder::stopPreview()
{
    m_captureSession->stopRunning();
}

void VideoRecorder::startRecording()
{
    FileOutputRecordingDelegate *recordingDelegate = m_delegate.get();
    if (!recordingDelegate)
        return;
    // The clip goes into this process's private folder, never where others could read it; when
    // none can be made, nothing is recorded, and the person hears that the camera cannot be used
    // (the console says why).
    const QString clip = ClipDirectory::createClip();
    if (clip.isEmpty()) {
        // The camera itself may be fine: no code of the camera's.
        report(QUrl(), CustomError(LocalizeStrings::CommonStrings::cameraIsNotAvailable()), Error::Code::Unknown);
        return;
    }
    const QUrl url = QUrl::fromLocalFile(clip);
    const std::shared_ptr<MovieFileOutput> output = movieFileOutput();
    if (!output) {
        QFile::remove(clip);
        reportMissingOutput(url);
        return;
    }
    output->startRecording(url, recordingDelegate);
    if (!output->isRecording() || output->outputFileURL() != url)
        QFile::remove(clip); // refused: the delegate hears why, and no empty file stays behind
}

void VideoRecorder::stopRecording()
{
    const std::shared_ptr<MovieFileOutput> output = movieFileOutput();
    if (!output) {
        reportMissingOutput(QUrl());
        return;
    }
    output->stopRecording();
}

void VideoRecorder::reportMissingOutput(const QUrl &url)
{
    // The camera was never configured (permission refused or still pending): nothing can be
    // recorded, and the delegate hears so instead of waiting for a file.
    consoleLine(QStringLiteral("Recording failed: the camera is not configured"));
    report(url, CustomError(LocalizeStrings::CommonStrings::cameraIsNotAvailable()));
}

void VideoRecorder::report(const QUrl &url, const CustomError &error, Error::Code code)
{
    MainQueue::post([delegate = m_delegate, url, error, code] {
        if (FileOutputRecordingDelegate *target = delegate.get())
            target->fileOutput(nullptr, url, {}, Error(error, code));
    });
}

} // namespace kelvo
