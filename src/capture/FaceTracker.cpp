// SPDX-License-Identifier: Apache-2.0
#include "capture/FaceTracker.h"

#include <algorithm>

namespace kelvo {

namespace {

// The face found last may have come nearer or gone back this much (as a factor of its width)
// between two searches, and is looked for within this factor of its box around its centre.
// Wider ranges and finer steps between sizes cost more than they find: a face is a costly place
// for the cascade, which runs deep into its stages there (1.15 steps took twice the time).
constexpr double sizeChange = 1.3;
constexpr double regionFactor = 2.0;

} // namespace

FaceTracker::FaceTracker(FaceDetector::Search search, int wholeSearchEvery)
    : m_search(search), m_wholeSearchEvery(std::max(1, wholeSearchEvery))
{
}

void FaceTracker::reset()
{
    m_face.reset();
    m_localSearches = 0;
}

std::optional<QList<QRectF>> FaceTracker::find(const QImage &image, QString *error)
{
    if (m_face && m_localSearches + 1 < m_wholeSearchEvery && !image.isNull()) {
        const QRectF face = *m_face;
        const double shortSide = std::min(image.width(), image.height());
        const double width = face.width() * image.width() / shortSide; // a fraction of the short side
        FaceDetector::Search local = m_search;
        local.minFace = std::max(m_search.minFace, width / sizeChange);
        local.maxFace = width * sizeChange;
        local.region = QRectF(face.center() - QPointF(face.width(), face.height()) * regionFactor / 2,
                              face.size() * regionFactor);
        const std::optional<QList<QRectF>> faces = FaceDetector::detectFaces(image, local, error);
        if (!faces)
            return faces;
        if (faces->size() == 1) {
            ++m_localSearches;
            m_lastWhole = false;
            m_face = faces->first();
            return faces;
        }
        // Lost, or joined by another: the whole image says which.
    }
    m_localSearches = 0;
    m_lastWhole = true;
    const std::optional<QList<QRectF>> faces = FaceDetector::detectFaces(image, m_search, error);
    if (faces && faces->size() == 1)
        m_face = faces->first();
    else
        m_face.reset();
    return faces;
}

} // namespace kelvo
