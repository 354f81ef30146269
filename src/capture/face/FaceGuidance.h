// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "capture/face/FaceTracker.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

namespace kelvo {

// What the person in front of the camera should do before (and while) a clip is recorded, one
// hint at a time, most important first.
enum class FaceHint { noFace, manyFaces, moreLight, moveCloser, moveBack, center, holdStill, ready, faceLost };

// The string table's key of a hint ("FACE_GUIDE_READY", ...).
QString faceHintKey(FaceHint hint);

// How strongly the recorder guides: "on" (the default: hints, and the start waits for a
// well-placed face), "hints" (hints only, the start is never held back) or "off" (no guidance).
enum class CaptureGuidanceMode { on, hints, off };

// The thresholds of the guidance, read from the settings (each key below, falling back to the
// default measured on the virtual camera's scenes).
struct FaceGuidanceSettings {
    static constexpr const char *modeKey = "KelvoCaptureGuidance";

    CaptureGuidanceMode mode = CaptureGuidanceMode::on;
    // The oval, in fractions of the part of the preview frame the screen shows: the horizontal
    // place of its centre and its width, and how far its top lies below that part's top (in
    // fractions of that part's width, so that it keeps its place on screen whether the preview
    // shows the whole height or only the top); its height is `ovalAspect` times its width in
    // pixels (at most 0.9 of that part's height).
    double ovalCenterX = 0.5;
    double ovalWidth = 0.68;
    double ovalTop = 0.2;
    double ovalAspect = 1.3;
    // Mean brightness (0..255) of the face below which there is too little light.
    double minFaceBrightness = 70;
    // Face brightness over that of its surroundings below which the face is backlit.
    double minBacklightRatio = 0.55;
    // The face's width over the oval's: below the first, closer; above the second, back.
    double minFaceFill = 0.45;
    double maxFaceFill = 0.95;
    // How far the face's centre may lie from the oval's, as a fraction of the oval's half axes.
    double centerTolerance = 0.35;
    // How far the face's centre may move between two analyses, as a fraction of the frame width.
    double maxMotion = 0.04;
    // A face that is "ready" keeps it until it is clearly out: the face fill's limits widen by
    // this fraction of themselves, and the centring tolerance by this many half axes. A face at the
    // edge of a limit, moved by a hand that holds the camera, does not flip between two hints.
    double fillDeadBand = 0.12;
    double centerDeadBand = 0.2;
    // How long a new hint must hold, over at least `hintHoldAnalyses` analyses in a row, before it
    // is shown; how long "ready" must have held (within a window a quarter longer) before the
    // start is enabled; and how long the face must be missing before a recording stops
    // (milliseconds).
    int hintHoldMs = 150;
    int hintHoldAnalyses = 3;
    int readyHoldMs = 1000;
    int faceLostMs = 1000;
    // Whatever the hint, the start is enabled this long after the recorder appears or after an
    // attempt ends (milliseconds): the guidance helps, the server judges, and nobody is locked out.
    int unlockMs = 6000;
    // Analyses a second at most.
    int maxAnalysesPerSecond = 15;

    static FaceGuidanceSettings fromSettings();
    // The oval in pixels of a frame of `frameSize` of which the screen shows `visible` (normalised
    // to the frame, as visibleArea gives it); always inside `visible`.
    QRectF oval(QSizeF frameSize, const QRectF &visible = wholeFrame()) const;

    static constexpr QRectF wholeFrame() { return QRectF(0, 0, 1, 1); }
    // The part of a frame of `frameSize` that the screen shows when the frame fills `preview`
    // (scaled to cover it, centred, as the preview layer draws it) and only `shown` of `preview` is
    // visible (a smaller view clips it): normalised to the frame; the whole frame when nothing fits.
    static QRectF visibleArea(QSizeF frameSize, const QRectF &preview, const QRectF &shown);
};

// One look at a preview frame: the faces the detector found (normalised rectangles) judged
// against the oval, the light and the face's previous place. analyse() follows the face from one
// frame of a camera to the next (see FaceTracker): one FaceGuidance per camera and thread.
class FaceGuidance {
public:
    struct Result {
        FaceHint hint = FaceHint::noFace;
        // The only face's centre, normalised; none unless exactly one face was found.
        std::optional<QPointF> faceCenter;
        double faceBrightness = 0;
        double surroundBrightness = 0;
        double faceFill = 0;
    };

    explicit FaceGuidance(FaceGuidanceSettings settings = FaceGuidanceSettings::fromSettings());
    const FaceGuidanceSettings &settings() const { return m_settings; }

    // The part of the frame the person sees (normalised): the oval is placed inside it.
    void setVisibleArea(const QRectF &visible);
    QRectF visibleArea() const { return m_visible; }
    // Whether "ready" is the hint shown now: the face must then be clearly out of place (past
    // the dead band) before it is judged otherwise.
    void setHoldingReady(bool holding) { m_holdingReady = holding; }
    bool holdingReady() const { return m_holdingReady; }

    // Judges `frame` with the faces found in it; `previousCenter` is the face's centre at the last
    // analysis (none: no motion is judged).
    Result assess(const QImage &frame, const QList<QRectF> &faces,
                  std::optional<QPointF> previousCenter = std::nullopt) const;
    // Runs the face detector on `frame` first; nothing when the detector cannot run.
    std::optional<Result> analyse(const QImage &frame, std::optional<QPointF> previousCenter = std::nullopt,
                                  QString *error = nullptr);
    // The next frame comes from another camera, or after a pause: the face is looked for anew.
    void restart() { m_tracker.reset(); }
    // Whether the last analysis searched the whole frame (and not only around the face).
    bool searchedWholeFrame() const { return m_tracker.lastSearchWasWhole(); }

private:
    FaceGuidanceSettings m_settings;
    FaceTracker m_tracker;
    QRectF m_visible = FaceGuidanceSettings::wholeFrame();
    bool m_holdingReady = false;
};

} // namespace kelvo
