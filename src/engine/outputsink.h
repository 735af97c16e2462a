// SPDX-License-Identifier: MIT
// Where a run's results go when they are not to be written: a run given an OutputSink makes no
// file and no folder; every result it would write (a modified copy, a part, the merge file) is
// handed to the sink byte for byte instead, through the same writers and the same code as a real
// run, so what the sink sees is exactly what the run would write. A sink that writesFiles()
// leaves the run writing as ever and is only told of each finished result and each folder made.
#pragma once

#include "engine/textform.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qm {

class OutputSink {
public:
    // One result being written. Destroyed without commit(), it was abandoned (the run would
    // have left nothing of it).
    class Output {
    public:
        virtual ~Output() = default;
        virtual void write(const char* data, std::size_t size) = 0;
        // Drops everything after `offset` (a merge cutting out the lines of a failed file).
        virtual void truncate(std::uint64_t offset) = 0;
        // The bytes that follow come from the listed input `input` (a merge, file by file).
        virtual void source(const std::string& input) {}
        // How the result is written (its line ends, its byte-order mark, UTF-16), told before its
        // first bytes.
        virtual void form(const TextForm& form) {}
        // The result is complete: the run would give it its name now.
        virtual void commit() = 0;
    };

    virtual ~OutputSink() = default;
    // Whether the run writes its results all the same (create() is then never called).
    virtual bool writesFiles() const { return false; }
    // A result for `path` is started. The writers of one run may call this from several threads.
    virtual std::unique_ptr<Output> create(const std::string& path) = 0;
    // A folder that does not exist and that the run would create (or, writing files, created).
    virtual void folder(const std::string& path) {}
    // Writing files: the result `path` is complete and stands under its name. `checksum` is
    // the XXH3-64 of its `size` bytes, when the writer could follow them all (0 and empty
    // otherwise).
    virtual void written(const std::string& path, std::uint64_t size, std::string_view checksum) {}
    // Writing files: the listed input at list position `index` was read through from its start
    // to its end, `size` bytes whose XXH3-64 is `checksum`.
    virtual void inputRead(int index, std::uint64_t size, std::uint64_t checksum) {}
    // Writing files: the listed input at list position `index` was opened, `size` bytes with
    // that modification time (nanoseconds since 1970).
    virtual void inputOpened(int index, std::uint64_t size, std::int64_t mtimeNs) {}
    // Writing files: the results this thread completes from now on, until fileEnded(), are those
    // of the listed file at `index`.
    virtual void fileBegun(int index) {}
    virtual void fileEnded() {}
    // Writing files: the listed file at `index` is the next in the run's order (list order, as
    // one file after another would take them), told on one thread in that order, at the latest
    // when the file is passed on and as soon as the run waits for it.
    virtual void nextInOrder(int index) {}
};

// Whether a run with this sink is a preview, writing nothing.
inline bool Previews(const OutputSink* sink)
{
    return sink && !sink->writesFiles();
}

} // namespace qm
