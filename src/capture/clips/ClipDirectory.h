// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

namespace kelvo {

// Where recordings are written. A clip shows a person's face: nobody else may read it, and none
// may outlive its use for long.
//
// The root is <XDG_RUNTIME_DIR>/kelvo-clips, else kelvo-clips in the user's cache folder
// (<XDG_CACHE_HOME>, else ~/.cache): places that only this user can create things in. The root is
// used only while it is a directory (not a link) of this user's that no other user may enter
// (mode 0700 or less); anything else is refused: nothing is recorded into it, nothing in it is
// swept. Each process records into a folder of its own below it (mode 0700), which it keeps
// locked (flock on the folder) for as long as it lives. A folder that nobody holds locked belongs
// to a process that is gone (a crash, a kill): sweep() deletes it with the clips in it, while
// holding its lock.
class ClipDirectory {
public:
    // The root as the environment names it; empty when there is neither a runtime nor a home folder.
    static QString rootPath();
    // This process's folder, made on first use; empty (the reason in `error`) when it cannot be
    // made safely.
    static QString path(QString *error = nullptr);
    // A new empty clip, "<12 letters and digits>.mp4" in path(), made by an exclusive open that
    // follows no link, with mode 0600. Empty (the reason in `error`) when none can be made.
    static QString createClip(QString *error = nullptr);
    // Deletes whatever processes that are gone left in the root. It works only through
    // descriptors opened without following links, and leaves alone whatever is not this user's.
    static void sweep();
};

} // namespace kelvo
