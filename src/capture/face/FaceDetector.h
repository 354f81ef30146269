// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "api/Error.h"
#include "capture/camera/PixelBuffer.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QRectF>

#include <memory>
#include <optional>

namespace kelvo {

// Receives the outcome of FaceDetector::detection, always on the main queue.
class FaceDetectorDelegate {
public:
    virtual ~FaceDetectorDelegate() = default;
    virtual void didFailDetection(const Error &error) = 0;
    // Each face's rectangle, normalised to the frame: x and width as fractions of the width,
    // y and height as fractions of the height, origin at the top left.
    virtual void didDetectFaces(const QList<QRectF> &boundingBoxes) = 0;
};

// Finds frontal faces in camera frames with OpenCV's Haar cascade. The cascade file is the
// setting "faceDetectorCascadePath" (default: the one of the opencv-data package).
class FaceDetector : public QObject {
    Q_OBJECT
public:
    static constexpr const char *cascadePathKey = "faceDetectorCascadePath";
    static constexpr const char *defaultCascadePath =
        "/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml";

    // How a search runs. The defaults are the detector's own, thorough search; a caller that only
    // needs large faces (the capture guidance) can ask for a much cheaper one.
    struct Search {
        // Frames larger than this (longest side, pixels) are searched scaled down to it.
        int maxSide = 640;
        // The ratio between two face sizes tried: larger is faster and coarser.
        double scaleStep = 1.1;
        // How many overlapping hits make a face: fewer finds more, and more that are not faces.
        int minNeighbours = 5;
        // The smallest face looked for, as a fraction of the searched image's short side (never
        // below the cascade's own 24 pixels).
        double minFace = 0.1;
        // The largest, likewise; 0: no limit.
        double maxFace = 0;
        // The part of the image searched, normalised (the whole image by default); the faces found
        // are still normalised to the whole image.
        QRectF region{0, 0, 1, 1};
    };

    explicit FaceDetector(std::weak_ptr<FaceDetectorDelegate> delegate, QObject *parent = nullptr);
    ~FaceDetector() override;

    // Looks for faces in the frame on the caller's thread and reports to the delegate on the
    // main queue, unless this detector is gone by then. Callers on several threads may share one
    // detector: their searches take turns.
    void detection(const PixelBuffer &imageBuffer);

    // The same search, answered at once; nothing (with the reason in `error`) when the cascade
    // cannot be loaded or the image is empty.
    static std::optional<QList<QRectF>> detectFaces(const QImage &image, QString *error = nullptr,
                                                    const QString &cascadePath = {});
    // The same with a search of the caller's choice; a grey image no larger than `search.maxSide`
    // is searched as it is, with no copy.
    static std::optional<QList<QRectF>> detectFaces(const QImage &image, const Search &search,
                                                    QString *error = nullptr);
    static QString cascadePath();

private:
    static std::optional<QList<QRectF>> searchWith(const QImage &image, const Search &search, QString *error,
                                                   const QString &cascadePath);

    std::weak_ptr<FaceDetectorDelegate> m_delegate;
    struct Classifier;
    std::unique_ptr<Classifier> m_classifier; // set up once, at construction
};

} // namespace kelvo
