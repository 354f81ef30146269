// SPDX-License-Identifier: Apache-2.0
#include "capture/FaceGuidance.h"

#include "capture/FaceDetector.h"
#include "core/Settings.h"

#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {

// The longer side of analyse()'s working copy. A larger frame is scaled down to it keeping its
// proportions, e.g. 1280×720 becomes 480×270.
constexpr int analysisSide = 480;

double number(const char *key, double fallback)
{
    bool ok = false;
    const double value = Settings::value(QString::fromLatin1(key), fallback).toDouble(&ok);
    // A setting that does not convert to a number, or is NaN or infinite, falls back to the
    // default.
    return ok && std::isfinite(value) ? value : fallback;
}

// The mean brightness of a grey image's pixels inside `inside` (and outside `outside`, when given).
double meanBrightness(const QImage &gray, QRect inside, QRect outside = {})
{
    // Clipped to the image so that every scan line and column read below lies inside it.
    inside &= gray.rect();
    quint64 sum = 0;
    quint64 count = 0;
    for (int y = inside.top(); y <= inside.bottom(); y += 2) {
        // One byte per pixel is assumed, so the image must be Grayscale8.
        const uchar *line = gray.constScanLine(y);
        // Only every second row and column is sampled, about a quarter of the pixels.
        for (int x = inside.left(); x <= inside.right(); x += 2) {
            if (!outside.isNull() && outside.contains(x, y))
                continue;
            sum += line[x];
            ++count;
        }
    }
    // 0 when no pixel was sampled, e.g. a rectangle wholly outside the image.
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
    // Reached only for a value outside the enumeration.
    return {};
}

FaceGuidanceSettings FaceGuidanceSettings::fromSettings()
{
    FaceGuidanceSettings s;
    // "off" and "hints" are matched trimmed and case-insensitively; any other value leaves the
    // mode as it was.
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
    // The timings are clamped (hint hold 0–5000 ms, ready hold 0–10000 ms, face lost 100–10000 ms,
    // 1–60 analyses a second); the thresholds above are not clamped.
    s.hintHoldMs = int(std::clamp(number("KelvoGuidanceHintHoldMs", s.hintHoldMs), 0.0, 5000.0));
    s.readyHoldMs = int(std::clamp(number("KelvoGuidanceReadyHoldMs", s.readyHoldMs), 0.0, 10000.0));
    s.faceLostMs = int(std::clamp(number("KelvoGuidanceFaceLostMs", s.faceLostMs), 100.0, 10000.0));
    s.maxAnalysesPerSecond = int(std::clamp(number("KelvoGuidanceMaxRate", s.maxAnalysesPerSecond), 1.0, 60.0));
    return s;
}

QRectF FaceGuidanceSettings::oval(QSizeF frameSize) const
{
    const double width = ovalWidth * frameSize.width();
    // The height is capped at 90% of the frame height. With ovalWidth 0.5 and ovalAspect 1.3 on a
    // 480×270 frame, the width is 240 and the height is min(312, 243) = 243.
    const double height = std::min(width * ovalAspect, frameSize.height() * 0.9);
    const QPointF centre(ovalCenter.x() * frameSize.width(), ovalCenter.y() * frameSize.height());
    return QRectF(centre - QPointF(width / 2, height / 2), QSizeF(width, height));
}

FaceGuidance::FaceGuidance(FaceGuidanceSettings settings) : m_settings(settings) {}

FaceGuidance::Result FaceGuidance::assess(const QImage &frame, const QList<QRectF> &faces,
                                          std::optional<QPointF> previousCenter) const
{
    Result result;
    // No face or a null frame gives noFace, and several faces give manyFaces, without measuring
    // anything.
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
    // Detector boxes are fractions of the image; converting them to pixels lets them be compared
    // with the oval.
    const QRectF face(faces.first().x() * size.width(), faces.first().y() * size.height(),
                      faces.first().width() * size.width(), faces.first().height() * size.height());
    const QPointF centre = face.center();
    // Kept as a fraction so that the next call's previousCenter compares across frame sizes.
    result.faceCenter = QPointF(centre.x() / size.width(), centre.y() / size.height());

    // The middle of the face (no hair, no background) against a ring around it of the face's size.
    const QRectF middle = face.adjusted(face.width() * 0.2, face.height() * 0.2, -face.width() * 0.2,
                                        -face.height() * 0.2);
    // The face grown by half its size on each side. The face box is excluded when measuring, so
    // only its surroundings count.
    const QRectF ring = face.adjusted(-face.width() * 0.5, -face.height() * 0.5, face.width() * 0.5,
                                      face.height() * 0.5);
    result.faceBrightness = meanBrightness(gray, middle.toAlignedRect());
    result.surroundBrightness = meanBrightness(gray, ring.toAlignedRect(), face.toAlignedRect());
    const QRectF oval = m_settings.oval(size);
    // 1.0 means the face is exactly as wide as the oval.
    result.faceFill = face.width() / oval.width();

    // Tested only when the surround is brighter than 0, which avoids dividing by zero. A face at
    // 60 against a surround of 200 has a ratio of 0.3.
    const bool backlit = result.surroundBrightness > 0
                         && result.faceBrightness / result.surroundBrightness < m_settings.minBacklightRatio;
    // The checks run in order and the first failing one wins: light, distance, centring,
    // stillness, and otherwise ready.
    if (result.faceBrightness < m_settings.minFaceBrightness || backlit) {
        result.hint = FaceHint::moreLight;
    } else if (result.faceFill < m_settings.minFaceFill) {
        result.hint = FaceHint::moveCloser;
    } else if (result.faceFill > m_settings.maxFaceFill) {
        result.hint = FaceHint::moveBack;
    } else if (std::hypot((centre.x() - oval.center().x()) / (oval.width() / 2),
                          (centre.y() - oval.center().y()) / (oval.height() / 2))
               > m_settings.centerTolerance) {
        // The offset is measured in oval half-axes, so 1 places the centre on the oval's edge.
        result.hint = FaceHint::center;
    } else if (previousCenter
               && std::hypot(result.faceCenter->x() - previousCenter->x(),
                             (result.faceCenter->y() - previousCenter->y()) * size.height() / size.width())
                      > m_settings.maxMotion) {
        // The vertical difference is scaled by height/width, so both axes count in fractions of
        // the frame width. Stillness is judged only when a previous centre was given.
        result.hint = FaceHint::holdStill;
    } else {
        result.hint = FaceHint::ready;
    }
    return result;
}

std::optional<FaceGuidance::Result> FaceGuidance::analyse(const QImage &frame, std::optional<QPointF> previousCenter,
                                                          QString *error) const
{
    // A face that fits the oval is large: a small working copy finds it as surely, many times
    // faster, and the judgement is in fractions of the frame anyway.
    QImage gray = frame.convertToFormat(QImage::Format_Grayscale8);
    if (std::max(gray.width(), gray.height()) > analysisSide)
        gray = gray.scaled(analysisSide, analysisSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Without a working detector, nothing is returned and the detector's error is passed on.
    const std::optional<QList<QRectF>> faces = FaceDetector::detectFaces(gray, error);
    if (!faces)
        return std::nullopt;
    // assess() gets the small copy; its results are fractions, so they do not depend on the
    // scaling.
    return assess(gray, *faces, previousCenter);
}

} // namespace kelvo
