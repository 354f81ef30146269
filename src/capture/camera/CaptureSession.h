// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "capture/camera/CaptureConnection.h"
#include "capture/camera/CaptureDevice.h"
#include "capture/camera/SessionPreset.h"

#include <QImage>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace kelvo {

class MovieFileOutput;

// A camera joined to a session.
class CaptureDeviceInput {
public:
    // Nothing (and the reason in `error`) without a device.
    static std::shared_ptr<CaptureDeviceInput> create(std::shared_ptr<CaptureDevice> device, QString *error = nullptr);
    std::shared_ptr<CaptureDevice> device() const { return m_device; }

private:
    explicit CaptureDeviceInput(std::shared_ptr<CaptureDevice> device) : m_device(std::move(device)) {}
    std::shared_ptr<CaptureDevice> m_device;
};

// The latest frame of one preview, as its connection turns it: written by the session's frame
// thread, read by the GUI thread.
class PreviewSink {
public:
    CaptureConnection connection;

    // The size (in device pixels) and fill the preview paints at: the frame thread scales the
    // frames to it, so the GUI thread only copies them to the screen. An empty size: unscaled.
    void setTarget(QSize size, bool aspectFill);
    // The turned camera frame made ready for painting.
    QImage prepare(const QImage &frame) const;

    void setFrame(QImage frame);
    // The latest frame and its number (0: none yet).
    QImage frame(quint64 *number = nullptr) const;
    quint64 frameNumber() const;

private:
    mutable std::mutex m_mutex;
    QImage m_frame;
    quint64 m_number = 0;
    QSize m_targetSize;
    bool m_aspectFill = true;
};

// The camera pipeline: one camera input, movie outputs and previews. While running, the camera's
// frames go through a frame thread of the session's own (never the GUI thread) to every preview
// and output. Configuration may come from any thread; a camera that needs the GUI thread is
// started there.
//
// A camera that stops sending pictures (unplugged, busy, broken) says nothing: Qt Multimedia
// reports no error, the frames simply stop. So the session watches them: when a camera input has
// sent no frame for frameTimeout() while running, the camera counts as silent: lastError says so,
// a running recording is abandoned (its file deleted, its delegate told that the camera is not
// available) and the silence handler runs on the main queue. The first frame that comes again
// ends the silence; startRunning() on a silent session opens the camera anew.
class CaptureSession {
public:
    static constexpr std::chrono::milliseconds defaultFrameTimeout{3000};

    CaptureSession();
    ~CaptureSession();
    CaptureSession(const CaptureSession &) = delete;
    CaptureSession &operator=(const CaptureSession &) = delete;

    SessionPreset sessionPreset() const;
    void setSessionPreset(SessionPreset preset);

    // Changes between the two take effect together, at the commit.
    void beginConfiguration();
    void commitConfiguration();
    // How many configurations were committed so far.
    int configurationCount() const;

    // One camera per session: a second input is refused.
    bool canAddInput(const std::shared_ptr<CaptureDeviceInput> &input) const;
    void addInput(const std::shared_ptr<CaptureDeviceInput> &input);
    void removeInput(const std::shared_ptr<CaptureDeviceInput> &input);
    QList<std::shared_ptr<CaptureDeviceInput>> inputs() const;

    // One movie output per session: a second one is refused.
    bool canAddOutput(const std::shared_ptr<MovieFileOutput> &output) const;
    void addOutput(const std::shared_ptr<MovieFileOutput> &output);
    void removeOutput(const std::shared_ptr<MovieFileOutput> &output);
    QList<std::shared_ptr<MovieFileOutput>> outputs() const;

    void addPreview(const std::shared_ptr<PreviewSink> &preview);
    void removePreview(const std::shared_ptr<PreviewSink> &preview);

    // Starts and stops the camera, synchronously. Without an input nothing films; why the camera
    // did not start is in lastError.
    void startRunning();
    void stopRunning();
    bool isRunning() const;
    QString lastError() const;
    // Frames the camera delivered while running, and those the frame thread dropped because the
    // next one came before it was done.
    quint64 deliveredFrames() const;
    quint64 droppedFrames() const;

    std::chrono::milliseconds frameTimeout() const;
    void setFrameTimeout(std::chrono::milliseconds timeout);
    // Whether the camera has been silent for the frame time-out; lock-free, from any thread.
    bool isCameraSilent() const;
    // Runs on the main queue each time the camera falls silent; `recordingStopped` tells whether
    // a recording was abandoned for it (its delegate has heard of that already).
    using SilenceHandler = std::function<void(bool recordingStopped)>;
    void setSilenceHandler(SilenceHandler handler);

private:
    struct Private;
    std::shared_ptr<Private> d;
};

} // namespace kelvo
