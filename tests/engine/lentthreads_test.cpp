// Threads lent to one piece of work after another: every share runs once, on a thread of its
// own, and the threads of an earlier piece serve the next.
#include "engine/lentthreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

TEST(LentThreads, EveryShareRunsOnceOnAThreadOfItsOwnAndThreadsAreLentAgain)
{
    std::set<std::thread::id> first;
    for (int round = 0; round < 3; ++round) {
        constexpr int kShares = 6;
        std::vector<std::atomic<int>> runs(kShares);
        std::mutex mutex;
        std::set<std::thread::id> ids;
        std::atomic<int> arrived{0};
        {
            qm::LentThreads threads(kShares, [&](int index) {
                runs[static_cast<std::size_t>(index)].fetch_add(1);
                {
                    const std::lock_guard lock(mutex);
                    ids.insert(std::this_thread::get_id());
                }
                // Every share waits for all the others: they run side by side, not in turn.
                arrived.fetch_add(1);
                while (arrived.load() < kShares)
                    std::this_thread::yield();
            });
            ASSERT_EQ(threads.count(), kShares);
            threads.wait();
            for (const std::atomic<int>& count : runs)
                EXPECT_EQ(count.load(), 1);
        }
        EXPECT_EQ(ids.size(), static_cast<std::size_t>(kShares));
        EXPECT_EQ(ids.count(std::this_thread::get_id()), 0u);
        if (round == 0) {
            first = ids;
            continue;
        }
        // Free again once the work was told it is done: the same threads take the next.
        EXPECT_EQ(ids, first) << round;
    }
}
