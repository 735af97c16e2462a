// SPDX-License-Identifier: MIT
// One big file on every core. A file whose lines do not depend on each other is cut where lines
// start into pieces of a quarter of a megabyte; worker threads read and treat the pieces at
// once, each into memory of its own, and the calling thread writes their results in file
// order (treating pieces too while the next one to write is not ready), so the result is byte
// for byte the one of reading the file from start to end. Row
// numbers stay exact: each piece counts its line ends before it is treated, and its first row
// follows the rows of the pieces before it. At most a few pieces more than there are workers
// are in hand at a time, so memory stays bounded whatever the file's size.
#pragma once

#include "engine/textform.h"

#include <xxhash.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class RunContext;

// What treating one piece gave.
struct PieceResult {
    std::int64_t changed = 0;      // as the page counts it (changed lines or replacements)
    std::int64_t notes = 0;        // lines the page noted (a search that gave up)
    std::int64_t firstNoteRow = 0; // the first of them
    bool ok = true;                // false: error says why
    std::string error;
};

// Treats pieces, on one thread at a time.
class PieceWorker {
public:
    virtual ~PieceWorker() = default;
    // Treats the lines of `data` (whole lines, the last one perhaps without its line end only
    // when the piece ends the file), the first being row rowsBefore + 1, writing the result to
    // `output` (emptied first).
    virtual void treatPiece(std::string_view data, std::int64_t rowsBefore, std::string& output,
                            PieceResult& result) = 0;
};

struct PiecedFile {
    int fd = -1;               // the open input, read with pread(2) at any offset
    std::string path;          // for messages
    std::uint64_t from = 0;    // where its lines start (after a byte-order mark)
    std::uint64_t size = 0;    // its size when opened; the last piece reads on to its end
    TextForm form;             // its line ends, as the file's reader found them
    bool countsRows = false;   // whether the treatment needs row numbers
    // Pieces whose first row comes after this one are not treated (taking rows out ends there).
    std::int64_t lastRow = INT64_MAX;
    RunContext* run = nullptr; // the stop, the bytes read and the input's checksum
    // The result's checksum, fed with the pieces' results in order (null for none).
    XXH3_state_t* outputChecksum = nullptr;
    // One for each thread that treats pieces, the calling thread's last (at least two).
    std::vector<PieceWorker*> workers;
    // The result's bytes before the first piece's (a byte-order mark).
    std::uint64_t written = 0;
    // Called on the calling thread with the results' bytes in file order, two runs at a time:
    // the end of a piece's result waits to go with the next one's, so that every write but the
    // last ends at a multiple of the piece size in the file where it can (the kernel then keeps
    // the file's pages in large blocks, which cost it far less than blocks cut anywhere).
    std::function<void(std::string_view first, std::string_view second)> write;
    // Called on the calling thread with each piece's result, in file order, once it was written.
    std::function<void(const PieceResult& result)> treated;
};

enum class PiecesOutcome {
    Done,       // every piece was treated and written
    Failed,     // a piece could not be read or treated (error says why), or the run was stopped
    NotStarted, // no thread could be had: nothing was read, the file is to be read as usual
};

PiecesOutcome TreatInPieces(const PiecedFile& file, std::string& error);

// Whether a file of `size` bytes is large enough to be cut.
bool WorthPieces(std::uint64_t size);

// Tests cut small files into small pieces: files from `threshold` bytes on, pieces of about
// `pieceSize` bytes (0 and 0 restore the usual sizes).
void SetPieceSizesForTesting(std::uint64_t threshold, std::uint64_t pieceSize);
// The files treated in pieces so far (by every run of the process).
std::uint64_t PiecedFilesForTesting();

} // namespace qm
