// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "capture/camera/CaptureConnection.h"
#include "capture/encode/FileOutputRecordingDelegate.h"
#include "core/MediaTime.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QUrl>

#include <memory>
#include <mutex>

namespace kelvo {

class CaptureSession;
class MovieWriter;

// A recording delegate held weakly when it is a QObject (the recorder screen): once that object
// is gone, get() finds nothing. Any other delegate must outlive the recordings it is given.
// Read it on the main thread.
class WeakRecordingDelegate {
public:
    WeakRecordingDelegate(FileOutputRecordingDelegate *delegate = nullptr)
        : m_delegate(delegate), m_object(dynamic_cast<QObject *>(delegate)), m_isObject(m_object != nullptr)
    {
    }
    FileOutputRecordingDelegate *get() const { return m_isObject && !m_object ? nullptr : m_delegate; }

private:
    FileOutputRecordingDelegate *m_delegate;
    QPointer<QObject> m_object;
    bool m_isObject;
};

// Records the session's frames into an MP4 file: H.264 at the output settings of its connection,
// encoded by a MovieWriter on a thread of its own. Once added to a session it has one video
// connection; the finished file reaches the delegate on the main queue.
class MovieFileOutput : public std::enable_shared_from_this<MovieFileOutput> {
public:
    // The compression the recorder asks for.
    struct VideoSettings {
        QString videoCodec = QStringLiteral("h264");
        qint64 averageBitRate = 1998848;
        QString profileLevel = QStringLiteral("main"); // H.264 Main profile, level chosen by the encoder
        friend bool operator==(const VideoSettings &, const VideoSettings &) = default;
    };

    static std::shared_ptr<MovieFileOutput> create();
    ~MovieFileOutput();
    MovieFileOutput(const MovieFileOutput &) = delete;
    MovieFileOutput &operator=(const MovieFileOutput &) = delete;

    // The connection for this media type; none before the output is added to a session.
    CaptureConnection *connection(MediaType mediaType) const;
    QList<CaptureConnection *> connections() const;

    void setOutputSettings(const VideoSettings &settings, CaptureConnection *connection);
    VideoSettings outputSettings(CaptureConnection *connection) const;

    // The longest clip a recording gives (invalid: no limit). The clip ends there however late
    // the stop comes: a busy main thread does not make it longer.
    void setMaxRecordedDuration(MediaTime duration);

    // Starts writing the frames that arrive from now on into `outputFileURL` (a local file).
    // A recording that cannot start (no session, no connection, already recording, a silent
    // camera) is reported to the delegate at once, with an error.
    void startRecording(const QUrl &outputFileURL, FileOutputRecordingDelegate *recordingDelegate);
    // Ends the recording; the delegate hears of the finished file once it is written. Nothing
    // happens when no recording is running.
    void stopRecording();
    // Ends the recording because the camera fell silent: the file is deleted and the delegate
    // hears that the camera is not available. False when no recording was running.
    bool abandonRecording();
    bool isRecording() const;
    QUrl outputFileURL() const;

    // For the session: joined to it or taken off it (which ends a recording), the camera's frame
    // size, and each frame as this output's connection turns it (from the session's frame thread).
    void attach(CaptureSession *session);
    void detach();
    void setCameraSize(QSize cameraSize);
    void handleFrame(const QImage &frame, qint64 timestampUs);

private:
    MovieFileOutput();
    void report(const QUrl &url, WeakRecordingDelegate delegate, std::optional<Error> error);

    mutable std::mutex m_mutex;
    CaptureSession *m_session = nullptr;
    std::unique_ptr<CaptureConnection> m_connection;
    VideoSettings m_settings;
    MediaTime m_maxRecordedDuration;
    QSize m_cameraSize;
    std::unique_ptr<MovieWriter> m_writer; // while recording
    QUrl m_outputFileURL;
    WeakRecordingDelegate m_delegate;
};

} // namespace kelvo
