// SPDX-License-Identifier: Apache-2.0
#include "MediaTestSupport.h"

#include "TestSupport.h"

#include <QColor>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace kelvo::test {

namespace {

// Writes the frame number N as eight black or white blocks over the top 16 rows.
const char *const frameCodeFilter = "scale=160:120,format=yuv444p,"
                                    "geq=lum='if(lt(Y,16),255*mod(floor(N/pow(2,floor(X/20))),2),lum(X,Y))'"
                                    ":cb='if(lt(Y,16),128,cb(X,Y))':cr='if(lt(Y,16),128,cr(X,Y))',format=yuv420p";

// Creates each clip with ffmpeg inside dir. frames150 is 150 frames at 30 fps carrying the
// frame-number strip, with a key frame every 30 frames. ntsc49 runs 4.9 s at 30000/1001 fps,
// narrow is 10 frames at 270×360, and audioOnly is 1 s of AAC sine.
Clips makeClips(const QTemporaryDir &dir)
{
    Clips clips;
    const QString portrait = testDataPath(QStringLiteral("face-portrait.png"));
    clips.frames150 = dir.filePath(QStringLiteral("frames150.mp4"));
    clips.ntsc49 = dir.filePath(QStringLiteral("ntsc49.mp4"));
    clips.audioOnly = dir.filePath(QStringLiteral("audio-only.mp4"));
    clips.rotated = dir.filePath(QStringLiteral("rotated.mp4"));
    clips.notMedia = dir.filePath(QStringLiteral("not-media.mp4"));
    clips.narrow = dir.filePath(QStringLiteral("narrow.mp4"));

    runFfmpeg({"-loop", "1", "-framerate", "30", "-i", portrait, "-vf", frameCodeFilter, "-frames:v", "150", "-c:v",
               "libx264", "-crf", "12", "-g", "30", "-an", clips.frames150});
    runFfmpeg({"-loop", "1", "-framerate", "30000/1001", "-i", portrait, "-vf", "scale=160:120", "-t", "4.9", "-c:v",
               "libx264", "-crf", "30", "-an", clips.ntsc49});
    runFfmpeg({"-loop", "1", "-framerate", "30", "-i", portrait, "-vf", "scale=270:360", "-frames:v", "10", "-c:v",
               "libx264", "-pix_fmt", "yuv420p", "-an", clips.narrow});
    runFfmpeg({"-f", "lavfi", "-i", "sine=d=1", "-c:a", "aac", clips.audioOnly});
    // rotated is a stream copy of frames150 with rotate=90 metadata, so it must be made after
    // frames150.
    runFfmpeg({"-i", clips.frames150, "-c", "copy", "-metadata:s:v:0", "rotate=90", clips.rotated});
    // If the file cannot be opened it is simply not written; the path is still returned.
    QFile text(clips.notMedia);
    if (text.open(QIODevice::WriteOnly))
        text.write("this is not a movie\n");
    return clips;
}

} // namespace

// Prepends -v error so only errors are printed, -y to overwrite and -nostdin. Merged channels put
// ffmpeg's messages into the failure output. It waits up to 120 s, records a non-fatal test
// failure and returns false on a timeout, crash or non-zero exit.
bool runFfmpeg(const QStringList &arguments)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y", "-nostdin"} + arguments);
    const bool finished = ffmpeg.waitForFinished(120000);
    const bool ok = finished && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
    EXPECT_TRUE(ok) << "ffmpeg " << arguments.join(' ').toStdString() << "\n" << ffmpeg.readAll().toStdString();
    return ok;
}

const Clips &clips()
{
    // The directory is a static that is never released before program exit, so the clips stay on
    // disk for every test; static initialisation makes them only once, on the first call.
    static std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    static const Clips made = makeClips(*dir);
    return made;
}

// Samples the centre of each 20-pixel block on row 8, least significant bit first. For example,
// frame 5 (00000101) has blocks 0 and 2 white. Gray above 170 is a 1, at most 85 a 0, and anything
// in between yields -1.
int frameCode(const QImage &image)
{
    if (image.width() < 160 || image.height() < 16)
        return -1;
    int code = 0;
    for (int bit = 0; bit < 8; ++bit) {
        const int gray = qGray(image.pixel(bit * 20 + 10, 8));
        if (gray > 170)
            code |= 1 << bit;
        else if (gray > 85)
            return -1; // neither black nor white: no code here
    }
    return code;
}

} // namespace kelvo::test
