// SPDX-License-Identifier: Apache-2.0
#include "capture/encode/MovieFileOutput.h"

#include "capture/camera/CameraSource.h"
#include "capture/camera/CaptureSession.h"
#include "capture/encode/MovieWriter.h"
#include "core/Log.h"
#include "core/MainQueue.h"
#include "i18n/LocalizeStrings.h"

#include <QFile>

#include <cmath>

namespace kelvo {

std::shared_ptr<MovieFileOutput> MovieFileOutput::create()
{
    // The constructor is private, so each instance is owned by a shared_ptr; report and the writer
    // completions rely on shared_from_this to keep the output alive until the delegate has been
    // told.
    return std::shared_ptr<MovieFileOutput>(new MovieFileOutput);
}

MovieFileOutput::MovieFileOutput() = default;

MovieFileOutput::~MovieFileOutput() = default;

CaptureConnection *MovieFileOutput::connection(MediaType mediaType) const
{
    std::lock_guard lock(m_mutex);
    // Before attach there is no connection, so every media type gets null; after it, only video
    // matches.
    return m_connection && m_connection->mediaType() == mediaType ? m_connection.get() : nullptr;
}

QList<CaptureConnection *> MovieFileOutput::connections() const
{
    std::lock_guard lock(m_mutex);
    return m_connection ? QList<CaptureConnection *>{m_connection.get()} : QList<CaptureConnection *>{};
}

void MovieFileOutput::setOutputSettings(const VideoSettings &settings, CaptureConnection *connection)
{
    std::lock_guard lock(m_mutex);
    // Settings are kept only for this output's own connection; a null or foreign connection leaves
    // them unchanged without any sign.
    if (connection && connection == m_connection.get())
        m_settings = settings;
}

// The connection argument is not consulted: there is a single settings value for the single
// connection.
MovieFileOutput::VideoSettings MovieFileOutput::outputSettings(CaptureConnection *) const
{
    std::lock_guard lock(m_mutex);
    return m_settings;
}

void MovieFileOutput::attach(CaptureSession *session)
{
    std::lock_guard lock(m_mutex);
    m_session = session;
    // The connection is made on the first attach and kept through detach and later attaches, so
    // pointers already handed out stay valid.
    if (!m_connection)
        m_connection = std::make_unique<CaptureConnection>(MediaType::video);
}

void MovieFileOutput::detach()
{
    // A recording whose session is gone ends here; its file still reaches the delegate.
    stopRecording();
    // The lock is taken only after stopRecording, which locks m_mutex itself; std::mutex is not
    // recursive, so holding it across that call would deadlock.
    std::lock_guard lock(m_mutex);
    m_session = nullptr;
}

void MovieFileOutput::setCameraSize(QSize cameraSize)
{
    std::lock_guard lock(m_mutex);
    m_cameraSize = cameraSize;
}

bool MovieFileOutput::isRecording() const
{
    std::lock_guard lock(m_mutex);
    // Stop and abandon move the writer out at once, so this turns false while the file may still
    // be finishing.
    return m_writer != nullptr;
}

QUrl MovieFileOutput::outputFileURL() const
{
    std::lock_guard lock(m_mutex);
    return m_outputFileURL;
}

void MovieFileOutput::report(const QUrl &url, WeakRecordingDelegate delegate, std::optional<Error> error)
{
    // The delegate is looked up on the main queue, where WeakRecordingDelegate must be read, so a
    // QObject delegate destroyed in the meantime is skipped; the captured self keeps the output
    // alive until then.
    MainQueue::post([self = shared_from_this(), url, delegate, error] {
        if (FileOutputRecordingDelegate *target = delegate.get())
            target->fileOutput(self.get(), url, self->connections(), error);
    });
}

void MovieFileOutput::startRecording(const QUrl &outputFileURL, FileOutputRecordingDelegate *recordingDelegate)
{
    const WeakRecordingDelegate delegate(recordingDelegate);
    std::optional<QString> refusal;
    bool cameraSilent = false;
    {
        std::lock_guard lock(m_mutex);
        // Checks run in order and the first match wins; cameraSilent is assigned only when the
        // last check is reached, so only a silent camera yields CameraUnavailable.
        if (m_writer)
            refusal = QStringLiteral("A recording is already running");
        else if (!m_session || !m_connection || !m_connection->isEnabled())
            refusal = QStringLiteral("The movie output has no active connection");
        else if (!outputFileURL.isLocalFile())
            refusal = QStringLiteral("A recording needs a local file, not %1").arg(outputFileURL.toString());
        else if (m_cameraSize.isEmpty())
            refusal = QStringLiteral("The camera has no frame size");
        else if ((cameraSilent = m_session->isCameraSilent()))
            refusal = QStringLiteral("The camera sends no pictures");
        if (!refusal) {
            MovieWriter::Settings settings;
            settings.path = outputFileURL.toLocalFile();
            settings.frameSize = m_connection->outputSize(m_cameraSize);
            settings.averageBitRate = m_settings.averageBitRate;
            settings.profile = m_settings.profileLevel;
            // A zero or negative duration counts as no limit, as an invalid one does; 15 seconds
            // become 15000000 microseconds.
            if (m_maxRecordedDuration.isValid() && m_maxRecordedDuration.seconds() > 0)
                settings.maxDurationUs = qint64(std::llround(m_maxRecordedDuration.seconds() * 1e6));
            // The writer takes the capture clock now as its start, so frames are placed on the
            // timeline relative to this call.
            m_writer = std::make_unique<MovieWriter>(settings, captureClock());
            m_outputFileURL = outputFileURL;
            m_delegate = delegate;
        }
    }
    // A refusal is reported outside the lock and through the main queue, so the delegate never
    // hears of it from inside startRecording.
    if (refusal) {
        consoleLine(QStringLiteral("Recording failed: ") + *refusal);
        report(outputFileURL, delegate,
               cameraSilent ? Error(CustomError(LocalizeStrings::CommonStrings::cameraIsNotAvailable()),
                                    Error::Code::CameraUnavailable)
                            : Error(CustomError(LocalizeStrings::CommonStrings::unknownError())));
    }
}

bool MovieFileOutput::abandonRecording()
{
    std::shared_ptr<MovieWriter> writer;
    QUrl url;
    WeakRecordingDelegate delegate;
    {
        std::lock_guard lock(m_mutex);
        if (!m_writer)
            return false;
        // Moving the writer out under the lock stops handleFrame feeding it at once and lets a new
        // recording start while this one finishes.
        writer = std::move(m_writer);
        url = m_outputFileURL;
        delegate = m_delegate;
    }
    consoleLine(QStringLiteral("Recording failed: the camera sends no pictures"));
    // A clip with a gap where the camera went quiet is no use to anyone: it goes, whole.
    writer->finish(captureClock(),
                   [self = shared_from_this(), url, delegate, writer](const std::optional<QString> &) mutable {
                       // The file is removed whatever the writer reported, since the writer's own
                       // error is ignored here.
                       QFile::remove(url.toLocalFile());
                       self->report(url, delegate,
                                    Error(CustomError(LocalizeStrings::CommonStrings::cameraIsNotAvailable()),
                                          Error::Code::CameraUnavailable));
                       // The completion runs on the writer's thread; moving its reference onto the
                       // main queue lets the writer be released there after the completion has
                       // returned.
                       MainQueue::post([writer = std::move(writer)] {});
                   });
    return true;
}

void MovieFileOutput::setMaxRecordedDuration(MediaTime duration)
{
    std::lock_guard lock(m_mutex);
    // The limit is read only by startRecording, so a running recording keeps the limit it started
    // with.
    m_maxRecordedDuration = duration;
}

void MovieFileOutput::stopRecording()
{
    std::shared_ptr<MovieWriter> writer;
    QUrl url;
    WeakRecordingDelegate delegate;
    {
        std::lock_guard lock(m_mutex);
        if (!m_writer)
            return;
        writer = std::move(m_writer);
        url = m_outputFileURL;
        delegate = m_delegate;
    }
    // The writer lives until its completion has run; then the main queue lets it go.
    writer->finish(captureClock(),
                   [self = shared_from_this(), url, delegate, writer](const std::optional<QString> &error) mutable {
                       std::optional<Error> failure;
                       // The writer's message has already been logged by the writer; the delegate
                       // gets only a generic error.
                       if (error)
                           failure = Error(CustomError(LocalizeStrings::CommonStrings::unknownError()));
                       self->report(url, delegate, failure);
                       MainQueue::post([writer = std::move(writer)] {});
                   });
}

void MovieFileOutput::handleFrame(const QImage &frame, qint64 timestampUs)
{
    std::lock_guard lock(m_mutex);
    // Frames that arrive while nothing is recording are discarded; append only queues, so the lock
    // is held briefly.
    if (m_writer)
        m_writer->append(frame, timestampUs);
}

} // namespace kelvo
