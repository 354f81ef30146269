// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QImage>
#include <QString>

namespace kelvo::test {

// Movie files made once per test program with the ffmpeg tool from face-portrait.png, 160×120.
// Every picture of `frames150` and `rotated` carries its frame number as an 8-bit code in its
// top 16 rows (bit b white or black in columns 20b..20b+19).
struct Clips {
    QString frames150; // 150 frames at 30 fps, 5 s, a key frame every 30 frames
    QString ntsc49;    // 4.9 s at 29.97 fps
    QString audioOnly; // an MP4 with a sound track and no video track
    QString rotated;   // frames150 with a display matrix that turns it a quarter
    QString notMedia;  // a text file
    QString narrow;    // 270×360 frames, as a 480×360 camera's turned upright: rows not a multiple of 16 pixels
};

const Clips &clips();

// Runs the ffmpeg tool; false (and the tool's output in a test failure) when it fails.
bool runFfmpeg(const QStringList &arguments);

// The frame number coded into a picture of frames150, read upright; -1 when no code is there.
int frameCode(const QImage &image);

} // namespace kelvo::test
