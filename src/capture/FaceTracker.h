// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "capture/FaceDetector.h"

#include <QImage>
#include <QList>
#include <QRectF>

#include <optional>

namespace kelvo {

// Finds the faces in the successive frames of one camera cheaply: after a search of the whole
// image has found exactly one face, the next searches look only around it (twice its size) at
// sizes near its own, and every `wholeSearchEvery`-th search looks at the whole image again, so
// that a second face that comes in is found. A local search that loses the face, or finds more
// than one, is followed at once by a whole search. No face, or several: every search is whole.
class FaceTracker {
public:
    explicit FaceTracker(FaceDetector::Search search, int wholeSearchEvery = 3);

    // The faces in `image` (normalised to it); nothing when the detector cannot run.
    std::optional<QList<QRectF>> find(const QImage &image, QString *error = nullptr);
    // Forgets the face: the next search is whole.
    void reset();
    // Whether the last search looked at the whole image.
    bool lastSearchWasWhole() const { return m_lastWhole; }

private:
    FaceDetector::Search m_search;
    int m_wholeSearchEvery;
    int m_localSearches = 0;
    bool m_lastWhole = true;
    std::optional<QRectF> m_face;
};

} // namespace kelvo
