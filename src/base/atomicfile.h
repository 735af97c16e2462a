// A file that appears whole or not at all: it is written without a name (or under a hidden
// temporary name in the destination's folder) and takes the destination's name only when it is
// complete, so a failed write, a full disk or a crash never leaves half a file where a whole one
// stood or was expected.
#pragma once

#include <string>
#include <sys/types.h>

namespace qm {

// The process's umask, read without changing it.
mode_t CurrentUmask();

// The permission bits of a result made from a file of mode `inputMode`, as cp gives a new copy:
// the read, write and execute bits less the umask (set-id and sticky bits are never passed on).
mode_t ResultMode(mode_t inputMode);
// The same with the umask given (a run reads it once rather than for every result).
mode_t ResultMode(mode_t inputMode, mode_t umask);

// Temporary names are ".<name>.qm<six letters or digits>-<pid>-<tag>", the tag telling this
// machine and its boot. Removes from `folder` (once per folder and process) every regular file
// of the user's by such a name whose process is gone: of this machine and boot with no process
// of that number, or of this machine and an earlier boot. Names of other machines stay.
// AtomicFile::create does it for the folder it writes into.
void RemoveStaleTemporaries(const std::string& folder);
std::string TemporaryNameTag();

class AtomicFile {
public:
    // What a symbolic link at the destination means. Follow: the file it points to is replaced
    // and the link stays (a document kept behind a link is updated where it really lies).
    // Replace: the link itself is replaced by the new file, nothing is written through it (a
    // planted link never redirects a run's result).
    enum class AtLink { Follow, Replace };
    // Whether commit() first waits for the data to reach the disk.
    enum class Sync { No, Yes };

    AtomicFile() = default;
    ~AtomicFile(); // discards a file that was not committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Starts the unfinished file for `destination` in the destination's folder: without a name
    // where the file system allows it, else under a fresh hidden name. It has the permission
    // bits `mode` from the start (exactly, no umask applied), or with -1 those of the file being
    // replaced, else those of a new file. An earlier unfinished file is discarded first. On
    // failure returns false and sets `error` to a message naming `destination`.
    bool create(const std::string& destination, AtLink atLink, std::string& error, int mode = -1);

    // Narrows the permission bits of the unfinished file to `mode` (a merge taking in a file
    // more private than the ones before). False when nothing is open or the change failed.
    bool restrictMode(mode_t mode);

    // The descriptor to write to; -1 when nothing is open.
    int fd() const { return m_fd; }

    // Closes the file and gives it the destination's name, replacing what stood there. False,
    // with a message naming the destination, when the sync, the close or the naming failed; the
    // unfinished file is gone then and the destination is as it was.
    bool commit(std::string& error, Sync sync = Sync::No);
    // Closes and removes the unfinished file; the destination stays as it was.
    void discard();

    // Tests choose the way of creation, whatever the file system and the privileges offer:
    // Named always takes a temporary name; ThroughProc names an unnamed file through /proc, as an
    // unprivileged process must; UnnamedLinkFails makes that naming fail, as where /proc is
    // missing.
    enum class Creation { Best, Named, ThroughProc, UnnamedLinkFails };
    static void setCreationForTesting(Creation creation);

private:
    bool linkUnnamed(const std::string& name);
    int commitUnnamed();
    int commitByCopy();
    int commitNamed();

    int m_fd = -1;
    bool m_unnamed = false;   // m_fd has no name yet (O_TMPFILE)
    int m_keptMode = -1;      // the permission bits of the file being replaced, -1 for none
    std::string m_requested;  // the destination as given, for messages
    std::string m_target;     // the name that the finished file takes
    std::string m_tempPath;   // the hidden name while there is one
};

} // namespace qm
