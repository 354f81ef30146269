// SPDX-License-Identifier: Apache-2.0
#include "FaceTally.h"

#include "capture/face/search/FaceSearch.h"

#include <algorithm>

namespace kelvo::devserver {

namespace {

// The mean grey level of the middle of `face` (normalised), hair and background left out.
double middleBrightness(const QImage &gray, const QRectF &face)
{
    // Scales the normalised rectangle to pixels of the grey copy: a face at x 0.25 with width 0.5
    // on a 400-pixel-wide image spans pixels 100 to 300.
    const QRectF box(face.x() * gray.width(), face.y() * gray.height(), face.width() * gray.width(),
                     face.height() * gray.height());
    // Keeps the central 60% in each direction, then clips to the image so the scan-line reads
    // below stay inside it; a face lying wholly outside gives an empty rectangle.
    const QRect middle =
        box.adjusted(box.width() * 0.2, box.height() * 0.2, -box.width() * 0.2, -box.height() * 0.2).toAlignedRect()
        & gray.rect();
    quint64 sum = 0;
    quint64 count = 0;
    for (int y = middle.top(); y <= middle.bottom(); ++y) {
        const uchar *line = gray.constScanLine(y);
        for (int x = middle.left(); x <= middle.right(); ++x)
            sum += line[x];
        // The row's width is added once per row; for an empty rectangle no row runs and the count
        // stays zero.
        count += quint64(std::max(0, middle.width()));
    }
    // An empty middle gives 0.0, which is below minFaceBrightness, so such a face is not counted.
    return count ? double(sum) / double(count) : 0.0;
}

} // namespace

FaceTally::FaceTally() = default;
FaceTally::~FaceTally() = default;

void FaceTally::setCascades(const QString &searchCascade, const QString &)
{
    m_cascade = searchCascade;
}

FaceCounter FaceTally::counter()
{
    return [this](const QImage &image, QString *error) { return count(image, error); };
}

std::optional<int> FaceTally::count(const QImage &image, QString *error)
{
    QString ignored;
    // The reason is bound either to the caller's string or to a local one, so the steps below can
    // set it without checking for a null pointer.
    QString &reason = error ? *error : ignored;
    if (image.isNull()) {
        reason = QStringLiteral("the frame is empty");
        return std::nullopt;
    }
    const QImage gray = FaceSearch::workingCopy(image, workingShortSide);
    FaceSearch::Options options;
    options.cascade = m_cascade;
    // When the search fails, nothing is returned, with whatever reason FaceSearch wrote.
    const std::optional<QList<QRectF>> faces = FaceSearch::find(gray, options, &reason);
    if (!faces)
        return std::nullopt;
    // Only faces whose middle averages at least minFaceBrightness count: two faces whose middles
    // average 35 and 90 give 1.
    return int(std::count_if(faces->cbegin(), faces->cend(),
                             [&](const QRectF &face) { return middleBrightness(gray, face) >= minFaceBrightness; }));
}

} // namespace kelvo::devserver
