// Threads kept for the whole process and lent to one piece of work after another. A run over
// thousands of small files takes only milliseconds, and starting a thread for it (a stack mapped)
// and ending it (its pages given back, which every core running the process must hear of) would
// cost a good part of them, for each of its threads and each time it spreads work over the cores.
#pragma once

#include <functional>
#include <memory>

namespace qm {

// Work on threads of the process's set: work(i) for each i in [0, count), each on a thread of
// its own, begun at once (threads are started when too few are free). The destructor waits.
class LentThreads {
public:
    LentThreads(int count, std::function<void(int)> work);
    ~LentThreads();
    LentThreads(const LentThreads&) = delete;
    LentThreads& operator=(const LentThreads&) = delete;

    // How many threads took the work: fewer than asked when the system gave no more. work(i)
    // runs for i below that only.
    int count() const { return m_count; }
    // Returns once every work(i) has returned.
    void wait();

    struct Job;

private:
    std::shared_ptr<Job> m_job;
    int m_count = 0;
};

} // namespace qm
