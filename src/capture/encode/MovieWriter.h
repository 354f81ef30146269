// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace kelvo {

// Writes frames into an MP4 file with FFmpeg's muxer: H.264 (from the encoder the library was
// built with, H264Encoder) at a constant frame rate, the index at the front of the file.
// Everything heavy (opening the encoder, converting, encoding, writing) runs on the writer's own
// thread; callers only hand frames over.
//
// Frames are placed on the constant-rate timeline by the time they were taken, counted from the
// start time: a late frame fills the slots it missed with the previous picture, a second frame
// for the same slot is dropped, and the end pads with the last picture, so the clip lasts the
// recorded time to within one frame.
class MovieWriter {
public:
    struct Settings {
        QString path;
        QSize frameSize; // frames of another size are scaled to it
        int framesPerSecond = 30;
        qint64 averageBitRate = 1998848;
        QString profile = QStringLiteral("main");
        // libx264's speed (OpenH264 has none). veryfast holds the average bit rate within about 1 %
        // (superfast overshoots it by about 8 %) and still encodes 640×480 at over twice real time on
        // one core; bench/kelvo_capture_bench prints both.
        QString preset = QStringLiteral("veryfast");
        int threads = 1;
        // The clip's longest length in microseconds (0: no limit). A finish that comes later, or
        // frames taken after it, do not make the clip longer.
        qint64 maxDurationUs = 0;
    };
    using Completion = std::function<void(const std::optional<QString> &error)>;

    // Starts the writer's thread; the file is opened there.
    MovieWriter(Settings settings, qint64 startTimeUs);
    // Finishes the file (ending now) if finish was not called, and waits for the thread.
    ~MovieWriter();
    MovieWriter(const MovieWriter &) = delete;
    MovieWriter &operator=(const MovieWriter &) = delete;

    // Hands a frame over; from any thread. Ignored after finish.
    void append(const QImage &frame, qint64 timestampUs);
    // Ends the clip at `endTimeUs`. `done` runs on the writer's thread once the file is complete,
    // with the reason when it could not be written (the file is then removed).
    void finish(qint64 endTimeUs, Completion done);

    // Frames encoded so far (padding included), and frames that were handed over but not used.
    int encodedFrames() const;
    int droppedFrames() const;
    // Seconds the writer's thread spent converting and encoding so far.
    double encodingSeconds() const;

private:
    struct Encoder;
    struct Item {
        QImage frame;
        qint64 time = 0;
    };

    void run();

    const Settings m_settings;
    const qint64 m_startTime;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Item> m_queue;
    bool m_finishing = false;
    qint64 m_endTime = 0;
    Completion m_done;
    int m_encoded = 0;
    int m_dropped = 0;
    double m_encodingSeconds = 0;
    std::thread m_thread;
};

} // namespace kelvo
