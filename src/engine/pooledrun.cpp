#include "engine/pooledrun.h"

#include "engine/lineio.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace qm {

namespace {

// A merge's piece stays in memory up to this size; beyond it the rest goes to a scratch file.
constexpr std::size_t kPieceBuffer = 128 * 1024;
// How often the coordinating thread passes on byte progress while it waits.
constexpr auto kBytesInterval = std::chrono::milliseconds(40);

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// One listed file of the run, from the worker that takes it to the coordinating thread.
struct Slot {
    enum class State { Waiting, Running, Done };
    State state = State::Waiting; // under the pool's mutex
    bool stopped = false;         // the stop reached the file before it was done
    bool began = false;           // ... after it had begun
    FileReport report;                   // what the worker's context gathered
    std::atomic<std::uint64_t> bytes{0}; // read so far
    std::unique_ptr<LineWriter> piece;   // the merge's piece
    bool opened = false;                 // the merge could open the file
    mode_t mode = 0;                     // and its permission bits
};

class Pool {
public:
    explicit Pool(const PooledRun& p)
        : m_p(p), m_count(p.entries.size()), m_window(windowOf(p)),
          m_slots(new Slot[p.entries.size()]), m_finished(p.files.size(), 0)
    {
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
    std::size_t nextStartable();
    void passOn(Slot& slot, std::size_t entry);
    void reportBytes(std::size_t position, std::uint64_t passedBytes);
    std::unique_ptr<LineWriter> takePiece();

    const PooledRun& m_p;
    const std::size_t m_count;
    // A worker starts a file at most this many places after the last one passed on, so that few
    // results wait to be passed on, whatever the order in which files finish.
    const std::size_t m_window;
    std::unique_ptr<Slot[]> m_slots;
    std::vector<char> m_finished; // by list position: finished, for the files that wait for it

    std::mutex m_mutex;
    std::condition_variable m_workChanged; // for the workers: the window moved, or closing
    std::condition_variable m_fileDone;    // for the coordinating thread
    std::size_t m_passed = 0;              // slots passed on
    std::size_t m_scanFrom = 0;            // no waiting slot before this one
    // Wake-ups are given only to whom waits: the workers waiting for a file to take, and the
    // slot the coordinating thread waits for (kNone when it does not wait).
    int m_idleWorkers = 0;
    std::size_t m_awaited = kNone;
    bool m_closing = false;
    std::vector<std::unique_ptr<LineWriter>> m_freePieces;
    std::string m_scratchFolder;
};

// Under the mutex: the first slot within the window whose file may start now, or kNone.
std::size_t Pool::nextStartable()
{
    while (m_scanFrom < m_count && m_slots[m_scanFrom].state != Slot::State::Waiting)
        ++m_scanFrom;
    const std::size_t limit = std::min(m_count, m_passed + m_window);
    for (std::size_t position = m_scanFrom; position < limit; ++position) {
        if (m_slots[position].state != Slot::State::Waiting)
            continue;
        const std::size_t after = m_p.order.after[m_p.entries[position]];
        if (after == RunOrder::kNone || m_finished[after])
            return position;
    }
    return kNone;
}

// Under the mutex.
std::unique_ptr<LineWriter> Pool::takePiece()
{
    if (m_freePieces.empty())
        return std::make_unique<LineWriter>(false, kPieceBuffer);
    std::unique_ptr<LineWriter> piece = std::move(m_freePieces.back());
    m_freePieces.pop_back();
    return piece;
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

    for (;;) {
        std::size_t position = kNone;
        std::unique_ptr<LineWriter> piece;
        {
            std::unique_lock lock(m_mutex);
            while (!m_closing && (position = nextStartable()) == kNone) {
                ++m_idleWorkers;
                m_workChanged.wait(lock);
                --m_idleWorkers;
            }
            if (m_closing)
                return;
            m_slots[position].state = Slot::State::Running;
            if (m_p.merge)
                piece = takePiece();
        }
        Slot& slot = m_slots[position];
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
        bool awaited = false, idle = false;
        {
            std::lock_guard lock(m_mutex);
            slot.piece = std::move(piece);
            slot.state = Slot::State::Done;
            m_finished[entry] = 1;
            awaited = m_awaited == position;
            // A file of the same group may wait for this one.
            idle = m_idleWorkers > 0;
        }
        if (awaited)
            m_fileDone.notify_one();
        if (idle)
            m_workChanged.notify_all();
    }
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
        std::lock_guard lock(m_mutex);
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
    std::vector<std::thread> threads;
    for (int i = 0; i < m_p.workers; ++i) {
        try {
            threads.emplace_back(&Pool::work, this);
        } catch (const std::system_error&) {
            break; // as many as the system gives
        }
    }
    PooledOutcome outcome;
    if (threads.empty()) {
        outcome.started = false;
        return outcome;
    }

    const bool bytes = static_cast<bool>(m_p.callbacks->bytes);
    std::uint64_t passedBytes = 0;
    std::size_t position = 0;
    for (; position < m_count; ++position) {
        Slot& slot = m_slots[position];
        // The file's results may go to the record as they are made, before it is passed on.
        if (OutputSink* sink = m_p.run.options.sink)
            sink->nextInOrder(static_cast<int>(m_p.entries[position]));
        {
            std::unique_lock lock(m_mutex);
            while (slot.state != Slot::State::Done) {
                m_awaited = position;
                if (!bytes) {
                    m_fileDone.wait(lock);
                    continue;
                }
                m_fileDone.wait_for(lock, kBytesInterval);
                lock.unlock();
                reportBytes(position, passedBytes);
                lock.lock();
            }
            m_awaited = kNone;
        }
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
        bool idle = false;
        {
            std::lock_guard lock(m_mutex);
            m_passed = position + 1;
            idle = m_idleWorkers > 0;
        }
        if (idle)
            m_workChanged.notify_all();
    }

    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_workChanged.notify_all();
    for (std::thread& thread : threads)
        thread.join();

    // Stopped: files from the stopped one on that had already finished stand complete; what they
    // did is reported as well (a merge drops all of it with the unfinished merge file).
    if (outcome.stopped && !m_p.merge) {
        for (std::size_t p = position; p < m_count; ++p) {
            Slot& slot = m_slots[p];
            if (slot.state != Slot::State::Done || slot.stopped)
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
