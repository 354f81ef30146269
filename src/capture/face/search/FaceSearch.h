// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

namespace kelvo {

// How a face search runs.
struct FaceSearchOptions {
    // The smallest face looked for, as a fraction of the searched image's short side (never
    // below the cascade's own 24 pixels), and the largest (0: no limit).
    double minFace = 0.13;
    double maxFace = 0;
    // The ratio between two face sizes tried (larger: faster and coarser), and how many
    // overlapping hits make a face (fewer: more faces, and more that are not).
    double scaleStep = 1.3;
    int minNeighbours = 3;
    // The part of the image searched, normalised; the faces are still normalised to the whole.
    QRectF region{0, 0, 1, 1};
    // The turn (degrees, counter-clockwise) of the image looked at first: a face found turned is
    // looked for at its own turn next time.
    double turn = 0;
    // Whether a look that finds no face is followed by the others (upright, and turned by
    // `FaceSearch::retryTurn` either way) until one finds a face.
    bool turnedRetries = true;
    // The Haar cascade file (empty: `FaceSearch::cascadeFile`, opencv-data's frontal-face cascade).
    QString cascade;
};

// The face search that the capture guidance and the development server's judge share, so that a
// face the guidance calls "ready" is a face the judge counts. It looks for upright frontal faces
// with OpenCV's Haar cascade and, when the upright search finds none, looks again in the image
// turned by 12 degrees either way: a head tilted 10 or 15 degrees is still a face. It needs
// nothing but OpenCV and Qt's image type.
class FaceSearch {
public:
    static constexpr const char *cascadeFile = "/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml";
    // The turn of the second and third looks, in degrees.
    static constexpr double retryTurn = 12;

    using Options = FaceSearchOptions;

    // The faces in `image` (grey is searched as it is; anything else is converted first),
    // normalised to it: x and width as fractions of its width, y and height of its height. Nothing,
    // with the reason in `error`, when the cascade cannot be loaded or the image is empty. One
    // loaded cascade per file and thread: any thread may search.
    // `turnFound`, when given, is set to the turn of the look that found the faces (that of the
    // last look when none did).
    static std::optional<QList<QRectF>> find(const QImage &image, const Options &options = {}, QString *error = nullptr,
                                             double *turnFound = nullptr);

    // `frame` in grey, scaled down so that its short side is at most `shortSide`, as the face is
    // looked for: the guidance searches each preview frame's copy of 300 pixels, and the judge each
    // frame's copy of the same size.
    static QImage workingCopy(const QImage &frame, int shortSide);

    // Whether the part `box` (pixels) of the grey image `gray` is too flat to be a face: its grey
    // levels spread (standard deviation) less than `minimumContrast`. Equalising a plain wall
    // stretches its sensor noise and compression blocks to full contrast, where the cascade now and
    // then sees a face (about one recorded frame in a hundred, at a spread of 1-2); a real face
    // spreads 8 or more down to 15 % light, and still 4.5 at 8 %.
    static constexpr double minimumContrast = 3.0;
    static bool isFlat(const QImage &gray, const QRect &box);
};

} // namespace kelvo
