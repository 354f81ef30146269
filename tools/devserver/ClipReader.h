// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QImage>
#include <QMap>
#include <QSet>
#include <QString>

namespace kelvo::devserver {

// What FFmpeg reads from a movie file: its first video stream, every frame decoded.
struct ClipInfo {
    bool ok = false; // opened, had a video stream, and every frame decoded
    QString error;
    QString container;     // FFmpeg's name of the demuxer ("mov,mp4,m4a,3gp,3g2,mj2" for MP4)
    QByteArray majorBrand; // an ISO media file's major brand ("isom", "mp42"; "qt  " for QuickTime)
    QString codec;
    double durationSeconds = 0;
    double frameRate = 0;      // the video track's average frame rate (0: not known)
    int frameCount = 0;        // frames decoded
    qint64 declaredFrames = 0; // the frame count the container states (0: none stated)
    int width = 0;
    int height = 0;
    QMap<int, QImage> frames; // the frames asked for, by decoding order
};

// Decodes the whole clip; keeps the frames whose index is in `keep` as images.
ClipInfo readClip(const QString &fileName, const QSet<int> &keep = {});
// Reads what the container states and decodes nothing: `ok` once a video track was found;
// `frameCount` stays 0.
ClipInfo probeClip(const QString &fileName);

} // namespace kelvo::devserver
