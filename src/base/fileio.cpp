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
    return ::strerror_r(err, buf, sizeof buf);
}

bool ReadWholeFile(const std::string& path, std::string& data, std::string& error)
{
    data.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + Quoted(path) + ": " + ErrnoText(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        error = "cannot read " + Quoted(path) + ": it is a folder";
        return false;
    }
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
