#include "viewer/find.h"

#include "base/fileio.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qm {

FindState& findState()
{
    static FindState state;
    return state;
}

void ResetFindAfterLoad(FindState& state)
{
    state.LastFindPos = 1;
    state.FindRestart = true;
}

bool SearchFile(const std::string& path, std::string_view needle)
{
    // Pipes, devices and sockets are passed over without being opened.
    std::string error;
    const int fd = OpenRegularFile(path, error);
    if (fd < 0)
        return false;
    if (needle.empty()) {
        ::close(fd);
        return true;
    }
    // A window of one block plus the needle's length less one, so that a match across two
    // blocks is still seen.
    const std::size_t block = std::max<std::size_t>(1 << 16, needle.size() * 2);
    std::vector<char> buf(block + needle.size());
    std::size_t kept = 0;
    bool found = false;
    for (;;) {
        const ssize_t got = ::read(fd, buf.data() + kept, block);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (got == 0)
            break;
        const std::size_t have = kept + static_cast<std::size_t>(got);
        const std::string_view window(buf.data(), have);
        if (window.find(needle) != std::string_view::npos) {
            found = true;
            break;
        }
        kept = std::min(have, needle.size() - 1);
        std::copy(buf.data() + have - kept, buf.data() + have, buf.data());
    }
    ::close(fd);
    return found;
}

} // namespace qm
