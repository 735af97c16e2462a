// SPDX-License-Identifier: MIT
// For a test that must watch a run or stop it part way: while a DiskPace lives, the engine reads
// its inputs at the pace of a disk and each by one reader (no file cut into pieces), so that the
// run lasts long enough however fast the machine is.
#pragma once

#include "engine/lineio.h"
#include "engine/pieces.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <thread>

namespace qm::test {

class DiskPace {
public:
    explicit DiskPace(std::uint64_t bytesPerSecond = 200u << 20)
    {
        s_bytesPerSecond = bytesPerSecond;
        SetPieceSizesForTesting(std::numeric_limits<std::uint64_t>::max(), 0);
        LineReader::setReadFunctionForTesting(&read);
    }
    ~DiskPace()
    {
        LineReader::setReadFunctionForTesting(nullptr);
        SetPieceSizesForTesting(0, 0);
    }
    DiskPace(const DiskPace&) = delete;
    DiskPace& operator=(const DiskPace&) = delete;

private:
    static ssize_t read(int fd, void* data, std::size_t size)
    {
        const ssize_t got = ::read(fd, data, size);
        if (got > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(std::uint64_t(got) * 1'000'000 / s_bytesPerSecond));
        return got;
    }

    static inline std::atomic<std::uint64_t> s_bytesPerSecond{200u << 20};
};

} // namespace qm::test
