#include "engine/pooledrun.h"

#include "engine/lentthreads.h"
#include "engine/lineio.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace qm {

namespace {

// A merge's piece stays in memory up to this size; beyond it the rest goes to a scratch file.
constexpr std::size_t kPieceBuffer = 128 * 1024;
// How often the coordinating thread passes on byte progress while it waits.
constexpr auto kBytesInterval = std::chrono::milliseconds(40);

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// One listed file of the run, from the worker that takes it to the coordinating thread.
struct Slot {
    // Set once the worker is through with the file; what follows is the worker's until then and
    // the coordinating thread's afterwards.
    std::atomic<bool> done{false};
    // For the next entry of the file's group: kRunning until the file is finished (kFinished),
    // or kFollowerLeft once the next entry was left to this file's worker to take on.
    std::atomic<int> chain{0};
    // For a worker that took the file beyond the window: kWaiting while it sleeps for the window
    // to reach the file, kAdmitted once it has (or the run closes).
    std::atomic<int> gate{0};
    bool stopped = false;         // the stop reached the file before it was done
    bool began = false;           // ... after it had begun
    FileReport report;                   // what the worker's context gathered
    std::atomic<std::uint64_t> bytes{0}; // read so far
    std::unique_ptr<LineWriter> piece;   // the merge's piece
    bool opened = false;                 // the merge could open the file
    mode_t mode = 0;                     // and its permission bits
};

constexpr int kRunning = 0;
constexpr int kFollowerLeft = 1;
constexpr int kFinished = 2;
constexpr int kWaiting = 1;
constexpr int kAdmitted = 2;

// Workers take files in list order from one counter, without a lock: a file whose group has an
// earlier entry still unfinished is left to the worker of that entry, which takes it on when
// done, so no worker waits for another's file. The coordinating thread sleeps only when the next
// file to pass on is not done yet, and is woken only by the worker of that file.
class Pool {
public:
    explicit Pool(const PooledRun& p)
        : m_p(p), m_count(p.entries.size()), m_window(windowOf(p)), m_slots(new Slot[p.entries.size()]),
          m_before(p.entries.size(), kNone), m_follower(p.entries.size(), kNone)
    {
        // Positions in the run of the entries each must follow (a shard runs whole groups).
        std::vector<std::size_t> positionOf(p.files.size(), kNone);
        for (std::size_t position = 0; position < m_count; ++position)
            positionOf[p.entries[position]] = position;
        for (std::size_t position = 0; position < m_count; ++position) {
            const std::size_t after = p.order.after[p.entries[position]];
            if (after == RunOrder::kNone || positionOf[after] == kNone)
                continue;
            m_before[position] = positionOf[after];
            m_follower[positionOf[after]] = position;
        }
    }

    PooledOutcome run();

private:
    // A merge's pieces wait in memory, so few may; a copy leaves only its report waiting.
    static std::size_t windowOf(const PooledRun& p)
    {
        const std::size_t workers = static_cast<std::size_t>(p.workers);
        return p.merge ? workers * 2 + 2 : std::max<std::size_t>(workers * 4, 256);
    }

    void work();
    std::size_t claim();
    bool mayStart(std::size_t position);
    void runFile(std::size_t position, RunContext& context, FileOperation* operation, LineReader& reader,
                 std::string& out, Slot*& current);
    std::size_t finish(std::size_t position);
    void awaitFile(std::size_t position, std::uint64_t passedBytes);
    void movePassed(std::size_t passed);
    void admit(Slot& slot);
    void passOn(Slot& slot, std::size_t entry);
    void reportBytes(std::size_t position, std::uint64_t passedBytes);
    std::unique_ptr<LineWriter> takePiece();

    const PooledRun& m_p;
    const std::size_t m_count;
    // A worker starts a file at most this many places after the last one passed on, so that few
    // results wait to be passed on, whatever the order in which files finish.
    const std::size_t m_window;
    std::unique_ptr<Slot[]> m_slots;
    // By position: the position of the entry of the same group just before (kNone: none), and
    // of the one just after.
    std::vector<std::size_t> m_before;
    std::vector<std::size_t> m_follower;

    std::atomic<std::size_t> m_next{0};   // the next position to take
    std::atomic<std::size_t> m_passed{0}; // positions passed on
    std::atomic<bool> m_closing{false};
    // The coordinating thread sleeps here for the file at m_awaited (kNone when it does not).
    std::mutex m_doneMutex;
    std::condition_variable m_fileDone;
    std::atomic<std::size_t> m_awaited{kNone};

    std::mutex m_piecesMutex;
    std::vector<std::unique_ptr<LineWriter>> m_freePieces;
    std::string m_scratchFolder;
};

// The next position for this worker, or kNone when there is none or the run is closing.
std::size_t Pool::claim()
{
    if (m_closing.load(std::memory_order_relaxed))
        return kNone;
    const std::size_t position = m_next.fetch_add(1, std::memory_order_seq_cst);
    if (position >= m_count)
        return kNone;
    // Beyond the window the worker sleeps on the file's own gate: each move of the window lets
    // in one file, and only its worker is woken.
    std::atomic<int>& gate = m_slots[position].gate;
    const auto admitted = [&] {
        return m_closing.load(std::memory_order_seq_cst)
            || position < m_passed.load(std::memory_order_seq_cst) + m_window;
    };
    if (!admitted()) {
        gate.store(kWaiting, std::memory_order_seq_cst);
        while (!admitted())
            gate.wait(kWaiting, std::memory_order_seq_cst);
    }
    return m_closing.load(std::memory_order_relaxed) ? kNone : position;
}

// Whether the file may start now; if not, the worker of the entry before it takes it on.
bool Pool::mayStart(std::size_t position)
{
    const std::size_t before = m_before[position];
    if (before == kNone)
        return true;
    int expected = kRunning;
    return !m_slots[before].chain.compare_exchange_strong(expected, kFollowerLeft, std::memory_order_acq_rel);
}

// The file is done: the coordinating thread is woken if it waits for it. Returns the position of
// the next entry of its group when that was left to this worker, else kNone.
std::size_t Pool::finish(std::size_t position)
{
    Slot& slot = m_slots[position];
    slot.done.store(true, std::memory_order_seq_cst);
    if (m_awaited.load(std::memory_order_seq_cst) == position) {
        // Taken so that the coordinating thread is either asleep already or sees the file done.
        { const std::lock_guard lock(m_doneMutex); }
        m_fileDone.notify_one();
    }
    return slot.chain.exchange(kFinished, std::memory_order_acq_rel) == kFollowerLeft ? m_follower[position] : kNone;
}

// Under the pieces' mutex.
std::unique_ptr<LineWriter> Pool::takePiece()
{
    if (m_freePieces.empty())
        return std::make_unique<LineWriter>(false, kPieceBuffer);
    std::unique_ptr<LineWriter> piece = std::move(m_freePieces.back());
    m_freePieces.pop_back();
    return piece;
}

void Pool::runFile(std::size_t position, RunContext& context, FileOperation* operation, LineReader& reader,
                   std::string& out, Slot*& current)
{
    Slot& slot = m_slots[position];
    std::unique_ptr<LineWriter> piece;
    if (m_p.merge) {
        const std::lock_guard lock(m_piecesMutex);
        piece = takePiece();
    }
    current = &slot;
    const std::size_t entry = m_p.entries[position];
    const std::string& path = m_p.files[entry];
    if (context.stopRequested()) {
        slot.stopped = true;
    } else {
        slot.began = true;
        context.beginFile(static_cast<int>(entry));
        if (m_p.merge) {
            piece->createScratch(m_scratchFolder);
            slot.opened = ReadMergePiece(context, reader, out, path, *piece, slot.mode, m_p.merge->form());
        } else if (operation) {
            ProcessListedFile(*operation, path);
        }
        context.endFile();
        slot.stopped = context.stoppedReading();
        slot.report = context.takeReport();
    }
    current = nullptr;
    slot.piece = std::move(piece);
}

void Pool::work()
{
    Slot* current = nullptr;
    const RunCallbacks callbacks; // the report is taken from the context instead
    RunContext context(m_p.run, callbacks,
                       [&current](std::uint64_t bytes) { current->bytes.store(bytes, std::memory_order_relaxed); });
    const std::unique_ptr<FileOperation> operation = m_p.merge ? nullptr : m_p.makeOperation(context);
    LineReader reader(context.lineEnds, *context.encoding); // a merge's
    reader.setWatch(&context);
    std::string out;

    for (std::size_t position; (position = claim()) != kNone;) {
        // The file, then the later entries of its group that were left to this worker meanwhile.
        while (position != kNone && mayStart(position)) {
            runFile(position, context, operation.get(), reader, out, current);
            position = finish(position);
            if (m_closing.load(std::memory_order_relaxed))
                return;
        }
    }
}

// On the coordinating thread: returns once the file at `position` is done, passing on byte
// progress meanwhile when the caller takes it.
void Pool::awaitFile(std::size_t position, std::uint64_t passedBytes)
{
    Slot& slot = m_slots[position];
    if (slot.done.load(std::memory_order_acquire))
        return; // passOn() tells the sink that it is next
    // The file's results may go to the record as they are made, before it is passed on.
    if (OutputSink* sink = m_p.run.options.sink)
        sink->nextInOrder(static_cast<int>(m_p.entries[position]));
    const bool bytes = static_cast<bool>(m_p.callbacks->bytes);
    std::unique_lock lock(m_doneMutex);
    m_awaited.store(position, std::memory_order_seq_cst);
    while (!slot.done.load(std::memory_order_seq_cst)) {
        if (!bytes) {
            m_fileDone.wait(lock);
            continue;
        }
        m_fileDone.wait_for(lock, kBytesInterval);
        lock.unlock();
        reportBytes(position, passedBytes);
        lock.lock();
    }
    m_awaited.store(kNone, std::memory_order_relaxed);
}

// On the coordinating thread: the window moves on to the file `passed` places after its start,
// whose worker is woken if it waits.
void Pool::movePassed(std::size_t passed)
{
    m_passed.store(passed, std::memory_order_seq_cst);
    if (passed + m_window - 1 < m_count)
        admit(m_slots[passed + m_window - 1]);
}

void Pool::admit(Slot& slot)
{
    if (slot.gate.load(std::memory_order_seq_cst) != kWaiting)
        return;
    slot.gate.store(kAdmitted, std::memory_order_seq_cst);
    slot.gate.notify_one();
}

// On the coordinating thread: what the file did, where one run after another reports it.
void Pool::passOn(Slot& slot, std::size_t entry)
{
    m_p.run.beginFile(static_cast<int>(entry), false);
    // A merge's file that the stop reached adds nothing: the merge is dropped unfinished.
    if (m_p.merge && !slot.stopped)
        m_p.merge->appendPiece(m_p.files[entry], *slot.piece, slot.opened, slot.mode, std::move(slot.report));
    else
        m_p.run.absorb(std::move(slot.report), slot.stopped);
    if (slot.piece) {
        const std::lock_guard lock(m_piecesMutex);
        m_freePieces.push_back(std::move(slot.piece));
    }
    m_p.run.endFile();
    slot.report = FileReport();
}

// Bytes read so far: the files passed on, and those in hand as far as they are read.
void Pool::reportBytes(std::size_t position, std::uint64_t passedBytes)
{
    std::uint64_t done = passedBytes;
    const std::size_t limit = std::min(m_count, position + m_window);
    for (std::size_t p = position; p < limit; ++p) {
        const std::uint64_t size = m_p.run.sizeOf(m_p.entries[p]);
        done += std::min(m_slots[p].bytes.load(std::memory_order_relaxed), size);
    }
    m_p.run.doneBytes(done, static_cast<int>(m_p.entries[position]));
}

PooledOutcome Pool::run()
{
    if (m_p.merge)
        m_scratchFolder = m_p.merge->scratchFolder();
    // As many as the system gives.
    LentThreads threads(m_p.workers, [this](int) { work(); });
    PooledOutcome outcome;
    if (threads.count() == 0) {
        outcome.started = false;
        return outcome;
    }

    std::uint64_t passedBytes = 0;
    std::size_t position = 0;
    for (; position < m_count; ++position) {
        Slot& slot = m_slots[position];
        awaitFile(position, passedBytes);
        // A stop asked for by now comes before this file, as it would one file after another
        // (a finished copy stands all the same, and is reported after the stop).
        // A file the stop reached on its worker is reported as stopped, as one after another
        // would report it.
        if (slot.stopped || m_p.run.stopRequested()) {
            outcome.stopped = true;
            if (slot.stopped && slot.began) {
                passOn(slot, m_p.entries[position]);
                ++position;
            }
            break;
        }
        const std::size_t entry = m_p.entries[position];
        passOn(slot, entry);
        passedBytes += m_p.run.sizeOf(entry);
        ++outcome.files;
        if (m_p.callbacks->progress)
            m_p.callbacks->progress(std::min(outcome.files, m_p.total), m_p.total);
        movePassed(position + 1);
    }

    m_closing.store(true, std::memory_order_seq_cst);
    // Workers asleep beyond the window hold files after the last one taken within it.
    const std::size_t taken = std::min(m_next.load(std::memory_order_seq_cst), m_count);
    for (std::size_t p = std::min(m_passed.load(std::memory_order_relaxed) + m_window, taken); p < taken; ++p)
        admit(m_slots[p]);
    threads.wait();

    // Stopped: files from the stopped one on that had already finished stand complete; what they
    // did is reported as well (a merge drops all of it with the unfinished merge file).
    if (outcome.stopped && !m_p.merge) {
        for (std::size_t p = position; p < m_count; ++p) {
            Slot& slot = m_slots[p];
            if (!slot.done.load(std::memory_order_relaxed) || slot.stopped)
                continue;
            passOn(slot, m_p.entries[p]);
            ++outcome.files;
        }
    }
    return outcome;
}

} // namespace

PooledOutcome RunPooled(const PooledRun& pooled)
{
    Pool pool(pooled);
    return pool.run();
}

} // namespace qm
