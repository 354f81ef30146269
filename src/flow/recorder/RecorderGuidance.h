// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "capture/face/FaceGuidance.h"
#include "capture/face/FaceGuidanceAnalyser.h"
#include "flow/recorder/FaceGuideOverlay.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <array>

namespace kelvo {

class FaceGuidanceAnalyser;

class VideoRecorder;

// The recorder screen's capture guidance (setting "KelvoCaptureGuidance"): the oval and the live
// hint over the preview, the start held back until "ready" has lasted a moment ("on") but never
// longer than a few seconds after the screen appears or an attempt ends, and a recording that
// started with the face ready and then loses it called off. Not made at all when the setting is "off".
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
    // A recording runs or not: only while one runs, and only when it started with one face ready,
    // is the face watched.
    void setRecording(bool recording);
    bool isRecording() const { return m_recording; }
    // Whether the running recording stops when the face leaves.
    bool watchesFace() const { return m_watchFace; }
    // The attempt is over (the screen gives the start back): the start is enabled within the
    // unlock time again, whatever the hint.
    void attemptEnded();
    // Places the oval over the preview layer (`preview`, in the coordinates of the view that holds
    // the overlay) inside `shown`, the part of it visible on screen, and the hint off `keepClear`
    // (controls over the preview, in the same coordinates); call after each layout.
    void setGeometry(const QRect &preview, const QRect &shown, const QList<QRect> &keepClear = {});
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
    // Sets one of the reasons the start may be on, and says so when the answer changes.
    void setReason(bool &reason, bool value);
    void show(FaceHint hint);
    void updateVisibleArea();
    // A wait for the start begins (the camera starts, an attempt ends): its time and the time
    // each hint shows count from now.
    void beginWait();
    // The start may be pressed: the wait's length and its longest hint are recorded, once.
    void endWait();

    FaceGuidanceSettings m_settings;
    QPointer<FaceGuideOverlay> m_overlay;
    FaceGuidanceAnalyser *m_analyser;
    ReadyWindow m_readyWindow;
    QTimer m_unlock;
    QTimer m_noFrames;
    QTimer m_lostShown;
    bool m_readyAllowed = false; // "ready" has held
    bool m_unlocked = false;     // the unlock time has passed since the screen came or the last attempt
    bool m_watchFace = false;
    bool m_degraded = false; // no analysis can run: the start is never held back
    bool m_sawFrame = false;
    bool m_recording = false;
    bool m_shownOnce = false;
    qint64 m_lostSince = -1;
    FaceHint m_latest = FaceHint::noFace;
    // The wait for the start, while one runs: how long, and how long each hint showed in it.
    bool m_waiting = false;
    QElapsedTimer m_waitClock;
    QElapsedTimer m_hintClock;
    std::array<qint64, std::size_t(FaceHint::faceLost) + 1> m_hintMs{};
};

} // namespace kelvo
