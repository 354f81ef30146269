// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "capture/FaceGuidance.h"
#include "flow/recorder/FaceGuideOverlay.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

namespace kelvo {

class FaceGuidanceAnalyser;

class VideoRecorder;

// The recorder screen's capture guidance (setting "KelvoCaptureGuidance"): the oval and the live
// hint over the preview, the start held back until "ready" has lasted a moment ("on"), and a
// recording that loses the face called off. Not made at all when the setting is "off".
class RecorderGuidance : public QObject {
    Q_OBJECT
public:
    // Nothing when the guidance is off.
    static RecorderGuidance *create(QWidget *previewView, QObject *parent);

    CaptureGuidanceMode mode() const { return m_settings.mode; }
    FaceGuideOverlay *overlay() const { return m_overlay; }
    FaceHint hint() const;

    // Starts judging the recorder's preview frames.
    void start(VideoRecorder *recorder);
    // Whether the start button may be on as far as the guidance is concerned.
    bool startAllowed() const;
    // A recording runs (the face is watched) or not.
    void setRecording(bool recording);
    // Places the oval over the preview layer (`preview`, in the coordinates of the view that holds
    // the overlay) inside `shown`, the part of it visible on screen; call after each layout.
    void setGeometry(const QRect &preview, const QRect &shown);
    // The part of the frame visible on screen (normalised), where the oval is and the face is judged.
    QRectF visibleArea() const;

signals:
    void startAllowedChanged(bool allowed);
    // During a recording the face has been missing (or joined by another) for too long.
    void faceLost();
    // The hint on screen changed.
    void hintShown(kelvo::FaceHint hint);

private:
    RecorderGuidance(FaceGuidanceSettings settings, QWidget *previewView, QObject *parent);
    void onHint(FaceHint hint);
    void onAnalysed(FaceHint hint, qint64 timeUs);
    void setAllowed(bool allowed);
    void show(FaceHint hint);
    void updateVisibleArea();

    FaceGuidanceSettings m_settings;
    QPointer<FaceGuideOverlay> m_overlay;
    FaceGuidanceAnalyser *m_analyser;
    QTimer m_readyHeld;
    QTimer m_noFrames;
    QTimer m_lostShown;
    bool m_allowed = false;
    bool m_degraded = false; // no analysis can run: the start is never held back
    bool m_sawFrame = false;
    bool m_recording = false;
    bool m_shownOnce = false;
    qint64 m_lostSince = -1;
    FaceHint m_latest = FaceHint::noFace;
};

} // namespace kelvo
