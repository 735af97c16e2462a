#include "base/atomicfile.h"

#include "base/fileio.h"
#include "base/message.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <signal.h>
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

std::uint32_t hashOfFile(const char* path, const char* fallback)
{
    std::string text = fallback;
    if (std::FILE* f = std::fopen(path, "re")) {
        char line[128] = {};
        if (std::fgets(line, sizeof line, f))
            text = line;
        std::fclose(f);
    }
    std::uint32_t hash = 2166136261u;
    for (const char c : text)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

// The end of every temporary name: "-<pid>-<tag>".
std::string ownSuffix()
{
    return "-" + std::to_string(::getpid()) + "-" + TemporaryNameTag();
}

bool isHex(std::string_view text)
{
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return !text.empty();
}

// Whether `name` is one of our temporary names left by a process that is gone: ".<name>.qm"
// followed by six letters or digits, "-<pid>-" and the tag of this machine with its boot, or of
// this machine with an earlier boot (then no process of it can still be running).
bool staleTemporaryName(std::string_view name, const std::string& tag)
{
    if (name.empty() || name[0] != '.')
        return false;
    const std::size_t qm = name.rfind(".qm");
    if (qm == std::string_view::npos || qm == 0)
        return false;
    std::string_view rest = name.substr(qm + 3);
    if (rest.size() < 6 + 3 + 8 || rest[6] != '-')
        return false;
    for (std::size_t i = 0; i < 6; ++i)
        if (!std::isalnum(static_cast<unsigned char>(rest[i])))
            return false;
    rest.remove_prefix(7);
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || rest.size() - dash - 1 != 8 || !isHex(rest.substr(dash + 1)))
        return false;
    long pid = 0;
    for (const char c : rest.substr(0, dash)) {
        if (c < '0' || c > '9' || pid > 100000000)
            return false;
        pid = pid * 10 + (c - '0');
    }
    const std::string_view fileTag = rest.substr(dash + 1);
    if (fileTag.substr(0, 4) != std::string_view(tag).substr(0, 4))
        return false; // another machine's: its process may well be running
    if (fileTag.substr(4) != std::string_view(tag).substr(4))
        return true;
    return pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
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
    return ResultMode(inputMode, CurrentUmask());
}

mode_t ResultMode(mode_t inputMode, mode_t umask)
{
    return inputMode & 0777 & ~umask;
}

namespace {

// A fresh file under a hidden name beside `target`, with the permission bits `keptMode`, or
// when that is -1 those of a newly created file.
int createNamed(const std::string& target, int keptMode, std::string& name)
{
    const mode_t mode = keptMode >= 0 ? static_cast<mode_t>(keptMode) : (0666 & ~CurrentUmask());
    const std::string suffix = ownSuffix();
    std::string pattern = hiddenPrefix(target) + "qmXXXXXX" + suffix;
    const int fd = ::mkostemps(pattern.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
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

std::string TemporaryNameTag()
{
    static const std::string tag = [] {
        char text[16];
        std::snprintf(text, sizeof text, "%04x%04x", hashOfFile("/etc/machine-id", "") & 0xFFFF,
                      hashOfFile("/proc/sys/kernel/random/boot_id", "") & 0xFFFF);
        return std::string(text);
    }();
    return tag;
}

void RemoveStaleTemporaries(const std::string& folder)
{
    static std::mutex mutex;
    static std::set<std::string> swept;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!swept.insert(folder).second)
            return;
    }
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const std::string tag = TemporaryNameTag();
    const int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!staleTemporaryName(entry->d_name, tag))
            continue;
        struct stat st {};
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
            && st.st_uid == ::geteuid())
            ::unlinkat(fd, entry->d_name, 0);
    }
    ::closedir(dir);
}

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
    // What stands at the destination matters only for a link to follow or bits to keep.
    bool exists = (atLink == AtLink::Follow || mode < 0) && ::lstat(m_target.c_str(), &st) == 0;
    if (exists && S_ISLNK(st.st_mode) && atLink == AtLink::Follow) {
        if (char* real = ::realpath(m_target.c_str(), nullptr)) {
            m_target = real;
            std::free(real);
            exists = ::lstat(m_target.c_str(), &st) == 0;
        }
    }
    RemoveStaleTemporaries(folderOf(m_target));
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
            // Mostly the umask (or the folder's default ACL) left the bits as asked: a look costs
            // less than a change, which the file system writes to its journal.
            struct stat made {};
            if (m_keptMode >= 0 && (::fstat(m_fd, &made) != 0 || static_cast<int>(made.st_mode & 07777) != m_keptMode)
                && ::fchmod(m_fd, static_cast<mode_t>(m_keptMode)) != 0) {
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
    if (m_fd < 0)
        return false;
    // Bits set exactly (at creation or here) are known; others are looked up.
    mode_t current = static_cast<mode_t>(m_keptMode);
    if (m_keptMode < 0) {
        struct stat st {};
        if (::fstat(m_fd, &st) != 0)
            return false;
        current = st.st_mode & 07777;
    }
    const mode_t narrowed = current & mode;
    if (narrowed == current)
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
    // Where nothing stands yet the finished file takes the name at once; where something does,
    // the link fails and the file takes a hidden name to be renamed over it.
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
    const std::string prefix = hiddenPrefix(m_target);
    for (int attempt = 0; attempt < 32; ++attempt) {
        std::string name = prefix + "qm" + randomSuffix() + ownSuffix();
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
