// SPDX-License-Identifier: Apache-2.0
#include "capture/camera/CaptureSession.h"

#include "capture/camera/CameraSource.h"
#include "capture/encode/MovieFileOutput.h"
#include "core/Log.h"
#include "core/MainQueue.h"

#include <QCoreApplication>
#include <QHash>

#include <condition_variable>
#include <thread>
#include <utility>

namespace kelvo {

namespace {
// How often the frame thread looks at the watchdog when no frame wakes it.
constexpr std::chrono::milliseconds watchdogTick{100};
} // namespace

// A null device gives a null input, with the reason written only when the caller asks for it.
std::shared_ptr<CaptureDeviceInput> CaptureDeviceInput::create(std::shared_ptr<CaptureDevice> device, QString *error)
{
    if (!device) {
        if (error)
            *error = QStringLiteral("There is no camera.");
        return nullptr;
    }
    return std::shared_ptr<CaptureDeviceInput>(new CaptureDeviceInput(std::move(device)));
}

// The counter rises on every frame, so a reader can compare numbers to tell a new frame from one
// it has already read.
void PreviewSink::setFrame(QImage frame)
{
    std::lock_guard lock(m_mutex);
    m_frame = std::move(frame);
    ++m_number;
}

void PreviewSink::setTarget(QSize size, bool aspectFill)
{
    std::lock_guard lock(m_mutex);
    m_targetSize = size;
    m_aspectFill = aspectFill;
}

// The target is copied under the lock and the scaling runs outside it, so setTarget is never held
// up by the frame thread's work.
QImage PreviewSink::prepare(const QImage &frame) const
{
    QSize target;
    bool fill = true;
    {
        std::lock_guard lock(m_mutex);
        target = m_targetSize;
        fill = m_aspectFill;
    }
    // Before the first setTarget, or for a null frame, the frame passes through unscaled.
    if (target.isEmpty() || frame.isNull())
        return frame;
    if (!fill)
        return frame.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Fill: the middle of the frame with the target's proportions, scaled to it.
    const QSize visible = target.scaled(frame.size(), Qt::KeepAspectRatio);
    // Example: target 300×400 and frame 640×480. visible is 300×400 fitted into 640×480, which is
    // 360×480, so middle starts at ((640−360)/2, 0) = (140, 0) and spans the full height.
    const QRect middle(QPoint((frame.width() - visible.width()) / 2, (frame.height() - visible.height()) / 2), visible);
    return CaptureConnection::scaledPart(frame, middle, target);
}

// The number and the image are read under one lock, so they always belong together.
QImage PreviewSink::frame(quint64 *number) const
{
    std::lock_guard lock(m_mutex);
    if (number)
        *number = m_number;
    return m_frame;
}

quint64 PreviewSink::frameNumber() const
{
    std::lock_guard lock(m_mutex);
    return m_number;
}

// Private is owned through shared_ptr so that camera callbacks and posted tasks can hold weak_ptrs
// and do nothing once the session is gone. Three locks split the work: mutex guards the
// configuration, sourceMutex the open camera, frameMutex the waiting frame.
struct CaptureSession::Private : std::enable_shared_from_this<Private> {
    // The configuration.
    mutable std::mutex mutex;
    SessionPreset preset = SessionPreset::medium;
    // configurations counts commits; openConfigurations is the nesting depth of begin/commit, and
    // source changes wait until it is zero.
    int configurations = 0;
    int openConfigurations = 0;
    QList<std::shared_ptr<CaptureDeviceInput>> inputs;
    QList<std::shared_ptr<MovieFileOutput>> outputs;
    // Weak, so the session keeps no preview alive; expired entries are skipped per frame and
    // pruned by removePreview.
    QList<std::weak_ptr<PreviewSink>> previews;
    bool running = false;
    QString lastError;

    // What films now; only touched on the thread that starts and stops the camera.
    std::mutex sourceMutex;
    std::unique_ptr<CameraSource> source;
    std::shared_ptr<CaptureDevice> sourceDevice;
    QSize sourceSize;

    // The frame thread and the one frame waiting for it.
    std::mutex frameMutex;
    std::condition_variable wake;
    // One slot: a frame that arrives before the last one was handled replaces it and counts as
    // dropped.
    QImage pending;
    qint64 pendingTime = 0;
    bool quit = false;
    std::thread frameThread;
    std::atomic<quint64> delivered{0};
    std::atomic<quint64> dropped{0};

    // The watchdog: frames of the current camera only (a stopped camera's late frames are dropped),
    // the time of the last one, and whether the camera is silent.
    std::atomic<quint64> generation{0};
    std::atomic<bool> watching{false};
    std::atomic<bool> silent{false};
    std::atomic<qint64> lastFrameAt{0};
    std::atomic<qint64> frameTimeoutUs{qint64(std::chrono::microseconds(defaultFrameTimeout).count())};
    bool reopen = false;           // under mutex: startRunning() on a silent camera opens it anew
    SilenceHandler silenceHandler; // under mutex

    // Called from the source's callback. It refreshes the watchdog time, ends a silence on the
    // first fresh frame (clearing the error and logging once through the exchange), and hands the
    // frame to the frame thread.
    void deliver(quint64 cameraGeneration, const QImage &frame, qint64 timestampUs)
    {
        if (cameraGeneration != generation)
            return;
        lastFrameAt = captureClock();
        if (silent.exchange(false)) {
            {
                std::lock_guard lock(mutex);
                lastError.clear();
            }
            consoleLine(QStringLiteral("Camera: pictures are coming again"));
        }
        {
            std::lock_guard lock(frameMutex);
            if (!pending.isNull())
                ++dropped;
            pending = frame;
            pendingTime = timestampUs;
            ++delivered;
        }
        // Notified after the lock is released, so the woken thread can take frameMutex at once.
        wake.notify_one();
    }

    // Called by the frame thread between frames and at least every watchdogTick.
    void watch()
    {
        // A cheap lock-free check first. The silent.exchange under the mutex then lets only one
        // caller report a silence and skips it once running is false.
        if (!watching || silent || captureClock() - lastFrameAt < frameTimeoutUs)
            return;
        QList<std::shared_ptr<MovieFileOutput>> recorders;
        SilenceHandler handler;
        // The time-out is written in seconds with up to three significant digits; 1500 ms gives
        // "1.5".
        const QString error =
            QStringLiteral("The camera sent no picture for %1 s.").arg(double(frameTimeoutUs) / 1e6, 0, 'g', 3);
        {
            std::lock_guard lock(mutex);
            if (!running || silent.exchange(true))
                return;
            lastError = error;
            for (const std::shared_ptr<MovieFileOutput> &output : std::as_const(outputs)) {
                if (output->isRecording())
                    recorders.append(output);
            }
            handler = silenceHandler;
        }
        consoleLine(QStringLiteral("Camera error: ") + error);
        bool stopped = false;
        for (const std::shared_ptr<MovieFileOutput> &output : std::as_const(recorders))
            stopped = output->abandonRecording() || stopped;
        // The handler runs on the main queue with a copy taken under the mutex, so it may call
        // back into the session without deadlocking.
        if (handler)
            MainQueue::post([handler, stopped] { handler(stopped); });
    }

    void runFrames()
    {
        while (true) {
            QImage frame;
            qint64 time = 0;
            {
                std::unique_lock lock(frameMutex);
                // After watchdogTick with no frame and no quit, woken is false and the watchdog
                // runs outside the lock.
                const bool woken = wake.wait_for(lock, watchdogTick, [this] { return quit || !pending.isNull(); });
                if (quit)
                    return;
                if (!woken) {
                    lock.unlock();
                    watch();
                    continue;
                }
                // Moving the frame out empties the slot, so the next deliver does not count a
                // drop.
                frame = std::move(pending);
                pending = QImage();
                time = pendingTime;
            }
            QList<std::shared_ptr<MovieFileOutput>> recorders;
            QList<std::shared_ptr<PreviewSink>> sinks;
            {
                // The outputs and previews are copied under the mutex, and the slow turning and
                // encoding below run without it, so configuration calls are not blocked.
                std::lock_guard lock(mutex);
                for (const std::shared_ptr<MovieFileOutput> &output : std::as_const(outputs)) {
                    if (output->isRecording())
                        recorders.append(output);
                }
                for (const std::weak_ptr<PreviewSink> &preview : std::as_const(previews)) {
                    if (std::shared_ptr<PreviewSink> sink = preview.lock())
                        sinks.append(sink);
                }
            }
            watch();
            // A preview and a recording that turn the frame alike share the work.
            QHash<int, QImage> turned;
            const auto apply = [&](const CaptureConnection &connection) {
                // A key unique per orientation and mirroring: landscapeLeft (4) mirrored gives 9.
                // Each distinct combination is turned only once per frame.
                const int key = int(connection.videoOrientation()) * 2 + (connection.isVideoMirrored() ? 1 : 0);
                auto it = turned.find(key);
                if (it == turned.end())
                    it = turned.insert(key, connection.apply(frame));
                return it.value();
            };
            for (const std::shared_ptr<MovieFileOutput> &output : std::as_const(recorders)) {
                CaptureConnection *connection = output->connection(MediaType::video);
                // An output may have no video connection; a disabled connection gets nothing.
                if (connection && connection->isEnabled())
                    output->handleFrame(apply(*connection), time);
            }
            for (const std::shared_ptr<PreviewSink> &sink : std::as_const(sinks)) {
                if (sink->connection.isEnabled())
                    sink->setFrame(sink->prepare(apply(sink->connection)));
            }
        }
    }

    // Makes the camera match the configuration: filming with the input's camera at the preset's
    // size while running, stopped otherwise. Runs on the GUI thread when there is one, since a
    // real camera lives there.
    void syncSource()
    {
        std::shared_ptr<CaptureDevice> device;
        QSize size;
        bool run = false;
        bool reopenNow = false;
        {
            std::lock_guard lock(mutex);
            // Only the first input films.
            run = running && !inputs.isEmpty();
            if (run) {
                device = inputs.first()->device();
                size = presetSize(preset);
            }
            // reopen is consumed here, so one startRunning on a silent camera causes one reopen.
            reopenNow = std::exchange(reopen, false);
        }
        std::lock_guard sourceLock(sourceMutex);
        // The camera is closed when the session stops, when a reopen is due, or when the device or
        // size changed.
        if (source && (!run || reopenNow || device != sourceDevice || size != sourceSize)) {
            // Bumped before stop, so frames still in flight from the old camera fail deliver's
            // check.
            ++generation; // what the old camera still sends is dropped
            source->stop();
            source.reset();
            sourceDevice.reset();
        }
        if (!run) {
            watching = false;
            return;
        }
        // The same camera is already filming at the same size, so nothing changes.
        if (source)
            return;
        // A camera that cannot be opened counts as silent too, once the time-out has passed.
        silent = false;
        // The watchdog counts from now; if opening fails, watching stays true and watch() reports
        // silence once the time-out has passed.
        lastFrameAt = captureClock();
        watching = true;
        QString error;
        std::unique_ptr<CameraSource> camera = device->makeSource(&error);
        const std::weak_ptr<Private> weak = weak_from_this();
        // The callback keeps its own generation and a weak_ptr, so a replaced camera or a
        // destroyed session ignores its frames.
        const quint64 cameraGeneration = ++generation;
        if (camera && camera->start(size, [weak, cameraGeneration](const QImage &frame, qint64 time) {
                if (const std::shared_ptr<Private> self = weak.lock())
                    self->deliver(cameraGeneration, frame, time);
            })) {
            source = std::move(camera);
            sourceDevice = device;
            sourceSize = size;
            error.clear();
        } else if (camera) {
            error = camera->errorString();
        }
        std::lock_guard lock(mutex);
        // Written even when empty, so a successful open clears an earlier error.
        lastError = error;
        if (!error.isEmpty())
            consoleLine(QStringLiteral("Camera error: ") + error);
    }

    void syncSourceOnGuiThread()
    {
        // Without an application instance there is no event loop to post to, so the sync runs
        // here.
        if (MainQueue::isMainThread() || !QCoreApplication::instance()) {
            syncSource();
            return;
        }
        const std::weak_ptr<Private> weak = weak_from_this();
        MainQueue::post([weak] {
            if (const std::shared_ptr<Private> self = weak.lock())
                self->syncSource();
        });
    }
};

CaptureSession::CaptureSession() : d(std::make_shared<Private>())
{
    // The raw pointer stays valid because the destructor joins this thread before d is released.
    d->frameThread = std::thread([self = d.get()] { self->runFrames(); });
}

// Order matters: stop running, stop the camera with a generation bump so no new frames arrive,
// then end and join the frame thread, and only then detach the outputs it may have been feeding.
CaptureSession::~CaptureSession()
{
    {
        std::lock_guard lock(d->mutex);
        d->running = false;
    }
    {
        std::lock_guard sourceLock(d->sourceMutex);
        ++d->generation;
        d->watching = false;
        if (d->source)
            d->source->stop();
        d->source.reset();
    }
    {
        std::lock_guard lock(d->frameMutex);
        d->quit = true;
    }
    d->wake.notify_one();
    d->frameThread.join();
    QList<std::shared_ptr<MovieFileOutput>> outputs;
    {
        std::lock_guard lock(d->mutex);
        // Swapped out under the lock and detached outside it.
        outputs.swap(d->outputs);
    }
    for (const std::shared_ptr<MovieFileOutput> &output : std::as_const(outputs))
        output->detach();
}

SessionPreset CaptureSession::sessionPreset() const
{
    std::lock_guard lock(d->mutex);
    return d->preset;
}

void CaptureSession::setSessionPreset(SessionPreset preset)
{
    QList<std::shared_ptr<MovieFileOutput>> outputs;
    bool open = false;
    {
        std::lock_guard lock(d->mutex);
        d->preset = preset;
        outputs = d->outputs;
        open = d->openConfigurations > 0;
    }
    for (const std::shared_ptr<MovieFileOutput> &output : std::as_const(outputs))
        output->setCameraSize(presetSize(preset));
    if (!open)
        d->syncSourceOnGuiThread();
}

void CaptureSession::beginConfiguration()
{
    std::lock_guard lock(d->mutex);
    ++d->openConfigurations;
}

void CaptureSession::commitConfiguration()
{
    bool last = false;
    {
        std::lock_guard lock(d->mutex);
        // An unmatched commit leaves the depth at zero but still counts and syncs.
        if (d->openConfigurations > 0)
            --d->openConfigurations;
        ++d->configurations;
        last = d->openConfigurations == 0;
    }
    if (last)
        d->syncSourceOnGuiThread();
}

int CaptureSession::configurationCount() const
{
    std::lock_guard lock(d->mutex);
    return d->configurations;
}

bool CaptureSession::canAddInput(const std::shared_ptr<CaptureDeviceInput> &input) const
{
    std::lock_guard lock(d->mutex);
    // A session takes one input; canAddOutput likewise takes one output.
    return input && d->inputs.isEmpty();
}

void CaptureSession::addInput(const std::shared_ptr<CaptureDeviceInput> &input)
{
    if (!canAddInput(input))
        return;
    bool open = false;
    {
        std::lock_guard lock(d->mutex);
        d->inputs.append(input);
        open = d->openConfigurations > 0;
    }
    if (!open)
        d->syncSourceOnGuiThread();
}

void CaptureSession::removeInput(const std::shared_ptr<CaptureDeviceInput> &input)
{
    bool open = false;
    {
        std::lock_guard lock(d->mutex);
        d->inputs.removeAll(input);
        open = d->openConfigurations > 0;
    }
    if (!open)
        d->syncSourceOnGuiThread();
}

QList<std::shared_ptr<CaptureDeviceInput>> CaptureSession::inputs() const
{
    std::lock_guard lock(d->mutex);
    return d->inputs;
}

bool CaptureSession::canAddOutput(const std::shared_ptr<MovieFileOutput> &output) const
{
    std::lock_guard lock(d->mutex);
    return output && d->outputs.isEmpty();
}

void CaptureSession::addOutput(const std::shared_ptr<MovieFileOutput> &output)
{
    if (!canAddOutput(output))
        return;
    SessionPreset preset;
    {
        std::lock_guard lock(d->mutex);
        d->outputs.append(output);
        preset = d->preset;
    }
    // Attached first, then told the camera size of the current preset.
    output->attach(this);
    output->setCameraSize(presetSize(preset));
}

void CaptureSession::removeOutput(const std::shared_ptr<MovieFileOutput> &output)
{
    bool removed = false;
    {
        std::lock_guard lock(d->mutex);
        removed = d->outputs.removeAll(output) > 0;
    }
    // Only an output that was really in the list is detached.
    if (removed)
        output->detach();
}

QList<std::shared_ptr<MovieFileOutput>> CaptureSession::outputs() const
{
    std::lock_guard lock(d->mutex);
    return d->outputs;
}

void CaptureSession::addPreview(const std::shared_ptr<PreviewSink> &preview)
{
    std::lock_guard lock(d->mutex);
    d->previews.append(preview);
}

void CaptureSession::removePreview(const std::shared_ptr<PreviewSink> &preview)
{
    std::lock_guard lock(d->mutex);
    // Expired entries are dropped along with the given preview.
    d->previews.removeIf([&](const std::weak_ptr<PreviewSink> &item) {
        const std::shared_ptr<PreviewSink> sink = item.lock();
        return !sink || sink == preview;
    });
}

void CaptureSession::startRunning()
{
    {
        std::lock_guard lock(d->mutex);
        d->running = true;
        // A camera that went silent is opened anew on start, even when its device and size are
        // unchanged.
        d->reopen = d->reopen || d->silent;
    }
    d->syncSourceOnGuiThread();
}

void CaptureSession::stopRunning()
{
    {
        std::lock_guard lock(d->mutex);
        d->running = false;
    }
    d->syncSourceOnGuiThread();
}

bool CaptureSession::isRunning() const
{
    std::lock_guard lock(d->mutex);
    return d->running;
}

QString CaptureSession::lastError() const
{
    std::lock_guard lock(d->mutex);
    return d->lastError;
}

quint64 CaptureSession::deliveredFrames() const
{
    return d->delivered;
}

quint64 CaptureSession::droppedFrames() const
{
    return d->dropped;
}

std::chrono::milliseconds CaptureSession::frameTimeout() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::microseconds(d->frameTimeoutUs));
}

void CaptureSession::setFrameTimeout(std::chrono::milliseconds timeout)
{
    // Clamped to at least 1 ms, so a zero or negative time-out cannot mark every moment as silent.
    d->frameTimeoutUs = std::chrono::microseconds(std::max(timeout, std::chrono::milliseconds(1))).count();
}

bool CaptureSession::isCameraSilent() const
{
    return d->silent;
}

void CaptureSession::setSilenceHandler(SilenceHandler handler)
{
    std::lock_guard lock(d->mutex);
    d->silenceHandler = std::move(handler);
}

} // namespace kelvo
