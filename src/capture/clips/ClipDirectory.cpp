// SPDX-License-Identifier: Apache-2.0
#include "capture/clips/ClipDirectory.h"

#include "capture/clips/RandomString.h"
#include "core/Log.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {

namespace {

constexpr int directoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// A process's folder holds clips and nothing else; whatever lies deeper than this is not ours to
// clear away (and the folder then stays).
constexpr int deepestSweep = 4;

// An open file descriptor, closed when it goes.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(Descriptor &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor() { reset(); }

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    int release() { return std::exchange(m_fd, -1); }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

std::mutex folderMutex;
QString ownFolder;  // this process's folder, once made
QString ownRoot;    // the root it was made in
QByteArray ownName; // its name in the root
int ownLock = -1;   // held open (and locked) for the process's lifetime

QString systemError(int error = errno)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `name` in the folder `parent` is (still) the file open as `fd`, not a link to it.
bool isAt(int fd, int parent, const QByteArray &name)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::fstatat(parent, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
           && sameFile(opened, named);
}

// The root as the environment names it, and whether it lies in the runtime folder.
QString rootIn(bool *inRuntime = nullptr)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const bool runtimeUsable = !runtime.isEmpty() && QDir::isAbsolutePath(runtime);
    if (inRuntime)
        *inRuntime = runtimeUsable;
    if (runtimeUsable)
        return QDir(runtime).filePath(QStringLiteral("kelvo-clips"));
    // Not the temporary directory: anyone may take the name there first. The user's cache folder
    // lies in the user's home, where nobody else can.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        return {};
    return QDir(cache).filePath(QStringLiteral("kelvo-clips"));
}

// The root, opened once without following a link, and only when it is a directory of this
// user's that nobody else may enter. With `create` a missing root is made (and a missing cache
// folder above it); without it a missing root is no error and no descriptor.
Descriptor openRoot(bool create, QString *root, QString *error)
{
    bool inRuntime = false;
    *root = rootIn(&inRuntime);
    if (root->isEmpty()) {
        *error = QStringLiteral("there is neither a runtime folder nor a home folder for clips");
        return {};
    }
    const QByteArray name = QFile::encodeName(*root);
    if (create) {
        int failure = ::mkdir(name.constData(), 0700) == 0 ? 0 : errno;
        // The user's cache folder may not be there yet (a runtime folder always is).
        if (failure == ENOENT && !inRuntime && QDir().mkpath(QFileInfo(*root).path()))
            failure = ::mkdir(name.constData(), 0700) == 0 ? 0 : errno;
        if (failure != 0 && failure != EEXIST) {
            *error = QStringLiteral("%1 cannot be made: %2").arg(*root, systemError(failure));
            return {};
        }
    }
    Descriptor fd(::open(name.constData(), directoryFlags));
    if (!fd.isOpen()) {
        if (errno == ENOENT && !create)
            return {};
        if (errno == ELOOP)
            *error = QStringLiteral("%1 is a link").arg(*root);
        else if (errno == ENOTDIR)
            *error = QStringLiteral("%1 is not a folder").arg(*root);
        else
            *error = QStringLiteral("%1 cannot be opened: %2").arg(*root, systemError());
        return {};
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        *error = QStringLiteral("%1 cannot be examined: %2").arg(*root, systemError());
        return {};
    }
    if (info.st_uid != ::geteuid()) {
        *error = QStringLiteral("%1 belongs to another user").arg(*root);
        return {};
    }
    if ((info.st_mode & 0077) != 0) {
        *error = QStringLiteral("%1 is open to other users (mode %2)")
                     .arg(*root, QString::number(info.st_mode & 07777, 8).rightJustified(4, QLatin1Char('0')));
        return {};
    }
    return fd;
}

// This process's folder in the root (made and locked on first use, and again when the root
// changed or the folder is gone), or empty with the reason. Called with folderMutex held.
QString folderLocked(QString *error)
{
    QString root;
    QString reason;
    const Descriptor rootFd = openRoot(true, &root, &reason);
    if (rootFd.isOpen() && ownLock >= 0 && ownRoot == root && isAt(ownLock, rootFd.get(), ownName))
        return ownFolder;
    ownFolder.clear();
    ownName.clear();
    if (ownLock >= 0) {
        ::close(ownLock);
        ownLock = -1;
    }
    // The folder itself is the lock: flock() on its descriptor, held for the process's life.
    for (int attempt = 0; rootFd.isOpen() && attempt < 4 && ownLock < 0; ++attempt) {
        const QByteArray name = QFile::encodeName(randomString(10));
        if (::mkdirat(rootFd.get(), name.constData(), 0700) != 0) {
            const int failure = errno;
            reason = QStringLiteral("no folder can be made in %1: %2").arg(root, systemError(failure));
            if (failure == EEXIST)
                continue;
            break;
        }
        Descriptor fd(::openat(rootFd.get(), name.constData(), directoryFlags));
        // A sweep may delete a folder between its making and its locking.
        if (!fd.isOpen() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            reason = QStringLiteral("the folder %1 in %2 cannot be locked: %3")
                         .arg(QFile::decodeName(name), root, systemError());
            continue;
        }
        if (!isAt(fd.get(), rootFd.get(), name)) {
            reason = QStringLiteral("the folder %1 in %2 was taken away").arg(QFile::decodeName(name), root);
            continue;
        }
        ownLock = fd.release();
        ownName = name;
        ownFolder = QDir(root).filePath(QFile::decodeName(name));
        ownRoot = root;
    }
    if (ownLock < 0) {
        consoleLine(QStringLiteral("Recording failed: ") + reason);
        if (error)
            *error = reason;
        return {};
    }
    return ownFolder;
}

// The names in the folder open as `folder`, read through a descriptor of its own.
QByteArrayList namesIn(int folder)
{
    QByteArrayList names;
    const int fd = ::openat(folder, ".", directoryFlags);
    if (fd < 0)
        return names;
    DIR *directory = ::fdopendir(fd);
    if (!directory) {
        ::close(fd);
        return names;
    }
    while (const dirent *entry = ::readdir(directory)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.append(QByteArray(entry->d_name));
    }
    ::closedir(directory);
    return names;
}

// Empties the folder open as `folder`: this user's files and links go (a link, never what it
// names), this user's folders are emptied and go; anything of another user's stays, and so does
// the folder above it.
void removeContents(int folder, int depth)
{
    for (const QByteArray &name : namesIn(folder)) {
        struct stat info {};
        if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || info.st_uid != ::geteuid())
            continue;
        if (!S_ISDIR(info.st_mode)) {
            ::unlinkat(folder, name.constData(), 0);
            continue;
        }
        if (depth >= deepestSweep)
            continue;
        const Descriptor inner(::openat(folder, name.constData(), directoryFlags));
        struct stat opened {};
        if (!inner.isOpen() || ::fstat(inner.get(), &opened) != 0 || !sameFile(opened, info))
            continue;
        removeContents(inner.get(), depth + 1);
        ::unlinkat(folder, name.constData(), AT_REMOVEDIR);
    }
}

// Deletes the folder `name` of the root when no live process holds it: it is locked first, and
// emptied and removed under that lock, so that its process (or another sweep) cannot be using it.
bool removeAbandoned(int root, const QByteArray &name, const struct stat &seen)
{
    const Descriptor folder(::openat(root, name.constData(), directoryFlags));
    struct stat opened {};
    if (!folder.isOpen() || ::fstat(folder.get(), &opened) != 0 || !sameFile(opened, seen))
        return false;
    if (::flock(folder.get(), LOCK_EX | LOCK_NB) != 0)
        return false; // its process is alive
    removeContents(folder.get(), 1);
    // Still the folder locked, not one put in its place meanwhile.
    return isAt(folder.get(), root, name) && ::unlinkat(root, name.constData(), AT_REMOVEDIR) == 0;
}

} // namespace

QString ClipDirectory::rootPath()
{
    return rootIn();
}

QString ClipDirectory::path(QString *error)
{
    std::lock_guard lock(folderMutex);
    return folderLocked(error);
}

QString ClipDirectory::createClip(QString *error)
{
    std::lock_guard lock(folderMutex);
    if (folderLocked(error).isEmpty())
        return {};
    int failure = 0;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString name = randomString(12) + QStringLiteral(".mp4");
        const int fd = ::openat(ownLock, QFile::encodeName(name).constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return QDir(ownFolder).filePath(name);
        }
        failure = errno;
        if (failure != EEXIST)
            break;
    }
    const QString reason = QStringLiteral("no clip can be made in %1: %2").arg(ownFolder, systemError(failure));
    consoleLine(QStringLiteral("Recording failed: ") + reason);
    if (error)
        *error = reason;
    return {};
}

void ClipDirectory::sweep()
{
    QString root;
    QString reason;
    const Descriptor rootFd = openRoot(false, &root, &reason);
    if (!rootFd.isOpen()) {
        if (!reason.isEmpty())
            consoleLine(QStringLiteral("Clip folder refused, nothing swept: ") + reason);
        return;
    }
    struct stat own {};
    bool haveOwn = false;
    {
        std::lock_guard lock(folderMutex);
        haveOwn = ownLock >= 0 && ::fstat(ownLock, &own) == 0;
    }
    const uid_t user = ::geteuid();
    for (const QByteArray &name : namesIn(rootFd.get())) {
        struct stat info {};
        // Another user's entry (only root could have put it there) is never touched, nor is
        // what a link names.
        if (::fstatat(rootFd.get(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || info.st_uid != user)
            continue;
        if (haveOwn && sameFile(info, own))
            continue;
        const bool removed = S_ISDIR(info.st_mode) ? removeAbandoned(rootFd.get(), name, info)
                                                   : ::unlinkat(rootFd.get(), name.constData(), 0) == 0;
        if (removed)
            consoleLine(QStringLiteral("Deleted a clip folder left behind: ") + QFile::decodeName(name));
    }
}

} // namespace kelvo
