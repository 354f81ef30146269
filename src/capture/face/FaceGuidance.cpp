// SPDX-License-Identifier: Apache-2.0
#include "capture/face/FaceGuidance.h"

#include "capture/face/FaceDetector.h"
#include "capture/face/search/FaceSearch.h"
#include "core/Settings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvo {

namespace {

// The short side of the image the guidance searches. A face worth a hint is large: the "far" scene's
// face (well below the size that asks to move closer) is some 48 pixels wide here. Smaller search
// images (240) lost that face to false hits of the cascade.
constexpr int searchShortSide = 300;

// The cheap search the guidance runs: coarser steps between face sizes than the detector's own
// (a face that fills the oval is found at any of them), fewer overlapping hits needed, since each
// face is seen at fewer sizes, and no face under 13 % of the short side (about half the width that
// asks to move closer), which spares the smallest and costliest sizes.
FaceDetector::Search guidanceSearch()
{
    FaceDetector::Search search;
    search.maxSide = std::numeric_limits<int>::max(); // searchImage already made it small
    search.scaleStep = 1.3;
    search.minNeighbours = 3;
    search.minFace = 0.13;
    return search;
}

double number(const char *key, double fallback)
{
    bool ok = false;
    const double value = Settings::value(QString::fromLatin1(key), fallback).toDouble(&ok);
    return ok && std::isfinite(value) ? value : fallback;
}

// The mean brightness of a grey image's pixels inside `inside` (and outside `outside`, when given).
double meanBrightness(const QImage &gray, QRect inside, QRect outside = {})
{
    inside &= gray.rect();
    quint64 sum = 0;
    quint64 count = 0;
    for (int y = inside.top(); y <= inside.bottom(); y += 2) {
        const uchar *line = gray.constScanLine(y);
        for (int x = inside.left(); x <= inside.right(); x += 2) {
            if (!outside.isNull() && outside.contains(x, y))
                continue;
            sum += line[x];
            ++count;
        }
    }
    return count ? double(sum) / double(count) : 0.0;
}

} // namespace

QString faceHintKey(FaceHint hint)
{
    switch (hint) {
    case FaceHint::noFace:
        return QStringLiteral("FACE_GUIDE_NO_FACE");
    case FaceHint::manyFaces:
        return QStringLiteral("FACE_GUIDE_MANY_FACES");
    case FaceHint::moreLight:
        return QStringLiteral("FACE_GUIDE_MORE_LIGHT");
    case FaceHint::moveCloser:
        return QStringLiteral("FACE_GUIDE_MOVE_CLOSER");
    case FaceHint::moveBack:
        return QStringLiteral("FACE_GUIDE_MOVE_BACK");
    case FaceHint::center:
        return QStringLiteral("FACE_GUIDE_CENTER");
    case FaceHint::holdStill:
        return QStringLiteral("FACE_GUIDE_HOLD_STILL");
    case FaceHint::ready:
        return QStringLiteral("FACE_GUIDE_READY");
    case FaceHint::faceLost:
        return QStringLiteral("FACE_GUIDE_FACE_LOST");
    }
    return {};
}

FaceGuidanceSettings FaceGuidanceSettings::fromSettings()
{
    FaceGuidanceSettings s;
    const QString mode = Settings::value(QString::fromLatin1(modeKey), QStringLiteral("on")).toString().trimmed();
    if (mode.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0)
        s.mode = CaptureGuidanceMode::off;
    else if (mode.compare(QLatin1String("hints"), Qt::CaseInsensitive) == 0)
        s.mode = CaptureGuidanceMode::hints;
    s.minFaceBrightness = number("KelvoGuidanceMinBrightness", s.minFaceBrightness);
    s.minBacklightRatio = number("KelvoGuidanceBacklightRatio", s.minBacklightRatio);
    s.minFaceFill = number("KelvoGuidanceMinFaceFill", s.minFaceFill);
    s.maxFaceFill = number("KelvoGuidanceMaxFaceFill", s.maxFaceFill);
    s.centerTolerance = number("KelvoGuidanceCenterTolerance", s.centerTolerance);
    s.maxMotion = number("KelvoGuidanceMaxMotion", s.maxMotion);
    s.fillDeadBand = std::clamp(number("KelvoGuidanceFillDeadBand", s.fillDeadBand), 0.0, 0.5);
    s.centerDeadBand = std::clamp(number("KelvoGuidanceCenterDeadBand", s.centerDeadBand), 0.0, 1.0);
    s.hintHoldMs = int(std::clamp(number("KelvoGuidanceHintHoldMs", s.hintHoldMs), 0.0, 5000.0));
    s.hintHoldAnalyses = int(std::clamp(number("KelvoGuidanceHintHoldAnalyses", s.hintHoldAnalyses), 1.0, 30.0));
    s.readyHoldMs = int(std::clamp(number("KelvoGuidanceReadyHoldMs", s.readyHoldMs), 0.0, 10000.0));
    s.faceLostMs = int(std::clamp(number("KelvoGuidanceFaceLostMs", s.faceLostMs), 100.0, 10000.0));
    s.maxAnalysesPerSecond = int(std::clamp(number("KelvoGuidanceMaxRate", s.maxAnalysesPerSecond), 1.0, 60.0));
    return s;
}

QRectF FaceGuidanceSettings::oval(QSizeF frameSize, const QRectF &visible) const
{
    const QRectF area(visible.x() * frameSize.width(), visible.y() * frameSize.height(),
                      visible.width() * frameSize.width(), visible.height() * frameSize.height());
    const double width = std::clamp(ovalWidth, 0.05, 1.0) * area.width();
    const double height = std::min(width * ovalAspect, area.height() * 0.9);
    // A centre too near an edge is moved in, so that the whole oval shows.
    const QPointF centre(std::clamp(area.left() + ovalCenterX * area.width(), area.left() + width / 2,
                                    area.right() - width / 2),
                         std::clamp(area.top() + ovalTop * area.width() + height / 2, area.top() + height / 2,
                                    area.bottom() - height / 2));
    return QRectF(centre - QPointF(width / 2, height / 2), QSizeF(width, height));
}

QRectF FaceGuidanceSettings::visibleArea(QSizeF frameSize, const QRectF &preview, const QRectF &shown)
{
    if (frameSize.isEmpty() || preview.isEmpty())
        return wholeFrame();
    const double scale = std::max(preview.width() / frameSize.width(), preview.height() / frameSize.height());
    const QRectF drawn(preview.center() - QPointF(frameSize.width() * scale / 2, frameSize.height() * scale / 2),
                       frameSize * scale);
    const QRectF seen = drawn & shown;
    if (seen.isEmpty())
        return wholeFrame();
    return QRectF((seen.x() - drawn.x()) / drawn.width(), (seen.y() - drawn.y()) / drawn.height(),
                  seen.width() / drawn.width(), seen.height() / drawn.height());
}

FaceGuidance::FaceGuidance(FaceGuidanceSettings settings) : m_settings(settings), m_tracker(guidanceSearch()) {}

void FaceGuidance::setVisibleArea(const QRectF &visible)
{
    const QRectF inside = visible & FaceGuidanceSettings::wholeFrame();
    m_visible = inside.isEmpty() ? FaceGuidanceSettings::wholeFrame() : inside;
}

FaceGuidance::Result FaceGuidance::assess(const QImage &frame, const QList<QRectF> &faces,
                                          std::optional<QPointF> previousCenter) const
{
    Result result;
    if (faces.isEmpty() || frame.isNull()) {
        result.hint = FaceHint::noFace;
        return result;
    }
    if (faces.size() > 1) {
        result.hint = FaceHint::manyFaces;
        return result;
    }
    const QImage gray = frame.convertToFormat(QImage::Format_Grayscale8);
    const QSizeF size = gray.size();
    const QRectF face(faces.first().x() * size.width(), faces.first().y() * size.height(),
                      faces.first().width() * size.width(), faces.first().height() * size.height());
    const QPointF centre = face.center();
    result.faceCenter = QPointF(centre.x() / size.width(), centre.y() / size.height());

    // The middle of the face (no hair, no background) against a ring around it of the face's size.
    const QRectF middle =
        face.adjusted(face.width() * 0.2, face.height() * 0.2, -face.width() * 0.2, -face.height() * 0.2);
    const QRectF ring =
        face.adjusted(-face.width() * 0.5, -face.height() * 0.5, face.width() * 0.5, face.height() * 0.5);
    result.faceBrightness = meanBrightness(gray, middle.toAlignedRect());
    result.surroundBrightness = meanBrightness(gray, ring.toAlignedRect(), face.toAlignedRect());
    const QRectF oval = m_settings.oval(size, m_visible);
    result.faceFill = face.width() / oval.width();

    const bool backlit = result.surroundBrightness > 0
                         && result.faceBrightness / result.surroundBrightness < m_settings.minBacklightRatio;
    // Harder to leave "ready" than to enter it: the limits of size and place widen while it holds.
    const double fillBand = m_holdingReady ? std::max(0.0, m_settings.fillDeadBand) : 0.0;
    const double centreBand = m_holdingReady ? std::max(0.0, m_settings.centerDeadBand) : 0.0;
    if (result.faceBrightness < m_settings.minFaceBrightness || backlit) {
        result.hint = FaceHint::moreLight;
    } else if (result.faceFill < m_settings.minFaceFill * (1 - fillBand)) {
        result.hint = FaceHint::moveCloser;
    } else if (result.faceFill > m_settings.maxFaceFill * (1 + fillBand)) {
        result.hint = FaceHint::moveBack;
    } else if (std::hypot((centre.x() - oval.center().x()) / (oval.width() / 2),
                          (centre.y() - oval.center().y()) / (oval.height() / 2))
               > m_settings.centerTolerance + centreBand) {
        result.hint = FaceHint::center;
    } else if (previousCenter
               && std::hypot(result.faceCenter->x() - previousCenter->x(),
                             (result.faceCenter->y() - previousCenter->y()) * size.height() / size.width())
                      > m_settings.maxMotion) {
        result.hint = FaceHint::holdStill;
    } else {
        result.hint = FaceHint::ready;
    }
    return result;
}

std::optional<FaceGuidance::Result> FaceGuidance::analyse(const QImage &frame, std::optional<QPointF> previousCenter,
                                                          QString *error)
{
    // A face that fits the oval is large: a small working copy finds it as surely, many times
    // faster, and the judgement is in fractions of the frame anyway.
    if (frame.isNull()) {
        if (error)
            *error = QStringLiteral("the frame is empty");
        return std::nullopt;
    }
    const QImage gray = FaceSearch::workingCopy(frame, searchShortSide);
    const std::optional<QList<QRectF>> faces = m_tracker.find(gray, error);
    if (!faces)
        return std::nullopt;
    return assess(gray, *faces, previousCenter);
}

} // namespace kelvo
