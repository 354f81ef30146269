// SPDX-License-Identifier: Apache-2.0
#include "capture/face/FaceTracker.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace kelvo {

namespace {

// The face found last may have come nearer or gone back this much (as a factor of its width)
// between two searches, and is looked for within this factor of its box around its centre.
// Wider ranges and finer steps between sizes cost more than they find: a face is a costly place
// for the cascade, which runs deep into its stages there (1.15 steps took twice the time).
constexpr double sizeChange = 1.3;
constexpr double regionFactor = 2.0;
// The looks taken in turn while no face is known: upright, turned either way, and one for a face
// too far away for the others. That one looks for faces from the cascade's own 24 pixels up to
// 1.6 times the whole search's smallest, in the middle of the image only (where a person who
// stands back from the camera is), so that it costs no more than another look; it is how a far
// face is told to come closer instead of reading as no face at all.
struct Look {
    double turn = 0;
    bool far = false;
};
constexpr Look looks[] = {{0.0, false}, {FaceSearch::retryTurn, false}, {-FaceSearch::retryTurn, false}, {0.0, true}};
constexpr double farFace = 0.08;
constexpr double farFaceLargest = 1.6; // times the whole search's smallest face
constexpr QRectF farRegion(0.2, 0.15, 0.6, 0.6);
// The thumbnail a frame is compared by, and the mean change of its grey levels (0..255) above
// which it counts as changed: a camera's noise and a hand's sway stay far below it (well under 2);
// a person who comes in changes a large part of the frame.
constexpr QSize thumbnailSize(24, 32);
constexpr double changeLimit = 4.0;
// A face just lost is looked for this many more times with the look that found it before the
// round of looks goes on: the cascade misses a far face in some frames and finds it again in the
// next ones, and the round would come back to its look only every fourth search.
constexpr int lostLookRepeats = 3;
// How many whole searches after a face was lost a face of another size altogether around it is
// still left out.
constexpr int lostMemory = 10;
// The width (a fraction of the image's short side) from which a face is looked into for a smaller
// one: about as wide as the oval, where a face is asked to move back.
constexpr double insideLookWidth = 0.3;

QImage thumbnail(const QImage &image)
{
    return image.convertToFormat(QImage::Format_Grayscale8)
        .scaled(thumbnailSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

FaceTracker::FaceTracker(FaceDetector::Search search, int wholeSearchEvery)
    : m_wholeSearchEvery(std::max(1, wholeSearchEvery))
{
    m_search.minFace = search.minFace;
    m_search.maxFace = search.maxFace;
    m_search.scaleStep = search.scaleStep;
    m_search.minNeighbours = search.minNeighbours;
    m_search.region = search.region;
}

void FaceTracker::reset()
{
    m_faces.clear();
    m_localSearches = 0;
    m_emptyLooks = 0;
    m_lastFoundLook = 0;
    m_lostLookRepeats = 0;
    m_lostBox.reset();
    m_sinceLost = 0;
    m_skipped = 0;
    m_lastLooked = QImage();
}

bool FaceTracker::changed(const QImage &image)
{
    const QImage small = thumbnail(image);
    if (m_lastLooked.size() != small.size())
        return true;
    quint64 difference = 0;
    for (int y = 0; y < small.height(); ++y) {
        const uchar *now = small.constScanLine(y);
        const uchar *before = m_lastLooked.constScanLine(y);
        for (int x = 0; x < small.width(); ++x)
            difference += quint64(std::abs(int(now[x]) - int(before[x])));
    }
    return double(difference) / double(small.width() * small.height()) > changeLimit;
}

std::optional<QList<FaceTracker::Face>> FaceTracker::follow(const QImage &image, QString *error) const
{
    const double shortSide = std::min(image.width(), image.height());
    QList<Face> followed;
    for (const Face &face : m_faces) {
        const double width = face.box.width() * image.width() / shortSide; // a fraction of the short side
        FaceSearch::Options local = m_search;
        // A face once found is followed down to the far look's smallest size.
        local.minFace = std::max(farFace, width / sizeChange);
        local.maxFace = width * sizeChange;
        local.region = QRectF(face.box.center() - QPointF(face.box.width(), face.box.height()) * regionFactor / 2,
                              face.box.size() * regionFactor);
        local.turn = face.turn;
        local.turnedRetries = false;
        const std::optional<QList<QRectF>> found = FaceSearch::find(image, local, error);
        if (!found)
            return std::nullopt;
        // Lost, joined by another, or the same face as another one's: the whole image says which.
        const auto sameFace = [&](const Face &other) { return other.box.contains(found->value(0).center()); };
        if (found->size() != 1 || std::any_of(followed.cbegin(), followed.cend(), sameFace))
            return QList<Face>();
        followed.append({found->first(), face.turn, face.far});
    }
    return followed;
}

namespace {

QList<QRectF> boxesOf(const QList<FaceTracker::Face> &faces)
{
    QList<QRectF> boxes;
    for (const FaceTracker::Face &face : faces)
        boxes.append(face.box);
    return boxes;
}

} // namespace

std::optional<QList<QRectF>> FaceTracker::find(const QImage &image, QString *error)
{
    if (!m_faces.isEmpty() && m_localSearches + 1 < m_wholeSearchEvery && !image.isNull()) {
        const std::optional<QList<Face>> followed = follow(image, error);
        if (!followed)
            return std::nullopt;
        if (followed->size() == m_faces.size()) {
            ++m_localSearches;
            m_lastWhole = false;
            m_faces = *followed;
            return boxesOf(m_faces);
        }
    }
    m_localSearches = 0;
    m_lastWhole = true;
    // Every look has found nothing, and nothing has moved since: still no face.
    if (m_faces.isEmpty() && m_emptyLooks >= int(std::size(looks)) && !image.isNull()
        && m_skipped + 1 < m_wholeSearchEvery && !changed(image)) {
        ++m_skipped;
        return QList<QRectF>();
    }
    m_skipped = 0;
    // Known faces are looked for with the look that found them; else the next look of the round.
    // A round starts with the look that found a face last: a face lost for a frame or two is most
    // likely found again as it was.
    const bool repeat = m_faces.isEmpty() && m_lostLookRepeats > 0;
    const int lookIndex = repeat ? m_lastFoundLook : (m_lastFoundLook + m_emptyLooks) % int(std::size(looks));
    const Look look = m_faces.isEmpty() ? looks[lookIndex] : Look{m_faces.first().turn, m_faces.first().far};
    FaceSearch::Options whole = m_search;
    whole.turn = look.turn;
    whole.turnedRetries = false;
    if (look.far) {
        whole.minFace = farFace;
        whole.maxFace = m_search.minFace * farFaceLargest;
        whole.region = farRegion;
    }
    const std::optional<QList<QRectF>> faces = FaceSearch::find(image, whole, error);
    if (!faces)
        return faces;
    // A face far larger or smaller than the one followed a moment ago, around where it was, is no
    // face of the person's: no one comes twice as near between two searches, and the frame of a
    // picture a face is in, or a poster behind it, reads as a large face now and then. Such a patch
    // is left out while the face is followed and for a moment after it was lost; a person who
    // really came that much nearer is taken once that moment has passed.
    QList<QRectF> found = *faces;
    std::optional<QRectF> recent;
    if (m_faces.size() == 1)
        recent = m_faces.first().box;
    else if (m_faces.isEmpty() && m_lostBox && m_sinceLost < lostMemory)
        recent = m_lostBox;
    if (recent) {
        found.removeIf([&recent](const QRectF &box) {
            const double growth = box.width() / std::max(recent->width(), 1e-9);
            const bool jumped = growth > sizeChange * sizeChange || growth < 1 / (sizeChange * sizeChange);
            return jumped && (box.contains(recent->center()) || recent->contains(box.center()));
        });
    }
    // A large face with a face of its own in it, far smaller and in its upper middle, is a picture
    // of a face (the frame of a photograph, a poster): the face is the small one. Looked for only
    // in large faces, where the look costs little next to the search.
    for (QRectF &box : found) {
        if (box.width() * image.width() < insideLookWidth * std::min(image.width(), image.height()) || image.isNull())
            continue;
        FaceSearch::Options inside = m_search;
        inside.minFace = farFace;
        inside.maxFace =
            box.width() * image.width() / std::min(image.width(), image.height()) / (sizeChange * sizeChange);
        inside.region = QRectF(box.x() + box.width() * 0.15, box.y(), box.width() * 0.7, box.height() * 0.75);
        inside.turn = look.turn;
        inside.turnedRetries = false;
        const std::optional<QList<QRectF>> faceInside = FaceSearch::find(image, inside, error);
        if (!faceInside)
            return std::nullopt;
        if (faceInside->size() == 1)
            box = faceInside->first();
    }
    // Two faces found, one around the other and far larger: the small one is the face.
    const QList<QRectF> all = found;
    found.removeIf([&all](const QRectF &box) {
        return std::any_of(all.cbegin(), all.cend(), [&box](const QRectF &other) {
            return other.width() * sizeChange * sizeChange < box.width() && box.contains(other.center());
        });
    });
    // One face followed, and the whole search finds one face elsewhere instead: most likely the
    // whole search missed the face and took a face-like patch for it (a picture on the wall, a
    // pattern). The face is looked for where it was; when it is still there, it stays the face.
    // A person who really left is no longer found there, and the new face is taken.
    if (m_faces.size() == 1 && found.size() == 1 && !image.isNull()
        && !m_faces.first().box.contains(found.first().center())
        && !found.first().contains(m_faces.first().box.center())) {
        const std::optional<QList<Face>> followed = follow(image, error);
        if (!followed)
            return std::nullopt;
        if (followed->size() == 1) {
            m_faces = *followed;
            m_lastLooked = thumbnail(image);
            return boxesOf(m_faces);
        }
    }
    if (!found.isEmpty() && m_faces.isEmpty())
        m_lastFoundLook = lookIndex;
    if (found.isEmpty() && !m_faces.isEmpty()) {
        // Lost with the look that followed it: that look is the one to try again first.
        const auto same = [&look](const Look &l) { return l.turn == look.turn && l.far == look.far; };
        m_lastFoundLook = int(std::find_if(std::begin(looks), std::end(looks), same) - std::begin(looks));
        m_lostLookRepeats = lostLookRepeats;
        m_lostBox = m_faces.size() == 1 ? std::optional<QRectF>(m_faces.first().box) : std::nullopt;
        m_sinceLost = 0;
    } else if (found.isEmpty()) {
        ++m_sinceLost;
        if (repeat)
            --m_lostLookRepeats;
    } else {
        m_lostLookRepeats = 0;
        m_lostBox.reset();
    }
    m_faces.clear();
    for (const QRectF &box : found)
        m_faces.append({box, look.turn, look.far});
    // The round of looks goes on with looks of its own, not with the repeats.
    m_emptyLooks = !found.isEmpty() ? 0 : repeat ? m_emptyLooks : m_emptyLooks + 1;
    if (!image.isNull())
        m_lastLooked = thumbnail(image);
    return found;
}

} // namespace kelvo
