// SPDX-License-Identifier: Apache-2.0
#include "flow/recorder/RecorderGuidance.h"

#include "api/RunEvents.h"
#include "capture/face/FaceGuidanceAnalyser.h"
#include "capture/encode/VideoRecorder.h"
#include "core/Log.h"
#include "flow/recorder/FaceGuideOverlay.h"

#include <algorithm>

namespace kelvo {

namespace {

// A camera that shows nothing at all for this long is not the guidance's business: the start
// is given back, so that pressing it reports the camera's own error.
constexpr int noFramesMs = 2500;
// How long "your face left the frame" stays before the live hints take over again.
constexpr int lostShownMs = 2500;

} // namespace

RecorderGuidance *RecorderGuidance::create(QWidget *previewView, QObject *parent)
{
    const FaceGuidanceSettings settings = FaceGuidanceSettings::fromSettings();
    if (settings.mode == CaptureGuidanceMode::off)
        return nullptr;
    return new RecorderGuidance(settings, previewView, parent);
}

RecorderGuidance::RecorderGuidance(FaceGuidanceSettings settings, QWidget *previewView, QObject *parent)
    : QObject(parent), m_settings(settings), m_overlay(new FaceGuideOverlay(settings, previewView)),
      m_analyser(new FaceGuidanceAnalyser(settings, this)), m_readyWindow(settings.readyHoldMs)
{
    // Nobody is locked out by the guidance: a face it cannot rate "ready" (poor light, glasses, a
    // tilted head) still records, and the server judges the clip.
    m_unlock.setSingleShot(true);
    m_unlock.setInterval(std::max(0, m_settings.unlockMs));
    connect(&m_unlock, &QTimer::timeout, this, [this] { setReason(m_unlocked, true); });
    m_noFrames.setSingleShot(true);
    m_noFrames.setInterval(noFramesMs);
    connect(&m_noFrames, &QTimer::timeout, this, [this] {
        if (!m_sawFrame)
            setReason(m_unlocked, true);
    });
    m_lostShown.setSingleShot(true);
    m_lostShown.setInterval(lostShownMs);
    connect(&m_lostShown, &QTimer::timeout, this, [this] { show(m_analyser->hint()); });
    connect(m_analyser, &FaceGuidanceAnalyser::hintChanged, this, &RecorderGuidance::onHint);
    connect(m_analyser, &FaceGuidanceAnalyser::analysed, this, &RecorderGuidance::onAnalysed);
    connect(m_analyser, &FaceGuidanceAnalyser::frameSizeSeen, this, [this](QSize size) {
        if (m_overlay && size != m_overlay->frameSize()) {
            m_overlay->setFrameSize(size);
            updateVisibleArea();
        }
    });
    connect(m_analyser, &FaceGuidanceAnalyser::failed, this, [this](const QString &reason) {
        qCWarning(kelvoLog).noquote() << "Capture guidance is off:" << reason;
        const bool before = startAllowed();
        m_degraded = true;
        m_watchFace = false;
        if (m_overlay)
            m_overlay->hide();
        if (startAllowed() != before)
            emit startAllowedChanged(startAllowed());
    });
    m_overlay->show();
    show(FaceHint::noFace);
}

FaceHint RecorderGuidance::hint() const
{
    return m_overlay ? m_overlay->hint() : FaceHint::noFace;
}

void RecorderGuidance::start(VideoRecorder *recorder)
{
    if (!recorder || m_analyser->isRunning())
        return;
    const CaptureConnection *preview = recorder->previewLayer() ? recorder->previewLayer()->connection() : nullptr;
    m_analyser->start(recorder->sharedCaptureSession(),
                      preview ? preview->videoOrientation() : VideoOrientation::portrait,
                      preview && preview->isVideoMirrored());
    m_noFrames.start();
    m_unlock.start();
    beginWait();
}

bool RecorderGuidance::startAllowed() const
{
    return m_degraded || m_settings.mode != CaptureGuidanceMode::on || m_readyAllowed || m_unlocked;
}

void RecorderGuidance::setRecording(bool recording)
{
    m_recording = recording;
    m_lostSince = -1;
    // Only a recording that started with one face, rated "ready", is stopped when that face goes:
    // one started by the unlock time may show a face the guidance cannot rate at all.
    m_watchFace = recording && m_readyAllowed && m_latest != FaceHint::noFace && m_latest != FaceHint::manyFaces;
    if (recording) {
        // The next unlock counts from the attempt's end.
        m_unlock.stop();
        setReason(m_unlocked, false);
    }
}

void RecorderGuidance::attemptEnded()
{
    if (!m_unlocked && !m_recording)
        m_unlock.start();
    if (!m_recording)
        beginWait();
}

void RecorderGuidance::setGeometry(const QRect &preview, const QRect &shown, const QList<QRect> &keepClear)
{
    if (!m_overlay)
        return;
    // The overlay covers only what shows, so that the oval and the hint beside it are never cut off.
    const QRect visible = shown & preview;
    m_overlay->setGeometry(visible.isEmpty() ? preview : visible);
    m_overlay->setPreviewRect(QRectF(preview.translated(-m_overlay->pos())));
    QList<QRect> clear;
    for (const QRect &area : keepClear)
        clear << area.translated(-m_overlay->pos());
    m_overlay->setKeepClear(clear);
    m_overlay->raise();
    updateVisibleArea();
}

QRectF RecorderGuidance::visibleArea() const
{
    return m_analyser->visibleArea();
}

void RecorderGuidance::updateVisibleArea()
{
    // The analyser judges the face against the oval the person sees.
    if (m_overlay)
        m_analyser->setVisibleArea(m_overlay->visibleArea());
}

void RecorderGuidance::setReason(bool &reason, bool value)
{
    const bool before = startAllowed();
    reason = value;
    if (startAllowed() == before)
        return;
    if (startAllowed())
        endWait();
    emit startAllowedChanged(startAllowed());
}

void RecorderGuidance::beginWait()
{
    // Only a start the guidance holds back is waited for.
    m_waiting = m_settings.mode == CaptureGuidanceMode::on && !m_degraded;
    m_waitClock.start();
    m_hintClock.start();
    m_hintMs.fill(0);
    if (startAllowed())
        endWait();
}

void RecorderGuidance::endWait()
{
    if (!m_waiting)
        return;
    m_waiting = false;
    const FaceHint shown = hint();
    m_hintMs[std::size_t(shown)] += m_hintClock.restart();
    const auto longest = std::max_element(m_hintMs.begin(), m_hintMs.end());
    EventFields ready;
    ready.kind = Event::Kind::ReadyToRecord;
    ready.secondsToReady = m_waitClock.elapsed() / 1000.0;
    ready.hintKey = faceHintKey(FaceHint(longest - m_hintMs.begin()));
    RunEvents::record(ready);
}

void RecorderGuidance::show(FaceHint hint)
{
    if (!m_overlay || (m_shownOnce && m_overlay->hint() == hint))
        return;
    m_shownOnce = true;
    if (m_waiting)
        m_hintMs[std::size_t(m_overlay->hint())] += m_hintClock.restart();
    m_overlay->setHint(hint);
    emit hintShown(hint);
}

void RecorderGuidance::onHint(FaceHint hint)
{
    // The hint keeps speaking whatever the start does.
    if (!m_lostShown.isActive())
        show(hint);
    // "Ready" shown no more: the start waits for it again (or for the unlock time).
    if (hint != FaceHint::ready)
        setReason(m_readyAllowed, false);
}

void RecorderGuidance::onAnalysed(FaceHint hint, qint64 timeUs)
{
    m_sawFrame = true;
    m_latest = hint;
    m_readyWindow.add(hint == FaceHint::ready, timeUs);
    if (m_readyWindow.held() && m_analyser->hint() == FaceHint::ready && !m_lostShown.isActive())
        setReason(m_readyAllowed, true);
    if (!m_recording || !m_watchFace || m_settings.mode != CaptureGuidanceMode::on)
        return;
    if (hint != FaceHint::noFace && hint != FaceHint::manyFaces) {
        m_lostSince = -1;
        return;
    }
    if (m_lostSince < 0)
        m_lostSince = timeUs;
    if (timeUs - m_lostSince <= qint64(m_settings.faceLostMs) * 1000)
        return;
    m_recording = false;
    m_watchFace = false;
    m_lostSince = -1;
    m_readyWindow.reset();
    setReason(m_readyAllowed, false);
    show(FaceHint::faceLost);
    m_lostShown.start();
    emit faceLost();
}

} // namespace kelvo
