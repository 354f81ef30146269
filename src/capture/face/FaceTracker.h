// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "capture/face/FaceDetector.h"
#include "capture/face/search/FaceSearch.h"

#include <QImage>
#include <QList>
#include <QRectF>

#include <optional>

namespace kelvo {

// Finds the faces in the successive frames of one camera cheaply, with the face search the
// development server's judge uses too (FaceSearch: the Haar cascade, upright and in the image
// turned by 12 degrees either way). After a search of the whole image has found one face or more,
// the next searches look only around each (twice its size) at sizes near its own and at the turn
// it was found at, and every `wholeSearchEvery`-th search looks at the whole image again, so that a
// face that comes in is found. A local search that loses a face, or finds more than one around it,
// is followed at once by a whole search. While no face is known each search is whole, and takes
// one look only: upright, then turned one way, then the other, then one for faces too small for
// those (far from the camera) in the middle of the image, in turn, so that a tilted head or a far
// one is found within four searches at the cost of one each. Once all four looks have found nothing,
// a frame that has hardly changed since the last look is not searched again (it still has no
// face), except every `wholeSearchEvery`-th one: a person who comes in changes the frame.
class FaceTracker {
public:
    // `search`: the sizes and the steps of the whole search (its maxSide is not used: the caller
    // passes the image at the size to search).
    explicit FaceTracker(FaceDetector::Search search, int wholeSearchEvery = 3);

    // The faces in `image` (normalised to it); nothing when the detector cannot run.
    std::optional<QList<QRectF>> find(const QImage &image, QString *error = nullptr);
    // Forgets the faces: the next search is whole.
    void reset();
    // Whether the last search looked at the whole image.
    bool lastSearchWasWhole() const { return m_lastWhole; }

    struct Face {
        QRectF box;
        double turn = 0;
        bool far = false; // found by the look for far faces
    };

private:
    // The known faces looked for around themselves in `image`: all of them, or none when any is
    // lost or doubled (nothing when the search cannot run).
    std::optional<QList<Face>> follow(const QImage &image, QString *error) const;

    // Whether `image` differs from the one last searched whole enough to be searched again.
    bool changed(const QImage &image);

    FaceSearch::Options m_search;
    int m_wholeSearchEvery;
    int m_localSearches = 0;
    bool m_lastWhole = true;
    QList<Face> m_faces;
    // Looks that found no face in a row, and searches left out since the last one.
    int m_emptyLooks = 0;
    // The look of the round that found the faces last.
    int m_lastFoundLook = 0;
    // Whole searches still due with the look of a face just lost, before the round goes on.
    int m_lostLookRepeats = 0;
    // The one face lost last, and the whole searches since.
    std::optional<QRectF> m_lostBox;
    int m_sinceLost = 0;
    int m_skipped = 0;
    // A thumbnail of the image last searched whole, to tell whether a new one has changed.
    QImage m_lastLooked;
};

} // namespace kelvo
