// SPDX-License-Identifier: Apache-2.0
// The whole-video upload and the liveness verdict on an uploaded clip. The clips are made with
// the ffmpeg program from the test portrait.

#include "ServerClient.h"

#include "TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using kelvo::devserver::DevServer;

namespace {

class DevServerUpload : public ::testing::Test {
protected:
    // Skips when the ffmpeg program is missing. Video mode makes the liveness link an upload
    // address, and the recording time is one second.
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            GTEST_SKIP() << "needs the ffmpeg program";
        ASSERT_TRUE(server.listen());
        server.settings().config.insert("recordingMode", "video");
        server.settings().config.insert("initialSkip", 2);
        server.settings().config.insert("coefficientSkip", 3);
        server.settings().config.insert("livenessRecordingTime", 1.0);
        tokens = server.registerUser();
        // The link is taken from the answer's message.link field; every test below uploads to it.
        link = client.get(QStringLiteral("/link/liveness"), tokens.accessToken)
                   .json()
                   .value("message")
                   .toObject()
                   .value("link")
                   .toString();
    }

    // A one-second H.264 clip at 15 frames per second: the portrait, or a grey frame.
    QByteArray clip(bool face)
    {
        // Both clips share one folder, named by kind, and "-y" lets ffmpeg overwrite an earlier
        // file.
        const QString out = dir.filePath(face ? QStringLiteral("face.mp4") : QStringLiteral("blank.mp4"));
        QStringList arguments{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
        // With a face, the still portrait is looped as the input; without one, a 256x256 grey
        // picture comes from the lavfi colour source.
        if (face)
            arguments << QStringLiteral("-loop") << QStringLiteral("1") << QStringLiteral("-i")
                      << kelvo::test::testDataPath(QStringLiteral("face-portrait.png"));
        else
            arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                      << QStringLiteral("color=gray:s=256x256");
        // One second at 15 frames per second gives 15 frames, scaled to 256x256 and encoded as
        // H.264 in yuv420p.
        arguments << QStringLiteral("-t") << QStringLiteral("1") << QStringLiteral("-r") << QStringLiteral("15")
                  << QStringLiteral("-vf") << QStringLiteral("scale=256:256") << QStringLiteral("-c:v")
                  << QStringLiteral("libx264") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << out;
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
        // A timeout after 60 s or a failed run gives an empty array, which the callers assert
        // against.
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
            return {};
        QFile file(out);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // `frames` frames of the portrait at 15 frames per second into `file`, encoded by `codec`.
    QByteArray portraitMovie(const QString &file, int frames, const QStringList &codec)
    {
        QProcess ffmpeg;
        // Merged channels put ffmpeg's error text into readAll, so a failed encode shows its
        // reason in the test failure.
        ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
        // The input runs at 15 frames per second and -frames:v caps the count, so N frames last
        // N/15 s. The container follows the file's extension, and the codec arguments come just
        // before the output path.
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     QStringList{"-v", "error", "-y", "-nostdin", "-loop", "1", "-framerate", "15", "-i",
                                 kelvo::test::testDataPath(QStringLiteral("face-portrait.png")), "-vf", "scale=256:256",
                                 "-frames:v", QString::number(frames), "-pix_fmt", "yuv420p"}
                         + codec + QStringList{dir.filePath(file)});
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
            ADD_FAILURE() << ffmpeg.readAll().toStdString();
            return {};
        }
        QFile movie(dir.filePath(file));
        return movie.open(QIODevice::ReadOnly) ? movie.readAll() : QByteArray();
    }

    DevServer server;
    ServerClient client{server};
    DevServer::Tokens tokens;
    QString link;
    QTemporaryDir dir;
};

TEST_F(DevServerUpload, ClipIsReadAndJudged)
{
    const QByteArray movie = clip(true);
    ASSERT_FALSE(movie.isEmpty());
    const Answer uploaded = client.upload(link, tokens.accessToken, movie, "file.mp4", "video/mp4");
    ASSERT_EQ(uploaded.status, 200) << uploaded.body.toStdString();
    EXPECT_EQ(uploaded.json().value("status").toInt(), 200);

    // A single upload record, whose fields are what the server decoded from the bytes.
    ASSERT_EQ(server.uploads().size(), 1);
    const auto &record = server.uploads()[0];
    EXPECT_TRUE(record.decoded);
    EXPECT_EQ(record.codec, QStringLiteral("h264"));
    // Fifteen frames: one second at the 15 frames per second that clip() encodes.
    EXPECT_EQ(record.frameCount, 15);
    EXPECT_NEAR(record.durationSeconds, 1.0, 0.1);
    EXPECT_EQ(record.width, 256);
    EXPECT_EQ(record.fileName, "file.mp4");
    EXPECT_EQ(record.contentType, "video/mp4");
    EXPECT_EQ(record.bytes, movie.size());

    const Answer liveness = client.get(QStringLiteral("/livenessCheck"), tokens.accessToken);
    EXPECT_EQ(liveness.status, 200) << liveness.body.toStdString();
    EXPECT_EQ(client.get(QStringLiteral("/identify"), tokens.accessToken).status, 200);
}

TEST_F(DevServerUpload, ClipWithoutAFaceFailsTheLivenessCheck)
{
    // The grey clip is a valid H.264 file: the upload itself is taken, and only the verdict finds
    // no face.
    const QByteArray movie = clip(false);
    ASSERT_FALSE(movie.isEmpty());
    ASSERT_EQ(client.upload(link, tokens.accessToken, movie, "file.mp4", "video/mp4").status, 200);
    const Answer liveness = client.get(QStringLiteral("/livenessCheck"), tokens.accessToken);
    EXPECT_EQ(liveness.status, 400);
    EXPECT_TRUE(liveness.json().value("message").toString().contains(QStringLiteral("No face")))
        << liveness.body.toStdString();
}

TEST_F(DevServerUpload, UnreadableUploadsAreRefused)
{
    const QByteArray movie = clip(true);
    ASSERT_FALSE(movie.isEmpty());
    // The refused inputs are plain text, the movie cut to its first third, and no bytes at all.
    const QByteArray cases[] = {"not a movie at all", movie.left(movie.size() / 3), QByteArray()};
    for (const QByteArray &bytes : cases) {
        const Answer answer = client.upload(link, tokens.accessToken, bytes, "file.mp4", "video/mp4");
        EXPECT_EQ(answer.status, 400);
        EXPECT_FALSE(answer.json().value("message").toString().isEmpty());
        // A refused upload is still logged, as a record with decoded false; last() is the record
        // of the upload just sent.
        EXPECT_FALSE(server.uploads().last().decoded);
    }
    // No readable clip was ever uploaded, so the verdict is 400.
    EXPECT_EQ(client.get(QStringLiteral("/livenessCheck"), tokens.accessToken).status, 400);
}

} // namespace

TEST_F(DevServerUpload, TheVerdictRefusesAClipThatIsNotAnH264Mp4OfTheRecordingTime)
{
    // The recording time is 1 s: at 15 frames per second, 14 frames are one frame short of it.
    const QStringList h264{"-c:v", "libx264"};
    struct Case {
        const char *name;
        QString file;
        int frames;
        QStringList codec;
        QString reason; // empty: the clip passes
    };
    // The bound is one second less one frame, 1 - 1/15, about 0.933 s. Fourteen frames last
    // exactly that and pass; thirteen last 13/15, about 0.867 s, and fail. The .mov and .mkv files
    // are refused even though they are uploaded as "file.mp4" with video/mp4.
    const Case cases[] = {
        {"H.264 in MP4, one frame short", QStringLiteral("short.mp4"), 14, h264, {}},
        {"H.264 in MP4, two frames short", QStringLiteral("shorter.mp4"), 13, h264,
         QStringLiteral("lasts 0.867 s, shorter than the recording time of 1 s less one frame")},
        {"H.264 in QuickTime", QStringLiteral("clip.mov"), 15, h264, QStringLiteral("not an MP4 file")},
        {"H.264 in Matroska", QStringLiteral("clip.mkv"), 15, h264, QStringLiteral("not an MP4 file")},
        {"MPEG-4 Part 2 in MP4", QStringLiteral("mpeg4.mp4"), 15, {"-c:v", "mpeg4"}, QStringLiteral("not H.264")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray movie = portraitMovie(c.file, c.frames, c.codec);
        ASSERT_FALSE(movie.isEmpty());
        // The upload itself is taken: the file decodes. The verdict judges what it is.
        ASSERT_EQ(client.upload(link, tokens.accessToken, movie, "file.mp4", "video/mp4").status, 200);
        const Answer liveness = client.get(QStringLiteral("/livenessCheck"), tokens.accessToken);
        const QString message = liveness.json().value("message").toString();
        if (c.reason.isEmpty()) {
            EXPECT_EQ(liveness.status, 200) << message.toStdString();
        } else {
            EXPECT_EQ(liveness.status, 400);
            EXPECT_TRUE(message.contains(c.reason)) << message.toStdString();
        }
    }
}
