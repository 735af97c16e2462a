/*
 * Reads and replaces whole files through descriptors, and reports a failure as a false or -1
 * result with a message naming the path. Reading goes through OpenRegularFile, which checks the
 * file type both by path and on the open descriptor before any byte is read. Replacing writes into
 * an AtomicFile with WriteAll and then commits it, so the destination keeps its old content until
 * commit.
 */
#include "base/fileio.h"

#include "base/atomicfile.h"
#include "base/message.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

std::string ErrnoText(int err)
{
    // strerror_r, not strerror: the text must not be overwritten by another thread's call.
    char buf[256];
    // This relies on the GNU form, which returns a pointer that may lead to a fixed text instead
    // of buf; the returned string copies it before buf goes away.
    return ::strerror_r(err, buf, sizeof buf);
}

namespace {

// Null stands for a regular file, so callers can test the result directly as "must be refused".
const char* kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return nullptr;
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

std::string notRegular(const std::string& path, const char* kind)
{
    return "cannot read " + Quoted(path) + ": it is " + kind;
}

} // namespace

std::string NonRegularKind(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return {};
    const char* kind = kindOf(st.st_mode);
    return kind ? kind : std::string();
}

int OpenRegularFile(const std::string& path, std::string& error)
{
    struct stat st {};
    return OpenRegularFile(path, error, st);
}

int OpenRegularFile(const std::string& path, std::string& error, struct stat& st, bool lookedAt)
{
    // Looked at before the open, so that no pipe or device is ever opened; and again after it,
    // in case the name was given to something else in between.
    if (!lookedAt && ::stat(path.c_str(), &st) == 0) {
        // A failed stat is not reported here: the open below then normally fails too and supplies
        // the errno text.
        if (const char* kind = kindOf(st.st_mode)) {
            error = notRegular(path, kind);
            return -1;
        }
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + Quoted(path) + ": " + ErrnoText(errno);
        return -1;
    }
    if (::fstat(fd, &st) != 0) {
        // The message is built before close, which may overwrite errno.
        error = "cannot read " + Quoted(path) + ": " + ErrnoText(errno);
        ::close(fd);
        return -1;
    }
    if (const char* kind = kindOf(st.st_mode)) {
        error = notRegular(path, kind);
        ::close(fd);
        return -1;
    }
    // Opened read-only with no other status flag, so clearing them all clears O_NONBLOCK.
    ::fcntl(fd, F_SETFL, 0);
    return fd;
}

bool ReadWholeFile(const std::string& path, std::string& data, std::string& error)
{
    // Cleared first, so a failed open leaves `data` empty; a read that fails later leaves the
    // bytes gathered so far.
    data.clear();
    const int fd = OpenRegularFile(path, error);
    if (fd < 0)
        return false;
    char buf[65536];
    for (;;) {
        ssize_t got = ::read(fd, buf, sizeof buf);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = "cannot read " + Quoted(path) + ": " + ErrnoText(errno);
            ::close(fd);
            return false;
        }
        data.append(buf, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return true;
}

bool WriteAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        ssize_t put = ::write(fd, data.data(), data.size());
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // After a short write only the rest is offered again: of 10 bytes with 4 taken, the next
        // call gets 6. Empty data succeeds without any write.
        data.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view data, std::string& error)
{
    AtomicFile file;
    if (!file.create(path, AtomicFile::AtLink::Follow, error))
        return false;
    if (!WriteAll(file.fd(), data)) {
        error = "cannot write " + Quoted(path) + ": " + ErrnoText(errno);
        return false; // the unfinished file goes with `file`
    }
    return file.commit(error, AtomicFile::Sync::Yes);
}

} // namespace qm
