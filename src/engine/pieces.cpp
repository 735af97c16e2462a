// SPDX-License-Identifier: MIT
#include "engine/pieces.h"

#include "base/fileio.h"
#include "base/message.h"
#include "engine/checksum.h"
#include "engine/runcontext.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace qm {

namespace {

constexpr std::uint64_t kThreshold = 8u << 20;
constexpr std::uint64_t kPieceSize = 1u << 18;
// How much longer than four pieces a piece may grow to end where a line starts.
constexpr std::uint64_t kLongLine = 1u << 20;
// The free slots a worker that waits for one waits for (see Pieces::slotsAwaited).
constexpr std::size_t kSlotBatch = 4;

std::atomic<std::uint64_t> g_threshold{kThreshold};
std::atomic<std::uint64_t> g_pieceSize{kPieceSize};
std::atomic<std::uint64_t> g_piecedFiles{0};

// One pread(2), retried when interrupted: the bytes read, or -1.
ssize_t readAt(int fd, char* to, std::size_t size, std::uint64_t at)
{
    for (;;) {
        const ssize_t got = ::pread(fd, to, size, static_cast<off_t>(at));
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

// Whether a line starts at data[1] (data[-1], data[0], data[1] being the bytes before it and
// at it): after an LF that ends a CR LF or, with LF line ends, any LF, and after a CR that no LF
// follows. A lone LF is part of its line with CR LF line ends.
bool lineStartsAt(const char* data, bool lfLines)
{
    const char before = data[0];
    if (before == '\r')
        return data[1] != '\n';
    return before == '\n' && (lfLines || data[-1] == '\r');
}

// The first line start at or after `at` (> from + 1) and before `size`, or `size` when none is.
std::uint64_t nextLineStart(int fd, std::uint64_t at, std::uint64_t size, bool lfLines, std::string& window)
{
    constexpr std::size_t kWindow = 4096;
    window.resize(kWindow);
    std::uint64_t base = at - 2; // two bytes before the first position looked at
    while (base + 2 < size) {
        const ssize_t got = readAt(fd, window.data(), kWindow, base);
        if (got < 3)
            return size;
        const auto n = static_cast<std::size_t>(got);
        for (std::size_t j = 2; j < n; ++j)
            if (lineStartsAt(window.data() + j - 1, lfLines))
                return base + j;
        base += n - 2;
    }
    return size;
}

// The line ends in a piece (which ends where a line starts, or at the end of the file).
std::int64_t lineEnds(std::string_view data, bool lfLines)
{
    std::int64_t count = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c == '\r')
            ++count;
        else if (c == '\n' && lfLines && (i == 0 || data[i - 1] != '\r'))
            ++count;
    }
    return count;
}

class Pieces {
public:
    Pieces(const PiecedFile& file, std::vector<std::uint64_t> starts, std::uint64_t writeAlign)
        : m_file(file), m_starts(std::move(starts)), m_writeAlign(writeAlign), m_count(m_starts.size()),
          m_slots(std::min(m_count, file.workers.size() + 2 + kSlotBatch)), m_rowsBefore(m_count + 1, 0), m_lines(m_count, 0),
          m_counted(m_count, 0), m_inputChecksum(file.run && file.run->checksumsInput()),
          m_outputChecksum(file.outputChecksum != nullptr)
    {
    }

    PiecesOutcome run(std::string& error);

private:
    struct Slot {
        std::size_t piece = 0;
        // Under the mutex: the piece is read (its input stands), treated (its output stands).
        bool read = false;
        bool done = false;
        std::string input;
        std::string output;
        PieceResult result;
    };

    void work(PieceWorker& worker);
    // Under the mutex: takes the next piece into its slot.
    std::size_t take();
    // Reads, counts and treats piece k, taken by the caller.
    void treat(PieceWorker& worker, std::size_t k);
    // The writing thread: whether piece k was treated well, treating later pieces with `own`
    // while it is not.
    bool awaitPiece(std::size_t k, PieceWorker& own);
    bool readPiece(std::size_t k, Slot& slot);
    bool awaitRowsBefore(std::size_t k, std::int64_t lines);
    // The checksums follow the pieces in file order. There is no thread for them: the thread
    // that has just read (or treated) a piece checksums it, and the pieces after it that are
    // ready, unless another is at it already, which then comes to this piece too. The bytes are
    // still in that thread's cache, and no thread is woken for a piece's checksum.
    void checksumInputsReady();
    void checksumOutputsReady();
    void checksumReady(std::size_t& checksummed, bool& busy, bool Slot::*ready,
                       const std::function<void(std::size_t k, Slot& slot)>& checksum);
    // Under the mutex: pieces before this one are written and checksummed, so their slots are free.
    std::size_t released() const
    {
        std::size_t r = m_written;
        if (m_inputChecksum)
            r = std::min(r, m_inputsChecksummed);
        if (m_outputChecksum)
            r = std::min(r, m_outputsChecksummed);
        return r;
    }
    Slot& slotOf(std::size_t k) { return m_slots[k % m_slots.size()]; }
    // Under the mutex: slots free for pieces not yet taken.
    std::size_t freeSlots() const { return released() + m_slots.size() - m_next; }
    // Under the mutex: the free slots a waiting worker waits for. Waking a thread costs the
    // waker microseconds, and the writing thread, which frees most slots, sets the pace: a worker
    // that found no free slot waits for a few and then takes them one after another, so the
    // writing thread wakes one worker for every few pieces rather than one for each.
    std::size_t slotsAwaited() const { return std::min(kSlotBatch, m_count - std::min(m_next, m_count - 1)); }
    // Sets one of the counters that free slots, and wakes whom that concerns.
    void advance(std::size_t& counter, std::size_t value)
    {
        std::size_t wakes = 0;
        {
            std::lock_guard lock(m_mutex);
            wakes = setCounter(counter, value);
        }
        wake(wakes);
    }
    // Under the mutex: sets the counter, giving how many waiting workers that concerns.
    std::size_t setCounter(std::size_t& counter, std::size_t value)
    {
        const std::size_t before = freeSlots();
        counter = value;
        const std::size_t after = freeSlots();
        const std::size_t awaited = slotsAwaited();
        return after / awaited - before / awaited;
    }
    void wake(std::size_t wakes)
    {
        if (wakes == 1)
            m_slotFree.notify_one();
        else if (wakes > 1)
            m_slotFree.notify_all();
        m_pieceDone.notify_one(); // the writing thread may wait for the checksums at the end
    }
    void wakeAll()
    {
        m_slotFree.notify_all();
        m_rowsKnownChanged.notify_all();
        m_pieceDone.notify_all();
    }
    bool stopped() const { return m_file.run && m_file.run->stopRequested(); }

    const PiecedFile& m_file;
    const std::vector<std::uint64_t> m_starts;
    const std::uint64_t m_writeAlign; // see PiecedFile::write
    const std::size_t m_count;
    std::vector<Slot> m_slots; // piece k in slot k % size, reused once piece k is released

    // Each waits for its own: the workers for a free slot or the rows before their piece, the
    // writing thread for the next piece done and for the checksums at the end. Aborting wakes
    // every one.
    std::mutex m_mutex;
    std::condition_variable m_slotFree, m_rowsKnownChanged, m_pieceDone;
    std::size_t m_next = 0;            // the next piece to take
    std::size_t m_idleWorkers = 0;     // workers waiting for free slots
    std::size_t m_written = 0;         // pieces written
    bool m_abort = false;
    // Rows: the line ends of each piece once counted, and the rows before each piece as far as
    // all the pieces before it are counted (m_rowsBefore[0..m_rowsKnown]).
    std::vector<std::int64_t> m_rowsBefore;
    std::vector<std::int64_t> m_lines;
    std::vector<char> m_counted;
    std::size_t m_rowsKnown = 0;
    const bool m_inputChecksum;
    const bool m_outputChecksum;
    std::size_t m_inputsChecksummed = 0;
    std::size_t m_outputsChecksummed = 0;
    bool m_checksummingInputs = false; // a thread is at the input's checksum
    bool m_checksummingOutputs = false;
};

bool Pieces::readPiece(std::size_t k, Slot& slot)
{
    const std::uint64_t from = m_starts[k];
    const bool last = k + 1 == m_count;
    const std::uint64_t to = last ? m_file.size : m_starts[k + 1];
    const auto length = static_cast<std::size_t>(to - from);
    slot.input.resize(length);
    std::size_t got = 0;
    for (;;) {
        if (got == slot.input.size()) {
            if (!last)
                break;
            // The last piece reads on to the end, as a reader from the start would.
            slot.input.resize(got + 64 * 1024);
        }
        const ssize_t n = readAt(m_file.fd, slot.input.data() + got, slot.input.size() - got, from + got);
        if (n < 0) {
            slot.result.ok = false;
            slot.result.error = "cannot read " + Quoted(m_file.path) + ": " + ErrnoText(errno);
            return false;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    if (got < length && !last) {
        slot.result.ok = false;
        slot.result.error = "cannot read " + Quoted(m_file.path) + ": it became shorter while it was read";
        return false;
    }
    slot.input.resize(got);
    return true;
}

bool Pieces::awaitRowsBefore(std::size_t k, std::int64_t lines)
{
    std::unique_lock lock(m_mutex);
    m_lines[k] = lines;
    m_counted[k] = 1;
    bool moved = false;
    while (m_rowsKnown < m_count && m_counted[m_rowsKnown]) {
        m_rowsBefore[m_rowsKnown + 1] = m_rowsBefore[m_rowsKnown] + m_lines[m_rowsKnown];
        ++m_rowsKnown;
        moved = true;
    }
    if (moved)
        m_rowsKnownChanged.notify_all();
    m_rowsKnownChanged.wait(lock, [&] { return m_abort || m_rowsKnown >= k; });
    return !m_abort;
}

void Pieces::checksumReady(std::size_t& checksummed, bool& busy, bool Slot::*ready,
                           const std::function<void(std::size_t k, Slot& slot)>& checksum)
{
    std::unique_lock lock(m_mutex);
    if (busy)
        return;
    busy = true;
    for (;;) {
        const std::size_t k = checksummed;
        if (m_abort || k >= m_count)
            break;
        Slot& slot = slotOf(k);
        if (!(slot.*ready && slot.piece == k))
            break;
        lock.unlock();
        checksum(k, slot);
        lock.lock();
        const std::size_t wakes = setCounter(checksummed, k + 1);
        lock.unlock();
        wake(wakes);
        lock.lock();
    }
    busy = false;
}

void Pieces::checksumInputsReady()
{
    checksumReady(m_inputsChecksummed, m_checksummingInputs, &Slot::read, [this](std::size_t k, Slot& slot) {
        m_file.run->readData(m_starts[k], slot.input.data(), slot.input.size());
    });
}

void Pieces::checksumOutputsReady()
{
    checksumReady(m_outputsChecksummed, m_checksummingOutputs, &Slot::done, [this](std::size_t, Slot& slot) {
        ChecksumUpdate(m_file.outputChecksum, slot.output.data(), slot.output.size());
    });
}

std::size_t Pieces::take()
{
    const std::size_t k = m_next++;
    Slot& taken = slotOf(k);
    taken.piece = k;
    taken.read = false;
    taken.done = false;
    return k;
}

void Pieces::work(PieceWorker& worker)
{
    for (;;) {
        std::size_t k = 0;
        {
            std::unique_lock lock(m_mutex);
            if (!m_abort && m_next < m_count && freeSlots() == 0) {
                ++m_idleWorkers;
                m_slotFree.wait(lock, [&] { return m_abort || m_next >= m_count || freeSlots() >= slotsAwaited(); });
                --m_idleWorkers;
            }
            if (m_abort || m_next >= m_count)
                return;
            k = take();
        }
        treat(worker, k);
    }
}

void Pieces::treat(PieceWorker& worker, std::size_t k)
{
    Slot& slot = slotOf(k);
    slot.result = PieceResult();
    slot.output.clear();
    bool ok = !stopped();
    if (!ok) {
        slot.result.ok = false;
        slot.result.error = "reading " + Quoted(m_file.path) + " was stopped";
    }
    ok = ok && readPiece(k, slot);
    if (ok) {
        {
            std::lock_guard lock(m_mutex);
            slot.read = true;
        }
        if (m_inputChecksum)
            checksumInputsReady();
    }
    std::int64_t rowsBefore = 0;
    if (ok && m_file.countsRows) {
        ok = awaitRowsBefore(k, lineEnds(slot.input, m_file.form.lfLines));
        rowsBefore = m_rowsBefore[k];
    }
    if (ok && rowsBefore < m_file.lastRow) {
        slot.output.reserve(slot.input.size() + slot.input.size() / 16);
        worker.treatPiece(slot.input, rowsBefore, slot.output, slot.result);
    }
    const bool failed = !ok || !slot.result.ok;
    {
        std::lock_guard lock(m_mutex);
        slot.done = true;
        if (failed)
            m_abort = true; // nothing after a failed piece is of use
    }
    if (failed) {
        wakeAll();
        return;
    }
    m_pieceDone.notify_one();
    if (m_outputChecksum)
        checksumOutputsReady();
}

bool Pieces::awaitPiece(std::size_t k, PieceWorker& own)
{
    Slot& slot = slotOf(k);
    for (;;) {
        std::size_t taken = 0;
        {
            std::unique_lock lock(m_mutex);
            const auto ready = [&] { return m_abort || (slot.done && slot.piece == k); };
            // Rather than wait, the writing thread treats a piece itself: the one it waits for
            // when no worker took it yet, or the next one when every worker is busy (on few cores
            // the workers alone leave it idle). While workers wait for slots it leaves the pieces
            // to them: a piece it treats keeps it from writing the ones done meanwhile.
            const auto mayTake = [&] {
                return m_next < m_count && freeSlots() > 0 && (m_next == k || m_idleWorkers == 0);
            };
            if (!ready() && !mayTake())
                m_pieceDone.wait(lock, [&] { return ready() || mayTake(); });
            if (ready())
                return !m_abort && slot.result.ok;
            taken = take();
        }
        treat(own, taken);
    }
}

PiecesOutcome Pieces::run(std::string& error)
{
    std::vector<std::thread> threads;
    for (PieceWorker* worker : std::span(m_file.workers).first(m_file.workers.size() - 1)) {
        try {
            threads.emplace_back(&Pieces::work, this, std::ref(*worker));
        } catch (const std::system_error&) {
            break; // as many as the system gives
        }
    }
    if (threads.empty())
        return PiecesOutcome::NotStarted;

    PiecesOutcome outcome = PiecesOutcome::Done;
    std::string_view held; // the end of the last piece's result, still in its slot
    std::uint64_t at = m_file.written; // where it goes in the file
    for (std::size_t k = 0; k < m_count; ++k) {
        Slot& slot = slotOf(k);
        if (!awaitPiece(k, *m_file.workers.back())) {
            outcome = PiecesOutcome::Failed;
            break;
        }
        const std::string_view output = slot.output;
        std::size_t cut = output.size();
        const std::uint64_t end = at + held.size() + output.size();
        const std::uint64_t boundary = end - end % m_writeAlign;
        if (k + 1 < m_count && boundary > at + held.size())
            cut = static_cast<std::size_t>(boundary - at - held.size());
        m_file.write(held, output.substr(0, cut));
        at += held.size() + cut;
        held = output.substr(cut);
        m_file.treated(slot.result);
        if (m_file.run)
            m_file.run->read(slot.input.size());
        advance(m_written, held.empty() ? k + 1 : k); // a held end keeps its slot
    }
    if (outcome == PiecesOutcome::Done) {
        // The checksums catch up with the last pieces.
        std::unique_lock lock(m_mutex);
        m_pieceDone.wait(lock, [&] { return m_abort || released() == m_count; });
        if (m_abort)
            outcome = PiecesOutcome::Failed;
    }
    {
        std::lock_guard lock(m_mutex);
        m_abort = true; // every thread ends now
    }
    wakeAll();
    for (std::thread& thread : threads)
        thread.join();
    if (outcome == PiecesOutcome::Failed) {
        // What the first piece that failed says.
        const Slot* first = nullptr;
        for (const Slot& slot : m_slots)
            if (slot.done && !slot.result.ok && (!first || slot.piece < first->piece))
                first = &slot;
        error = first ? first->result.error : "reading " + Quoted(m_file.path) + " was stopped";
    }
    return outcome;
}

} // namespace

bool WorthPieces(std::uint64_t size)
{
    return size >= g_threshold.load(std::memory_order_relaxed);
}

void SetPieceSizesForTesting(std::uint64_t threshold, std::uint64_t pieceSize)
{
    g_threshold = threshold > 0 ? threshold : kThreshold;
    g_pieceSize = pieceSize >= 16 ? pieceSize : kPieceSize;
}

std::uint64_t PiecedFilesForTesting()
{
    return g_piecedFiles.load();
}

PiecesOutcome TreatInPieces(const PiecedFile& file, std::string& error)
{
    if (file.workers.size() < 2)
        return PiecesOutcome::NotStarted;
    const std::uint64_t pieceSize = g_pieceSize.load(std::memory_order_relaxed);
    // A piece is held in memory whole: a file with a line much longer than a piece is read as
    // usual instead, which streams such a line.
    const std::uint64_t longest = pieceSize * 4 + kLongLine;
    std::vector<std::uint64_t> starts{file.from};
    std::string window;
    for (std::uint64_t at = file.from + pieceSize; at < file.size; at += pieceSize) {
        if (at <= starts.back())
            continue; // the line before reaches past here
        const std::uint64_t before = std::min(file.size, starts.back() + longest);
        const std::uint64_t start = nextLineStart(file.fd, at, before, file.form.lfLines, window);
        if (start >= before && before < file.size)
            return PiecesOutcome::NotStarted;
        if (start >= file.size)
            break;
        starts.push_back(start);
    }
    if (file.size - starts.back() > longest)
        return PiecesOutcome::NotStarted;
    // The results are written in runs that end at multiples of the piece size (see PiecedFile::write).
    Pieces pieces(file, std::move(starts), pieceSize);
    const PiecesOutcome outcome = pieces.run(error);
    if (outcome != PiecesOutcome::NotStarted)
        ++g_piecedFiles;
    return outcome;
}

} // namespace qm
