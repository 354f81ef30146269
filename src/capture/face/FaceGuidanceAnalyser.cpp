// SPDX-License-Identifier: Apache-2.0
#include "capture/face/FaceGuidanceAnalyser.h"

#include "capture/camera/CameraSource.h"
#include "capture/camera/CaptureSession.h"

#include <chrono>

namespace kelvo {

bool HintSmoother::add(FaceHint hint, qint64 timeUs)
{
    if (!m_hasShown) {
        // The first analysis is shown at once: there is nothing to flicker from.
        m_hasShown = true;
        m_shown = hint;
        m_candidateSince = -1;
        return true;
    }
    if (hint == m_shown) {
        m_candidateSince = -1;
        return false;
    }
    if (m_candidateSince < 0 || hint != m_candidate) {
        m_candidate = hint;
        m_candidateSince = timeUs;
        m_candidateCount = 0;
    }
    ++m_candidateCount;
    // A face far away is found in some frames only, and gaps of a few analyses are common: losing it
    // while "move closer" shows takes three times the hold. A person who walks off from close by
    // is still told at once.
    const int factor = m_shown == FaceHint::moveCloser && hint == FaceHint::noFace ? farLossFactor : 1;
    if (timeUs - m_candidateSince < m_holdUs * factor || m_candidateCount < m_holdAnalyses * factor)
        return false;
    m_shown = hint;
    m_candidateSince = -1;
    return true;
}

namespace {

// The longest time one analysis speaks for: past it (the analyses stalled) nothing is counted.
constexpr qint64 longestSampleUs = 300000;

} // namespace

void ReadyWindow::add(bool ready, qint64 timeUs)
{
    if (!m_samples.empty() && timeUs < m_samples.back().timeUs)
        m_samples.clear(); // another clock: start again
    m_samples.push_back({timeUs, ready});
    // Keep one sample from before the window: it speaks for the window's first moments.
    while (m_samples.size() > 1 && m_samples[1].timeUs <= timeUs - m_windowUs)
        m_samples.pop_front();
}

bool ReadyWindow::held() const
{
    if (m_samples.empty())
        return false;
    const qint64 now = m_samples.back().timeUs;
    const qint64 from = now - m_windowUs;
    qint64 ready = 0;
    // Each analysis speaks for the time up to the next one.
    for (size_t i = 0; i + 1 < m_samples.size(); ++i) {
        if (!m_samples[i].ready)
            continue;
        const qint64 begin = std::max(from, m_samples[i].timeUs);
        const qint64 end = std::min(m_samples[i + 1].timeUs, m_samples[i].timeUs + longestSampleUs);
        ready += std::max<qint64>(0, end - begin);
    }
    return m_samples.back().ready && ready >= m_holdUs;
}

FaceGuidanceAnalyser::FaceGuidanceAnalyser(FaceGuidanceSettings settings, QObject *parent)
    : QObject(parent), m_guidance(settings)
{
    qRegisterMetaType<kelvo::FaceHint>();
}

FaceGuidanceAnalyser::~FaceGuidanceAnalyser()
{
    stop();
}

void FaceGuidanceAnalyser::setVisibleArea(const QRectF &visible)
{
    const std::lock_guard lock(m_visibleLock);
    m_visible = visible;
}

QRectF FaceGuidanceAnalyser::visibleArea() const
{
    const std::lock_guard lock(m_visibleLock);
    return m_visible;
}

void FaceGuidanceAnalyser::start(const std::shared_ptr<CaptureSession> &session, VideoOrientation orientation,
                                 bool mirrored)
{
    stop();
    if (!session)
        return;
    m_session = session;
    m_sink = std::make_shared<PreviewSink>();
    m_sink->connection.setVideoOrientation(orientation);
    m_sink->connection.setVideoMirrored(mirrored);
    m_session->addPreview(m_sink);
    m_guidance.restart();
    m_running = true;
    m_thread = std::thread([this] { run(); });
}

void FaceGuidanceAnalyser::stop()
{
    m_running = false;
    if (m_thread.joinable())
        m_thread.join();
    if (m_session && m_sink)
        m_session->removePreview(m_sink);
    m_session.reset();
    m_sink.reset();
}

void FaceGuidanceAnalyser::run()
{
    using namespace std::chrono;
    const auto period = microseconds(1000000 / std::max(1, settings().maxAnalysesPerSecond));
    HintSmoother smoother(settings().hintHoldMs, settings().hintHoldAnalyses);
    std::optional<QPointF> previousCentre;
    quint64 lastFrame = 0;
    auto due = steady_clock::now();
    while (m_running) {
        quint64 number = 0;
        const QImage frame = m_sink->frame(&number);
        if (number == lastFrame || frame.isNull()) {
            // Nothing new yet: look again soon.
            std::this_thread::sleep_for(milliseconds(5));
            continue;
        }
        lastFrame = number;
        m_guidance.setVisibleArea(visibleArea());
        m_guidance.setHoldingReady(smoother.hasShown() && smoother.shown() == FaceHint::ready);
        QString error;
        const std::optional<FaceGuidance::Result> result = m_guidance.analyse(frame, previousCentre, &error);
        if (!result) {
            QMetaObject::invokeMethod(
                this, [this, error] { emit failed(error); }, Qt::QueuedConnection);
            return;
        }
        ++m_analyses;
        previousCentre = result->faceCenter;
        const qint64 now = captureClock();
        const bool changed = smoother.add(result->hint, now);
        const FaceHint hint = result->hint;
        const FaceHint shown = smoother.shown();
        const QSize size = frame.size();
        QMetaObject::invokeMethod(
            this,
            [this, hint, now, changed, shown, size] {
                emit frameSizeSeen(size);
                emit analysed(hint, now);
                if (changed && m_running) {
                    m_shownHint = shown;
                    emit hintChanged(shown);
                }
            },
            Qt::QueuedConnection);
        // At most the configured rate: the rest of the core belongs to the camera and the encoder.
        due += period;
        const auto later = steady_clock::now();
        if (due < later)
            due = later;
        while (m_running && steady_clock::now() < due)
            std::this_thread::sleep_for(std::min<steady_clock::duration>(due - steady_clock::now(), milliseconds(20)));
    }
}

} // namespace kelvo
