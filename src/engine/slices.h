// SPDX-License-Identifier: MIT
// Work over many paths at once: looking at thousands of files (stat(2), real paths) costs
// microseconds each, which a run over small files would otherwise spend on one thread before
// its first file is opened.
#pragma once

#include "engine/lentthreads.h"

#include <algorithm>
#include <cstddef>

namespace qm {

int AvailableCores();

// Calls work(begin, end) for contiguous slices that together cover [0, count) once, on as many
// threads as there are cores (the caller's among them), each slice at least `leastSlice` long.
// `work` must be safe to call on several threads for different slices. The threads are lent
// (LentThreads), not started for the work.
template <typename Work>
void ForEachSlice(std::size_t count, std::size_t leastSlice, Work&& work)
{
    const std::size_t cores = static_cast<std::size_t>(std::max(AvailableCores(), 1));
    const std::size_t slices = std::min(cores, count / std::max<std::size_t>(leastSlice, 1));
    if (slices <= 1) {
        work(std::size_t{0}, count);
        return;
    }
    const auto begin = [&](std::size_t slice) { return count * slice / slices; };
    LentThreads threads(static_cast<int>(slices - 1), [&](int index) {
        const auto slice = static_cast<std::size_t>(index) + 1;
        work(begin(slice), begin(slice + 1));
    });
    work(std::size_t{0}, begin(1));
    // Slices no thread could be had for: here, then.
    for (std::size_t slice = static_cast<std::size_t>(threads.count()) + 1; slice < slices; ++slice)
        work(begin(slice), begin(slice + 1));
    threads.wait();
}

} // namespace qm
