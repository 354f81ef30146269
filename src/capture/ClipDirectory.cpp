// SPDX-License-Identifier: Apache-2.0
#include "capture/ClipDirectory.h"

#include "capture/RandomString.h"
#include "core/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {

namespace {

// Guards ownFolder, ownRoot and ownLock: path() reads and replaces them, and sweep() copies
// ownFolder so that it skips this process's own folder.
std::mutex folderMutex;
QString ownFolder; // this process's folder, once made
QString ownRoot;   // the root it was made in
// The descriptor whose exclusive flock marks the folder as in use; closing it releases the lock,
// after which a sweep in another process may delete the folder.
int ownLock = -1;  // held open (and locked) for the process's lifetime

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Makes `path` a directory of this user's that only this user can enter, or says why it is not.
bool makePrivateDirectory(const QString &path, QString *error)
{
    const QByteArray name = QFile::encodeName(path);
    // An existing directory (EEXIST) is accepted, so the same root serves every run; its owner and
    // mode are checked below.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        *error = QStringLiteral("%1 cannot be made: %2").arg(path, systemError());
        return false;
    }
    // O_NOFOLLOW refuses a symbolic link at the path and O_DIRECTORY anything but a directory, so
    // the checks below are made on the directory itself.
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *error = QStringLiteral("%1 is not a directory: %2").arg(path, systemError());
        return false;
    }
    struct stat info {};
    // A directory owned by another effective user is refused. One of ours with any group or other
    // permission bit is narrowed to 0700 through the same descriptor.
    bool ok = ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid();
    if (!ok)
        *error = QStringLiteral("%1 belongs to another user").arg(path);
    else if ((info.st_mode & 0077) != 0 && ::fchmod(fd, 0700) != 0) {
        *error = QStringLiteral("%1 cannot be made private: %2").arg(path, systemError());
        ok = false;
    }
    ::close(fd);
    return ok;
}

// Whether a live process holds the folder's lock.
bool isHeld(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // A vanished entry, or one that is not a directory, counts as held, so sweep() does not delete
    // it as a folder.
    if (fd < 0)
        return true; // not a folder of ours to judge
    // A non-blocking exclusive flock fails while another open descriptor holds the lock, as path()
    // keeps it for the process's life. A lock taken here is dropped again by the close.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

// Whether `fd` is still the folder at `path` (a sweep may delete a folder between its making and
// its locking).
bool isStillAt(int fd, const QByteArray &path)
{
    struct stat opened {};
    struct stat named {};
    // Equal device and inode mean the name still refers to the opened directory. lstat makes a
    // symbolic link left in its place fail to match.
    return ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev
           && opened.st_ino == named.st_ino;
}

} // namespace

// Uses XDG_RUNTIME_DIR/kelvo-clips when that variable is set and absolute, and otherwise the temp
// directory with the effective uid appended, e.g. /tmp/kelvo-clips-1000 for uid 1000. Returns
// empty when there is no temp directory.
QString ClipDirectory::rootPath()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return QDir(runtime).filePath(QStringLiteral("kelvo-clips"));
    const QString temporary = QDir::tempPath();
    if (temporary.isEmpty())
        return {};
    return QDir(temporary).filePath(QStringLiteral("kelvo-clips-%1").arg(::geteuid()));
}

QString ClipDirectory::path(QString *error)
{
    QString reason;
    const QString root = rootPath();
    std::lock_guard lock(folderMutex);
    // The cached folder is reused only while the root is unchanged and the folder still exists;
    // otherwise its lock is closed and a new folder is made.
    if (!ownFolder.isEmpty() && ownRoot == root && QFileInfo(ownFolder).isDir())
        return ownFolder;
    ownFolder.clear();
    if (ownLock >= 0) {
        ::close(ownLock);
        ownLock = -1;
    }
    if (root.isEmpty())
        reason = QStringLiteral("there is no temporary directory");
    else if (makePrivateDirectory(root, &reason)) {
        // The folder itself is the lock: flock() on its descriptor, held for the process's life.
        for (int attempt = 0; attempt < 4 && ownFolder.isEmpty(); ++attempt) {
            // mkdtemp rewrites the XXXXXX in this buffer in place, which is why it is a mutable
            // QByteArray and not a temporary.
            QByteArray folder = QFile::encodeName(root + QStringLiteral("/XXXXXX"));
            if (!::mkdtemp(folder.data())) { // mode 0700
                reason = QStringLiteral("no folder can be made in %1: %2").arg(root, systemError());
                break;
            }
            const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // A failed open, a lock already held, or a folder swept away between mkdtemp and flock
            // each lead to a fresh folder. There are at most four attempts, and the last reason is
            // kept.
            if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || !isStillAt(fd, folder)) {
                reason =
                    QStringLiteral("the folder %1 cannot be locked: %2").arg(QFile::decodeName(folder), systemError());
                if (fd >= 0)
                    ::close(fd);
                continue;
            }
            ownLock = fd;
            ownFolder = QFile::decodeName(folder);
            ownRoot = root;
        }
    }
    // Only a failure is logged and reported; on success the error stays untouched.
    if (ownFolder.isEmpty()) {
        consoleLine(QStringLiteral("Recording failed: ") + reason);
        if (error)
            *error = reason;
    }
    return ownFolder;
}

QString ClipDirectory::createClip(QString *error)
{
    const QString folder = path(error);
    if (folder.isEmpty())
        return {};
    // Tries up to eight random names. Only a name collision (EEXIST) tries again; any other error
    // stops at once and is reported from errno.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString clip = QDir(folder).filePath(randomString(12) + QStringLiteral(".mp4"));
        // O_CREAT|O_EXCL with O_NOFOLLOW creates a new 0600 file and never opens an existing file
        // or link. The file is closed empty and its path returned.
        const int fd =
            ::open(QFile::encodeName(clip).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return clip;
        }
        if (errno != EEXIST)
            break;
    }
    const QString reason = QStringLiteral("no clip can be made in %1: %2").arg(folder, systemError());
    consoleLine(QStringLiteral("Recording failed: ") + reason);
    if (error)
        *error = reason;
    return {};
}

void ClipDirectory::sweep()
{
    // Deletes from the root every entry except this process's folder and directories locked by a
    // live process: stray files, links, and folders left by processes that ended.
    const QString root = rootPath();
    if (root.isEmpty())
        return;
    QString own;
    {
        std::lock_guard lock(folderMutex);
        // Copied under the mutex so that the scan and the deletions run without holding it.
        own = ownFolder;
    }
    DIR *directory = ::opendir(QFile::encodeName(root).constData());
    if (!directory)
        return;
    // Entries are collected first and removed only after closedir, so deleting does not disturb
    // readdir.
    QStringList abandoned;
    while (const dirent *entry = ::readdir(directory)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        const QString item = QDir(root).filePath(name);
        if (item == own)
            continue;
        struct stat info {};
        if (::lstat(QFile::encodeName(item).constData(), &info) != 0)
            continue;
        // lstat reports a symbolic link as a non-directory, so the link itself is removed and not
        // followed.
        if (!S_ISDIR(info.st_mode) || !isHeld(item))
            abandoned.append(item);
    }
    ::closedir(directory);
    for (const QString &item : std::as_const(abandoned)) {
        const QFileInfo info(item);
        // Real directories are removed with their contents; links and everything else are removed
        // as single files.
        const bool removed = info.isDir() && !info.isSymLink() ? QDir(item).removeRecursively() : QFile::remove(item);
        if (removed)
            consoleLine(QStringLiteral("Deleted a clip folder left behind: ") + info.fileName());
    }
}

} // namespace kelvo
