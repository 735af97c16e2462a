#include "base/atomicfile.h"

#include "base/fileio.h"
#include "base/message.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qm {

namespace {

std::atomic<AtomicFile::Creation> g_creation{AtomicFile::Creation::Best};
// Cleared once an unnamed file could not be given a name here (no /proc, no right to link by
// descriptor): later files take a temporary name from the start instead of being copied.
std::atomic<bool> g_unnamedLinks{true};
// Cleared once linking by descriptor was refused (it needs a privilege), so that later files go
// through /proc at once.
std::atomic<bool> g_emptyPathLinks{true};

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The start of a hidden name beside `path`: "dir/.name." (the name shortened so that a suffix
// still fits within the usual 255-byte limit).
std::string hiddenPrefix(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, start) + "." + path.substr(start, 200) + ".";
}

std::string randomSuffix()
{
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t r = 0;
    if (::getrandom(&r, sizeof r, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof r))
        r = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())
            ^ (static_cast<std::uint64_t>(::getpid()) << 32);
    r += counter.fetch_add(0x9E3779B97F4A7C15ull);
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string s(6, 'x');
    for (char& c : s) {
        c = kChars[r % 62];
        r /= 62;
    }
    return s;
}

} // namespace

// umask(2) can only be read by setting it, which would race with files other threads create.
mode_t CurrentUmask()
{
    if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(f);
        if (found)
            return static_cast<mode_t>(mask);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

mode_t ResultMode(mode_t inputMode)
{
    return inputMode & 0777 & ~CurrentUmask();
}

namespace {

// A fresh file under a hidden name beside `target`, with the permission bits `keptMode`, or
// when that is -1 those of a newly created file.
int createNamed(const std::string& target, int keptMode, std::string& name)
{
    const mode_t mode = keptMode >= 0 ? static_cast<mode_t>(keptMode) : (0666 & ~CurrentUmask());
    std::string pattern = hiddenPrefix(target) + "XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    // mkstemp makes the file private; give it the bits the finished file should have.
    if (::fchmod(fd, mode) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(pattern.c_str());
        errno = err;
        return -1;
    }
    name = std::move(pattern);
    return fd;
}

std::string cannotWrite(const std::string& path, int err)
{
    return "cannot write " + Quoted(path) + ": " + ErrnoText(err);
}

} // namespace

void AtomicFile::setCreationForTesting(Creation creation)
{
    g_creation = creation;
    g_unnamedLinks = true;
    g_emptyPathLinks = true;
}

AtomicFile::~AtomicFile()
{
    discard();
}

bool AtomicFile::create(const std::string& destination, AtLink atLink, std::string& error, int mode)
{
    discard();
    m_requested = destination;
    m_target = destination;
    struct stat st {};
    bool exists = ::lstat(m_target.c_str(), &st) == 0;
    if (exists && S_ISLNK(st.st_mode) && atLink == AtLink::Follow) {
        if (char* real = ::realpath(m_target.c_str(), nullptr)) {
            m_target = real;
            std::free(real);
            exists = ::lstat(m_target.c_str(), &st) == 0;
        }
    }
    // Without a mode of its own, a file that replaces another keeps that one's permission bits.
    if (mode >= 0)
        m_keptMode = mode & 07777;
    else
        m_keptMode = exists && S_ISREG(st.st_mode) ? static_cast<int>(st.st_mode & 07777) : -1;

    if (g_creation != Creation::Named && g_unnamedLinks) {
        // Created no wider than it will be: the umask can only narrow the bits asked for, and
        // they are set exactly before anything is written.
        const mode_t initial = m_keptMode >= 0 ? static_cast<mode_t>(m_keptMode) : 0666;
        m_fd = ::open(folderOf(m_target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, initial);
        if (m_fd >= 0) {
            m_unnamed = true;
            if (m_keptMode >= 0 && ::fchmod(m_fd, static_cast<mode_t>(m_keptMode)) != 0) {
                error = cannotWrite(m_requested, errno);
                discard();
                return false;
            }
            return true;
        }
        // Not offered by this file system (or the folder is unusable, which the named way
        // reports in the same words).
    }
    m_fd = createNamed(m_target, m_keptMode, m_tempPath);
    if (m_fd < 0) {
        error = cannotWrite(m_requested, errno);
        return false;
    }
    return true;
}

bool AtomicFile::restrictMode(mode_t mode)
{
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return false;
    const mode_t narrowed = st.st_mode & 07777 & mode;
    if (narrowed == (st.st_mode & 07777))
        return true;
    if (::fchmod(m_fd, narrowed) != 0)
        return false;
    m_keptMode = static_cast<int>(narrowed);
    return true;
}

bool AtomicFile::linkUnnamed(const std::string& name)
{
    if (g_creation == Creation::UnnamedLinkFails) {
        errno = ENOENT;
        return false;
    }
    if (g_creation != Creation::ThroughProc && g_emptyPathLinks) {
        if (::linkat(m_fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno == EEXIST)
            return false;
        if (errno == ENOENT || errno == EPERM)
            g_emptyPathLinks = false;
    }
    // Linking by descriptor needs a privilege; the descriptor's /proc entry needs none.
    const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool AtomicFile::commit(std::string& error, Sync sync)
{
    if (m_fd < 0) {
        error = "cannot write " + Quoted(m_requested) + ": it was not opened";
        return false;
    }
    int err = 0;
    if (sync == Sync::Yes && ::fsync(m_fd) != 0 && errno != EINVAL)
        err = errno;
    if (err == 0)
        err = m_unnamed ? commitUnnamed() : commitNamed();
    if (err != 0) {
        discard();
        error = cannotWrite(m_requested, err);
        return false;
    }
    m_tempPath.clear();
    m_unnamed = false;
    return true;
}

// Returns 0 or the errno of the failing step. Nothing of the unnamed file is left on failure
// but the descriptor (and a hidden name in m_tempPath), which commit() discards.
int AtomicFile::commitUnnamed()
{
    struct stat st {};
    if (::lstat(m_target.c_str(), &st) != 0 && errno == ENOENT) {
        // Nothing stands there: the finished file takes the name at once.
        if (linkUnnamed(m_target)) {
            m_unnamed = false;
            const int fd = m_fd;
            m_fd = -1;
            if (::close(fd) != 0) {
                const int err = errno;
                ::unlink(m_target.c_str());
                return err;
            }
            return 0;
        }
        if (errno != EEXIST)
            return commitByCopy();
    }
    const std::string prefix = hiddenPrefix(m_target);
    for (int attempt = 0; attempt < 32; ++attempt) {
        std::string name = prefix + randomSuffix();
        if (linkUnnamed(name)) {
            m_unnamed = false;
            m_tempPath = std::move(name);
            return commitNamed();
        }
        if (errno != EEXIST)
            return commitByCopy();
    }
    return EEXIST;
}

// The unnamed file cannot be linked here: its bytes go to a named temporary file instead.
int AtomicFile::commitByCopy()
{
    // The unnamed file already has the bits the result should have.
    struct stat st {};
    const int mode = ::fstat(m_fd, &st) == 0 ? static_cast<int>(st.st_mode & 07777) : m_keptMode;
    std::string name;
    const int fd = createNamed(m_target, mode, name);
    if (fd < 0)
        return errno;
    std::vector<char> buffer(1 << 16);
    off_t at = 0;
    for (;;) {
        const ssize_t got = ::pread(m_fd, buffer.data(), buffer.size(), at);
        if (got == 0)
            break;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || !WriteAll(fd, std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
            const int err = errno;
            ::close(fd);
            ::unlink(name.c_str());
            return err;
        }
        at += got;
    }
    g_unnamedLinks = false;
    ::close(m_fd);
    m_fd = fd;
    m_unnamed = false;
    m_tempPath = std::move(name);
    return commitNamed();
}

int AtomicFile::commitNamed()
{
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return errno;
    if (::rename(m_tempPath.c_str(), m_target.c_str()) != 0)
        return errno;
    m_tempPath.clear();
    return 0;
}

void AtomicFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
    m_unnamed = false;
}

} // namespace qm
