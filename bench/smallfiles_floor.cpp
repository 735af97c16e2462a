// The least a run over many small files can cost: only the system calls that such a run must
// make for each file, on one thread or several, without any text treatment. Each input is
// opened, looked at (fstat), read to its end and closed; its copy "<input>.modify" is created
// without a name in the input's folder and named when complete (O_TMPFILE and linkat, as the
// runner's results are), or created under its name at once (O_CREAT | O_EXCL), written in one
// call and closed. Threads take the files in turn from one counter.
//
//   smallfiles_floor THREADS tmpfile|excl LIST
//
// LIST holds one input path a line (CR LF or LF). Copies that exist already are reported as
// failures: remove them before each pass. Prints the seconds the pass took to stderr.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

enum class Creation { Unnamed, Exclusive };

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Folder descriptors by folder name, opened once: the runner's results go beside their inputs.
struct Folders {
    std::vector<std::string> names;
    std::vector<int> fds;

    int of(const std::string& path)
    {
        const std::string folder = folderOf(path);
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == folder)
                return fds[i];
        const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        names.push_back(folder);
        fds.push_back(fd);
        return fd;
    }
};

bool copyOne(const std::string& input, int folderFd, Creation creation, std::vector<char>& buffer)
{
    const int in = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    std::size_t used = 0;
    for (;;) {
        if (used == buffer.size())
            buffer.resize(buffer.size() * 2);
        const ssize_t got = ::read(in, buffer.data() + used, buffer.size() - used);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ::close(in);
            if (got < 0)
                return false;
            break;
        }
        used += static_cast<std::size_t>(got);
    }
    const std::string output = input + ".modify";
    const mode_t mode = st.st_mode & 0777;
    const int out = creation == Creation::Unnamed
        ? ::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode)
        : ::open(output.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
    if (out < 0)
        return false;
    bool ok = ::write(out, buffer.data(), used) == static_cast<ssize_t>(used);
    if (ok && creation == Creation::Unnamed)
        ok = ::linkat(out, "", AT_FDCWD, output.c_str(), AT_EMPTY_PATH) == 0
            || ::linkat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(out)).c_str(), AT_FDCWD, output.c_str(),
                        AT_SYMLINK_FOLLOW)
                == 0;
    return ::close(out) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || (std::strcmp(argv[2], "tmpfile") != 0 && std::strcmp(argv[2], "excl") != 0)) {
        std::fprintf(stderr, "usage: smallfiles_floor THREADS tmpfile|excl LIST\n");
        return 2;
    }
    const int threads = std::max(1, std::atoi(argv[1]));
    const Creation creation = std::strcmp(argv[2], "tmpfile") == 0 ? Creation::Unnamed : Creation::Exclusive;
    std::vector<std::string> inputs;
    std::ifstream list(argv[3]);
    for (std::string line; std::getline(list, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            inputs.push_back(line);
    }
    Folders folders;
    std::vector<int> folderFds;
    for (const std::string& input : inputs)
        folderFds.push_back(folders.of(input));

    std::atomic<std::size_t> next{0};
    std::atomic<int> failed{0};
    const auto start = std::chrono::steady_clock::now();
    const auto work = [&] {
        std::vector<char> buffer(256 * 1024);
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < inputs.size();)
            if (!copyOne(inputs[i], folderFds[i], creation, buffer))
                failed.fetch_add(1, std::memory_order_relaxed);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& thread : pool)
        thread.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "%zu files on %d threads (%s): %.4f s, %d failed\n", inputs.size(), threads, argv[2],
                 seconds, failed.load());
    return failed.load() == 0 ? 0 : 1;
}
