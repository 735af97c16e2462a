// A named pipe for tests of code that must never open one for reading. Opening a pipe nobody
// writes to waits for ever; so while the guard lives it keeps trying to open the pipe for
// writing without waiting, which succeeds only once a reader has it open. It then records that
// a reader was there and closes its end, so the reader sees the end of the file and the test
// fails instead of hanging.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::test {

class FifoGuard {
public:
    explicit FifoGuard(std::string path) : m_path(std::move(path))
    {
        m_made = ::mkfifo(m_path.c_str(), 0600) == 0;
        m_watch = std::thread([this] {
            while (!m_stop.load()) {
                const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    m_readerSeen.store(true);
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~FifoGuard()
    {
        m_stop.store(true);
        m_watch.join();
        ::unlink(m_path.c_str());
    }
    FifoGuard(const FifoGuard&) = delete;
    FifoGuard& operator=(const FifoGuard&) = delete;

    bool made() const { return m_made; }
    const std::string& path() const { return m_path; }
    // True when something opened the pipe for reading while the guard watched.
    bool readerSeen() const { return m_readerSeen.load(); }

private:
    std::string m_path;
    bool m_made = false;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_readerSeen{false};
    std::thread m_watch;
};

} // namespace qm::test
