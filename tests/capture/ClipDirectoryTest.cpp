// SPDX-License-Identifier: Apache-2.0
#include "CaptureTestSupport.h"
#include "TestSupport.h"

#include "capture/clips/ClipDirectory.h"
#include "capture/encode/VideoRecorder.h"
#include "i18n/LocalizeStrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// A user other than the one running the tests ("nobody" on most systems).
constexpr uid_t otherUser = 65534;

int modeOf(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

bool existsUnfollowed(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

// Gives `path` (a link itself, not what it names) to the other user.
void giveAway(const QString &path)
{
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), otherUser, otherUser), 0) << path.toStdString();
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

TEST(ClipDirectoryTest, WithoutARuntimeDirectoryTheRootIsInTheUsersCacheFolderNotTheTemporaryOne)
{
    // The cache folder need not exist yet.
    QTemporaryDir home;
    const QString cache = home.filePath(QStringLiteral("user/.cache"));
    test::ScopedVariable runtime("XDG_RUNTIME_DIR", QByteArray());
    test::ScopedVariable cacheHome("XDG_CACHE_HOME", QFile::encodeName(cache));
    const QString root = QDir(cache).filePath(QStringLiteral("kelvo-clips"));
    EXPECT_EQ(ClipDirectory::rootPath().toStdString(), root.toStdString());
    const QString clip = ClipDirectory::createClip();
    ASSERT_FALSE(clip.isEmpty());
    EXPECT_EQ(QFileInfo(QFileInfo(clip).path()).path().toStdString(), root.toStdString());
    EXPECT_EQ(modeOf(root), 0700);
    EXPECT_EQ(modeOf(clip), 0600);
    QFile::remove(clip);
}

// What a root can look like when a recorder starts, and what becomes of it. Every row has an
// outside folder (a file and a subfolder with a file) that the user keeps, which no sweep may
// reach; a root that is not safe is refused whole: no clip, no sweep.
struct RootCase {
    const char *name;
    bool needsOtherUser;
    // Lays out `root` (which does not exist yet); `outside` is the user's own folder.
    std::function<void(const QString &root, const QString &outside)> prepare;
    bool usable;       // whether clips can still be made in it
    QStringList kept;  // entries of the root that stay after the sweep
    QStringList swept; // entries of the root that the sweep deletes
};

void PrintTo(const RootCase &row, std::ostream *os)
{
    *os << row.name;
}

class ClipRootTest : public ::testing::TestWithParam<RootCase> {};

TEST_P(ClipRootTest, TheSweepNeverReachesOutsideAndAnUnsafeRootIsRefused)
{
    const RootCase &row = GetParam();
    if (row.needsOtherUser && ::geteuid() != 0)
        GTEST_SKIP() << "giving files to another user needs root";
    QTemporaryDir runtime;
    QTemporaryDir outside;
    ASSERT_TRUE(runtime.isValid() && outside.isValid());
    writeFile(outside.filePath(QStringLiteral("keep.txt")), "the user's own");
    ASSERT_TRUE(QDir(outside.path()).mkdir(QStringLiteral("sub")));
    writeFile(outside.filePath(QStringLiteral("sub/inner.txt")), "also the user's");
    test::ScopedVariable variable("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    test::ScopedVariable camera("KELVO_CAMERA", "virtual");
    test::SettingsSandbox settings;
    const QString root = runtime.filePath(QStringLiteral("kelvo-clips"));
    row.prepare(root, outside.path());
    if (HasFatalFailure())
        return;

    {
        // A recorder sweeps when it starts, as it does in the flow.
        VideoRecorder recorder(CaptureDevicePosition::front, SessionPreset::vga640x480);
        test::FinishedRecordings finished;
        recorder.setDelegate(&finished);
        if (row.usable) {
            const QString clip = ClipDirectory::createClip();
            EXPECT_EQ(QFileInfo(QFileInfo(clip).path()).path().toStdString(), root.toStdString());
            QFile::remove(clip);
        } else {
            QString error;
            ASSERT_TRUE(ClipDirectory::createClip(&error).isEmpty());
            EXPECT_FALSE(error.isEmpty());
            // The person sees what a camera that cannot be used shows, and may try again or leave.
            recorder.startRecording();
            ASSERT_TRUE(test::waitUntil([&] { return !finished.calls.isEmpty(); }));
            ASSERT_TRUE(finished.calls.first().error);
            EXPECT_EQ(finished.calls.first().error->localizedDescription().toStdString(),
                      LocalizeStrings::CommonStrings::cameraIsNotAvailable().toStdString());
            EXPECT_TRUE(finished.calls.first().url.isEmpty());
        }
    }

    QFile keep(outside.filePath(QStringLiteral("keep.txt")));
    ASSERT_TRUE(keep.open(QIODevice::ReadOnly));
    EXPECT_EQ(keep.readAll(), "the user's own");
    EXPECT_TRUE(QFileInfo::exists(outside.filePath(QStringLiteral("sub/inner.txt"))));
    for (const QString &entry : row.kept)
        EXPECT_TRUE(existsUnfollowed(QDir(root).filePath(entry))) << "swept: " << entry.toStdString();
    for (const QString &entry : row.swept)
        EXPECT_FALSE(existsUnfollowed(QDir(root).filePath(entry))) << "left: " << entry.toStdString();
}

const RootCase rootCases[] = {
    {"LinkToAFolderHoldingAFileAndASubfolder",
     false,
     [](const QString &root, const QString &outside) { ASSERT_TRUE(QFile::link(outside, root)); },
     false,
     {},
     {}},
    {"OpenToEveryoneHoldingALinkToAnOutsideFolder",
     false,
     [](const QString &root, const QString &outside) {
         ASSERT_TRUE(QDir().mkdir(root));
         ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 0777), 0);
         ASSERT_TRUE(QFile::link(outside, QDir(root).filePath(QStringLiteral("Ab12Cd"))));
     },
     false,
     {QStringLiteral("Ab12Cd")},
     {}},
    {"ReadableByOthers",
     false,
     [](const QString &root, const QString &) {
         ASSERT_TRUE(QDir().mkdir(root));
         ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 0750), 0);
         writeFile(QDir(root).filePath(QStringLiteral("stray.mp4")), "a face");
     },
     false,
     {QStringLiteral("stray.mp4")},
     {}},
    {"MadeByAnotherUser",
     true,
     [](const QString &root, const QString &outside) {
         ASSERT_TRUE(QDir().mkdir(root));
         ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 0700), 0);
         const QString link = QDir(root).filePath(QStringLiteral("Ab12Cd"));
         ASSERT_TRUE(QFile::link(outside, link));
         giveAway(link);
         giveAway(root);
     },
     false,
     {QStringLiteral("Ab12Cd")},
     {}},
    {"OursHoldingLinksAndADeadProcessesFolder",
     false,
     [](const QString &root, const QString &outside) {
         ASSERT_TRUE(QDir().mkdir(root));
         ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 0700), 0);
         ASSERT_TRUE(QFile::link(outside, QDir(root).filePath(QStringLiteral("linked"))));
         const QDir dead(QDir(root).filePath(QStringLiteral("dead")));
         ASSERT_TRUE(dead.mkpath(QStringLiteral("nested")));
         writeFile(dead.filePath(QStringLiteral("abcdefABCDEF.mp4")), "a face");
         writeFile(dead.filePath(QStringLiteral("nested/more.mp4")), "a face");
         ASSERT_TRUE(QFile::link(outside, dead.filePath(QStringLiteral("out"))));
         ASSERT_TRUE(QFile::link(outside + QStringLiteral("/keep.txt"), dead.filePath(QStringLiteral("file"))));
     },
     true,
     {},
     {QStringLiteral("linked"), QStringLiteral("dead")}},
    {"OursHoldingAnotherUsersEntries",
     true,
     [](const QString &root, const QString &outside) {
         ASSERT_TRUE(QDir().mkdir(root));
         ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 0700), 0);
         const QDir top(root);
         ASSERT_TRUE(top.mkdir(QStringLiteral("theirs")));
         writeFile(top.filePath(QStringLiteral("theirs/clip.mp4")), "someone");
         giveAway(top.filePath(QStringLiteral("theirs/clip.mp4")));
         giveAway(top.filePath(QStringLiteral("theirs")));
         ASSERT_TRUE(QFile::link(outside, top.filePath(QStringLiteral("their-link"))));
         giveAway(top.filePath(QStringLiteral("their-link")));
         // A dead process's folder that someone put a file of theirs in: ours in it go, the
         // folder stays with theirs.
         ASSERT_TRUE(top.mkdir(QStringLiteral("dead")));
         writeFile(top.filePath(QStringLiteral("dead/ours.mp4")), "a face");
         writeFile(top.filePath(QStringLiteral("dead/theirs.mp4")), "someone");
         giveAway(top.filePath(QStringLiteral("dead/theirs.mp4")));
     },
     true,
     {QStringLiteral("theirs/clip.mp4"), QStringLiteral("their-link"), QStringLiteral("dead/theirs.mp4")},
     {QStringLiteral("dead/ours.mp4")}},
};

INSTANTIATE_TEST_SUITE_P(Roots, ClipRootTest, ::testing::ValuesIn(rootCases),
                         [](const ::testing::TestParamInfo<RootCase> &info) { return std::string(info.param.name); });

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
    // A stray file of unknown origin goes too; this process's own folder and clip stay.
    QFile stray(QDir(root).filePath(QStringLiteral("stray.mp4")));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();
    const QString own = ClipDirectory::createClip();
    ASSERT_FALSE(own.isEmpty());
    ClipDirectory::sweep();
    EXPECT_FALSE(stray.exists());
    EXPECT_TRUE(QFileInfo::exists(own));
    EXPECT_TRUE(QFileInfo::exists(QDir(alive.folder).filePath(QStringLiteral("abcdefABCDEF.mp4"))));
    QFile::remove(own);
    alive.process.kill();
    alive.process.waitForFinished();
}

} // namespace
} // namespace kelvo
