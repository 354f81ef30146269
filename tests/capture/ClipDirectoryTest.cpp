// SPDX-License-Identifier: Apache-2.0
#include "CaptureTestSupport.h"
#include "TestSupport.h"

#include "capture/ClipDirectory.h"
#include "capture/VideoRecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

int modeOf(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

TEST(ClipDirectoryTest, ClipsAre0600FilesInAFolderOfTheProcessIn0700Directories)
{
    QTemporaryDir runtime;
    test::ScopedVariable variable("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    const QString clip = ClipDirectory::createClip();
    ASSERT_FALSE(clip.isEmpty());
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[a-zA-Z0-9]{12}\\.mp4$")).match(QFileInfo(clip).fileName()).hasMatch());
    EXPECT_EQ(QFileInfo(QFileInfo(clip).path()).path(), runtime.filePath(QStringLiteral("kelvo-clips")));
    EXPECT_EQ(modeOf(clip), 0600);
    EXPECT_EQ(modeOf(QFileInfo(clip).path()), 0700);
    EXPECT_EQ(modeOf(ClipDirectory::rootPath()), 0700);
    EXPECT_EQ(QFileInfo(clip).size(), 0);
    QFile::remove(clip);
}

TEST(ClipDirectoryTest, WithoutARuntimeDirectoryTheRootIsTheUsersOwnInTheTemporaryDirectory)
{
    test::ScopedVariable variable("XDG_RUNTIME_DIR", QByteArray());
    EXPECT_EQ(ClipDirectory::rootPath(),
              QDir(QDir::tempPath()).filePath(QStringLiteral("kelvo-clips-%1").arg(::geteuid())));
}

TEST(ClipDirectoryTest, ARootThatOthersCouldReadIsMadePrivateAndALinkIsRefused)
{
    QTemporaryDir runtime;
    test::ScopedVariable variable("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    const QString root = runtime.filePath(QStringLiteral("kelvo-clips"));
    ASSERT_TRUE(QDir().mkdir(root));
    ::chmod(QFile::encodeName(root).constData(), 0755);
    const QString clip = ClipDirectory::createClip();
    ASSERT_FALSE(clip.isEmpty());
    EXPECT_EQ(modeOf(root), 0700);
    QFile::remove(clip);

    // Someone's link in place of the root: nothing is recorded through it.
    QTemporaryDir elsewhere;
    QTemporaryDir linked;
    test::ScopedVariable other("XDG_RUNTIME_DIR", linked.path().toLocal8Bit());
    ASSERT_TRUE(QFile::link(elsewhere.path(), linked.filePath(QStringLiteral("kelvo-clips"))));
    QString error;
    EXPECT_TRUE(ClipDirectory::createClip(&error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

TEST(ClipDirectoryTest, WhatAKilledProcessLeftIsGoneAtTheNextRecorderStartAndALiveOnesIsKept)
{
    const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
    if (flock.isEmpty())
        GTEST_SKIP() << "util-linux's flock is not installed";
    QTemporaryDir runtime;
    test::ScopedVariable variable("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    test::ScopedVariable camera("KELVO_CAMERA", "virtual");
    test::SettingsSandbox settings;
    const QString root = runtime.filePath(QStringLiteral("kelvo-clips"));
    ASSERT_TRUE(QDir().mkpath(root));
    ::chmod(QFile::encodeName(root).constData(), 0700);

    // Two other processes' folders, each with a clip, each locked by its process.
    struct Other {
        QString folder;
        QProcess process;
    };
    Other killed, alive;
    for (Other *other : {&killed, &alive}) {
        other->folder = QDir(root).filePath(other == &killed ? QStringLiteral("killed") : QStringLiteral("alive1"));
        ASSERT_TRUE(QDir().mkpath(other->folder));
        QFile clip(QDir(other->folder).filePath(QStringLiteral("abcdefABCDEF.mp4")));
        ASSERT_TRUE(clip.open(QIODevice::WriteOnly));
        clip.write("a face");
        clip.close();
        // A process that holds its folder locked: flock(1) on a descriptor of it, then sleep in
        // its place, keeping the descriptor.
        other->process.start(QStringLiteral("sh"),
                             {QStringLiteral("-c"),
                              QStringLiteral("exec 9<\"$0\" && %1 9 && echo locked && exec sleep 60").arg(flock),
                              other->folder});
        ASSERT_TRUE(other->process.waitForStarted());
        ASSERT_TRUE(test::waitUntil([&] { return other->process.readAllStandardOutput().contains("locked"); }));
    }
    killed.process.kill();
    ASSERT_TRUE(killed.process.waitForFinished());

    {
        VideoRecorder recorder(CaptureDevicePosition::front, SessionPreset::vga640x480);
    }
    EXPECT_FALSE(QFileInfo::exists(killed.folder));
    EXPECT_TRUE(QFileInfo::exists(QDir(alive.folder).filePath(QStringLiteral("abcdefABCDEF.mp4"))));
    // A stray file of unknown origin goes too.
    QFile stray(QDir(root).filePath(QStringLiteral("stray.mp4")));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();
    ClipDirectory::sweep();
    EXPECT_FALSE(stray.exists());
    alive.process.kill();
    alive.process.waitForFinished();
}

} // namespace
} // namespace kelvo
