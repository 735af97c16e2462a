#include "engine/lentthreads.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace qm {

struct LentThreads::Job {
    std::function<void(int)> work;
    std::mutex mutex;
    std::condition_variable done;
    int running = 0;

    void finished()
    {
        bool last = false;
        {
            const std::lock_guard lock(mutex);
            last = --running == 0;
        }
        if (last)
            done.notify_all();
    }
};

namespace {

// One thread of the set: it waits for a share of a job, does it, and is free again.
struct Thread {
    std::mutex mutex;
    std::condition_variable given;
    std::shared_ptr<LentThreads::Job> job;
    int index = 0;
};

class ThreadSet {
public:
    // Never destroyed: its threads wait on it until the process ends, also while static objects
    // are destroyed.
    static ThreadSet& get()
    {
        static ThreadSet* const set = new ThreadSet;
        return *set;
    }

    // Gives share `index` of `job` to a free thread, or to a new one. False when none could be had.
    bool lend(const std::shared_ptr<LentThreads::Job>& job, int index)
    {
        Thread* thread = nullptr;
        {
            const std::lock_guard lock(m_mutex);
            if (!m_free.empty()) {
                thread = m_free.back();
                m_free.pop_back();
            }
        }
        if (thread) {
            {
                const std::lock_guard lock(thread->mutex);
                thread->job = job;
                thread->index = index;
            }
            thread->given.notify_one();
            return true;
        }
        auto fresh = std::make_unique<Thread>();
        fresh->job = job;
        fresh->index = index;
        try {
            std::thread(&ThreadSet::serve, this, fresh.get()).detach();
        } catch (const std::system_error&) {
            return false;
        }
        fresh.release(); // the thread's own now, for as long as the process lives
        return true;
    }

private:
    void serve(Thread* thread)
    {
        for (;;) {
            std::shared_ptr<LentThreads::Job> job;
            int index = 0;
            {
                std::unique_lock lock(thread->mutex);
                thread->given.wait(lock, [thread] { return thread->job != nullptr; });
                job = std::move(thread->job);
                index = thread->index;
            }
            job->work(index);
            // Free again before the job is told, so that the next job finds the thread.
            {
                const std::lock_guard lock(m_mutex);
                m_free.push_back(thread);
            }
            job->finished();
        }
    }

    std::mutex m_mutex;
    std::vector<Thread*> m_free;
};

} // namespace

LentThreads::LentThreads(int count, std::function<void(int)> work) : m_job(std::make_shared<Job>())
{
    m_job->work = std::move(work);
    // Counted first: a share may end before the next one is given.
    m_job->running = count > 0 ? count : 0;
    while (m_count < count && ThreadSet::get().lend(m_job, m_count))
        ++m_count;
    for (int missing = count - m_count; missing > 0; --missing)
        m_job->finished();
}

LentThreads::~LentThreads()
{
    wait();
}

void LentThreads::wait()
{
    std::unique_lock lock(m_job->mutex);
    m_job->done.wait(lock, [this] { return m_job->running == 0; });
}

} // namespace qm
