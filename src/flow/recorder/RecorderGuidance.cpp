// SPDX-License-Identifier: Apache-2.0
#include "flow/recorder/RecorderGuidance.h"

#include "capture/FaceGuidanceAnalyser.h"
#include "capture/VideoRecorder.h"
#include "core/Log.h"
#include "flow/recorder/FaceGuideOverlay.h"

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
      m_analyser(new FaceGuidanceAnalyser(settings, this))
{
    m_readyHeld.setSingleShot(true);
    m_readyHeld.setInterval(m_settings.readyHoldMs);
    connect(&m_readyHeld, &QTimer::timeout, this, [this] { setAllowed(true); });
    m_noFrames.setSingleShot(true);
    m_noFrames.setInterval(noFramesMs);
    connect(&m_noFrames, &QTimer::timeout, this, [this] {
        if (!m_sawFrame)
            setAllowed(true);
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
        m_degraded = true;
        if (m_overlay)
            m_overlay->hide();
        setAllowed(true);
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
}

bool RecorderGuidance::startAllowed() const
{
    return m_degraded || m_settings.mode != CaptureGuidanceMode::on || m_allowed;
}

void RecorderGuidance::setRecording(bool recording)
{
    m_recording = recording;
    m_lostSince = -1;
}

void RecorderGuidance::setGeometry(const QRect &preview, const QRect &shown)
{
    if (!m_overlay)
        return;
    // The overlay covers only what shows, so that the oval and the hint beneath it are never cut off.
    const QRect visible = shown & preview;
    m_overlay->setGeometry(visible.isEmpty() ? preview : visible);
    m_overlay->setPreviewRect(QRectF(preview.translated(-m_overlay->pos())));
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

void RecorderGuidance::setAllowed(bool allowed)
{
    const bool before = startAllowed();
    m_allowed = allowed;
    if (startAllowed() != before)
        emit startAllowedChanged(startAllowed());
}

void RecorderGuidance::show(FaceHint hint)
{
    if (!m_overlay || (m_shownOnce && m_overlay->hint() == hint))
        return;
    m_shownOnce = true;
    m_overlay->setHint(hint);
    emit hintShown(hint);
}

void RecorderGuidance::onHint(FaceHint hint)
{
    if (!m_lostShown.isActive())
        show(hint);
    if (hint == FaceHint::ready) {
        if (!m_allowed && !m_readyHeld.isActive())
            m_readyHeld.start();
    } else {
        m_readyHeld.stop();
        setAllowed(false);
    }
}

void RecorderGuidance::onAnalysed(FaceHint hint, qint64 timeUs)
{
    m_sawFrame = true;
    m_latest = hint;
    if (!m_recording || m_settings.mode != CaptureGuidanceMode::on)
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
    m_lostSince = -1;
    m_readyHeld.stop();
    setAllowed(false);
    show(FaceHint::faceLost);
    m_lostShown.start();
    emit faceLost();
}

} // namespace kelvo
