// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

namespace kelvo::test {

// What FFmpeg reads from a movie file's container and first video track.
struct MovieProbe {
    bool opened = false;
    QString formatName; // e.g. "mov,mp4,m4a,3gp,3g2,mj2"
    QString codecName;  // e.g. "h264"
    int profile = -1;   // FF_PROFILE_H264_MAIN for Main
    int width = 0;
    int height = 0;
    double durationSeconds = 0;
    qint64 videoBitRate = 0; // of the video track, bit/s
    qint64 frameCount = 0;
    bool indexAtFront = false; // the "moov" box comes before the "mdat" box

    static MovieProbe read(const QString &path);
};

} // namespace kelvo::test
