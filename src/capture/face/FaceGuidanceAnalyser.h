// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "capture/camera/CaptureConnection.h"
#include "capture/face/FaceGuidance.h"

#include <QObject>
#include <QSize>

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace kelvo {

class CaptureSession;
class PreviewSink;

// Holds a hint back until it has lasted `holdMs` over at least `holdAnalyses` analyses in a row,
// so that the hint shown does not flicker between two; times are microseconds of the capture clock.
class HintSmoother {
public:
    explicit HintSmoother(int holdMs, int holdAnalyses = 3)
        : m_holdUs(qint64(holdMs) * 1000), m_holdAnalyses(std::max(1, holdAnalyses))
    {
    }
    // How many times the hold losing a far face ("move closer", then no face) takes.
    static constexpr int farLossFactor = 3;

    // Takes the newest analysis; true when the shown hint changed.
    bool add(FaceHint hint, qint64 timeUs);
    FaceHint shown() const { return m_shown; }
    bool hasShown() const { return m_hasShown; }

private:
    qint64 m_holdUs;
    int m_holdAnalyses;
    FaceHint m_shown = FaceHint::noFace;
    bool m_hasShown = false;
    FaceHint m_candidate = FaceHint::noFace;
    qint64 m_candidateSince = -1;
    int m_candidateCount = 0;
};

// Whether "ready" has held for `holdMs`: it counts when the analyses said "ready" through at least
// that long of the last `holdMs` × 1.25 (80 % of it), so that a moment's other hint in between
// does not start the wait again. Times are microseconds of the capture clock.
class ReadyWindow {
public:
    explicit ReadyWindow(int holdMs) : m_holdUs(qint64(holdMs) * 1000), m_windowUs(m_holdUs * 5 / 4) {}
    void add(bool ready, qint64 timeUs);
    // Whether "ready" has held long enough up to the newest analysis.
    bool held() const;
    void reset() { m_samples.clear(); }

private:
    struct Sample {
        qint64 timeUs;
        bool ready;
    };
    qint64 m_holdUs;
    qint64 m_windowUs;
    std::deque<Sample> m_samples;
};

// Watches a capture session's preview off the GUI thread and says what the person should do.
// It reads the session's newest frame (as the preview shows it, turned and mirrored alike),
// never a backlog: frames that arrive while it is busy are skipped. Each analysis reaches the
// GUI thread as `analysed` (the raw hint); a hint that has held for the hold time as `hintChanged`.
class FaceGuidanceAnalyser : public QObject {
    Q_OBJECT
public:
    explicit FaceGuidanceAnalyser(FaceGuidanceSettings settings, QObject *parent = nullptr);
    ~FaceGuidanceAnalyser() override;

    const FaceGuidanceSettings &settings() const { return m_guidance.settings(); }

    // The part of the frame the screen shows (normalised), where the oval is: from any thread,
    // taken up by the next analysis.
    void setVisibleArea(const QRectF &visible);
    QRectF visibleArea() const;

    // Starts watching `session`'s frames, turned and mirrored as given; stop() or destruction ends it.
    void start(const std::shared_ptr<CaptureSession> &session, VideoOrientation orientation, bool mirrored);
    void stop();
    bool isRunning() const { return m_running; }

    // The hint shown now (noFace before the first).
    FaceHint hint() const { return m_shownHint; }
    // Analyses made, and the time they took (microseconds), for the benchmark.
    quint64 analyses() const { return m_analyses; }

signals:
    void analysed(kelvo::FaceHint hint, qint64 timeUs);
    void hintChanged(kelvo::FaceHint hint);
    // The size of the frames judged (as the preview shows them), with each analysis.
    void frameSizeSeen(QSize size);
    // The face detector cannot run (its cascade is missing): no hint will come.
    void failed(const QString &reason);

private:
    void run();

    FaceGuidance m_guidance; // used by the analysing thread only
    mutable std::mutex m_visibleLock;
    QRectF m_visible = FaceGuidanceSettings::wholeFrame();
    std::shared_ptr<PreviewSink> m_sink;
    std::shared_ptr<CaptureSession> m_session;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<quint64> m_analyses{0};
    FaceHint m_shownHint = FaceHint::noFace;
};

} // namespace kelvo

Q_DECLARE_METATYPE(kelvo::FaceHint)
