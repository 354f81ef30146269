// SPDX-License-Identifier: Apache-2.0
#pragma once

// A face at the very edge of the place the guidance calls "ready": the centred scene's face moved
// sideways just so far that, with the virtual camera's own sway and noise, the judgement of a
// single analysis flips between "ready" and "centre your face". The hint shown must hold still
// on such a scene. (For the capture and flow tests; needs the virtual camera.)

#include "capture/camera/CaptureConnection.h"
#include "capture/face/FaceGuidance.h"
#include "capture/camera/VirtualCamera.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cmath>

namespace kelvo::test {

// The part of the upright frame the recorder shows with the development server's configuration on
// a 390×844 screen: the preview layer covers the screen, and its 480 pixels high view shows the top.
inline QRectF recorderFrameArea()
{
    return FaceGuidanceSettings::visibleArea(QSizeF(480, 640), QRectF(0, 0, 390, 844), QRectF(0, 0, 390, 480));
}

// The centred scene's first camera frame with everything moved sideways by `shift` of its width,
// the strip left free filled with the wall's edge.
inline QImage shiftedFace(double shift)
{
    VirtualCamera camera(QStringLiteral("scene:centred"));
    const QImage frame = camera.frame(QSize(640, 480), 0);
    const int dx = int(std::lround(shift * frame.width()));
    QImage picture(frame.size(), QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.drawImage(QRect(0, 0, std::max(1, dx), frame.height()), frame.copy(0, 0, 1, frame.height()));
    painter.drawImage(dx, 0, frame);
    return picture;
}

// The share of analyses that say "ready" over ten seconds of the virtual camera filming
// `picturePath`, judged as the recorder judges a face that is not yet ready.
inline double readyShare(const QString &picturePath)
{
    VirtualCamera camera(picturePath);
    FaceGuidance guidance{FaceGuidanceSettings{}};
    guidance.setVisibleArea(recorderFrameArea());
    int ready = 0;
    int analyses = 0;
    // Two analyses a second, over the camera's sways of 3.7 to 5.3 seconds.
    for (qint64 index = 0; index < 300; index += 15) {
        const QImage frame =
            CaptureConnection::apply(camera.frame(QSize(640, 480), index), VideoOrientation::portrait, true);
        const auto result = guidance.analyse(frame);
        if (!result)
            return -1;
        ready += result->hint == FaceHint::ready ? 1 : 0;
        ++analyses;
    }
    return double(ready) / analyses;
}

// Writes the picture of a face at the edge of "ready" into `folder`: the shift at which about half
// the analyses say "ready" (found by halving; the share falls as the face moves out). Empty when no
// such shift exists (the guidance or the camera changed): the caller fails with that.
inline QString edgeOfReadyPicture(const QDir &folder, double *shareFound = nullptr)
{
    const QString path = folder.filePath(QStringLiteral("edge-of-ready.png"));
    double inside = 0.0;
    double outside = 0.2;
    double share = -1;
    for (int step = 0; step < 6; ++step) {
        const double shift = (inside + outside) / 2;
        if (!shiftedFace(shift).save(path))
            return {};
        share = readyShare(path);
        if (share < 0)
            return {};
        if (share >= 0.25 && share <= 0.75)
            break;
        (share > 0.5 ? inside : outside) = shift;
    }
    if (shareFound)
        *shareFound = share;
    return share >= 0.25 && share <= 0.75 ? path : QString();
}

} // namespace kelvo::test
