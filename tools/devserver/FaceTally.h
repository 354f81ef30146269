// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "LivenessJudge.h"

#include <QImage>
#include <QString>

#include <memory>
#include <optional>

namespace kelvo::devserver {

// The verdict's own face count, kept apart from the SDK's face detector and its tuning so that
// a fault there cannot pass on both sides. Two cascades of different families must agree: a
// Haar cascade proposes faces, and an LBP cascade must find a face again in each proposal,
// looked at on its own at a fixed size. A face-like patch fools one of them at times, rarely
// both; a real face, large or small, strong or faint, passes both, so two people count two.
class FaceTally {
public:
    static constexpr const char *defaultSearchCascade =
        "/usr/share/opencv4/haarcascades/haarcascade_frontalface_alt2.xml";
    static constexpr const char *defaultConfirmCascade =
        "/usr/share/opencv4/lbpcascades/lbpcascade_frontalface_improved.xml";

    FaceTally();
    ~FaceTally();

    // Empty paths stand for the defaults; the cascades are loaded on first use after a change.
    void setCascades(const QString &searchCascade, const QString &confirmCascade);
    // The number of faces; nothing when a cascade cannot be loaded or the image is empty.
    std::optional<int> count(const QImage &image, QString *error);
    // This tally as the judge's face counter (it must outlive the counter).
    FaceCounter counter();

private:
    struct Cascades;
    QString m_searchPath;
    QString m_confirmPath;
    std::unique_ptr<Cascades> m_cascades;
};

} // namespace kelvo::devserver
