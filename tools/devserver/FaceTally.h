// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "LivenessJudge.h"

#include <QImage>
#include <QString>

#include <optional>

namespace kelvo::devserver {

// The verdict's face count. It looks for faces with the SDK's own face search (FaceSearch), on the
// same grey working copy of each frame and with the same options as the capture guidance's search
// of the whole preview frame, so that the guide and the judge agree: a clip the guidance found
// "ready" all through shows the judge a face in every frame, and a second face the guidance would
// have named is counted here too. A face too dark to be judged (the middle of the face under
// `minFaceBrightness`) is not counted: a clip filmed in the dark is refused for want of a face.
class FaceTally {
public:
    // The working copy's short side, as the guidance's.
    static constexpr int workingShortSide = 300;
    // Mean grey level (0..255) of a face's middle below which it is not counted. The guidance asks
    // for more light well above it (70), so a face it found well lit stays counted.
    static constexpr double minFaceBrightness = 40;

    FaceTally();
    ~FaceTally();

    // The Haar cascade of the face search (empty: the SDK's default). The second cascade that once
    // confirmed each face is no longer used; its setting is accepted and ignored.
    void setCascades(const QString &searchCascade, const QString &confirmCascade = {});
    // The number of faces; nothing when the cascade cannot be loaded or the image is empty.
    std::optional<int> count(const QImage &image, QString *error);
    // This tally as the judge's face counter (it must outlive the counter).
    FaceCounter counter();

private:
    QString m_cascade;
};

} // namespace kelvo::devserver
