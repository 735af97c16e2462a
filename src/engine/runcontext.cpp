/*
 * Turns the settings' codes into what a run does, and keeps the account of that run file by file.
 * A context takes its calls in order: measure before the first file, then for each file beginFile,
 * the reports of what was read, written or went wrong, and endFile, which hands the finished
 * report on. After endFile m_file is -1, and results then belong to the run as a whole. Contexts
 * made from another share its input identities, which tell whether a destination is itself a
 * listed input.
 */
#include "engine/runcontext.h"

#include "base/atomicfile.h"
#include "base/message.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <cstdio>
#include <sys/stat.h>

namespace qm {

// The codes are compared as exact text, so an empty or differently written code selects
// Branch::None. For whole files takeRangesOut makes no difference, yet it must still be "0" or
// "1".
Branch ChooseBranch(const TaskSettings& s)
{
    if (s.rangeMode == "1" && (s.takeRangesOut == "0" || s.takeRangesOut == "1"))
        return Branch::WholeFile;
    if (s.rangeMode == "2" && s.takeRangesOut == "0")
        return Branch::InPlace;
    if (s.rangeMode == "2" && s.takeRangesOut == "1")
        return Branch::TakeOut;
    return Branch::None;
}

namespace {

Operation insertOrFilter(const std::string& insertFilterCode)
{
    const std::string& c = insertFilterCode;
    if (c == "1") return Operation::InsertDate;
    if (c == "2") return Operation::InsertString;
    if (c == "3") return Operation::InsertFile;
    // Three codes give one operation, so code that must tell them apart has to look at
    // insertFilterCode again.
    if (c == "4" || c == "5" || c == "6") return Operation::Filter;
    return Operation::None;
}

// Divide by column works on whole lines and on lines taken out, range-row and range-column only
// on lines taken out.
Operation divideOrMerge(Branch branch, const std::string& divideMergeCode)
{
    const std::string& c = divideMergeCode;
    if (c == "1") return Operation::DivideByRow;
    if (c == "5") return Operation::Merge;
    if (c == "2" && branch != Branch::InPlace) return Operation::DivideByColumn;
    if (c == "3" && branch == Branch::TakeOut) return Operation::DivideByRangeRow;
    if (c == "4" && branch == Branch::TakeOut) return Operation::DivideByRangeColumn;
    return Operation::None;
}

} // namespace

// A branch of None wins over every page, so settings with unusable range codes write nothing.
Operation ChooseOperation(Branch branch, const TaskSettings& s)
{
    if (branch == Branch::None)
        return Operation::None;
    if (s.pageCode == "3")
        return Operation::Calculate;
    if (s.pageCode == "4")
        return Operation::Replace;
    if (s.pageCode == "5")
        return insertOrFilter(s.insertFilterCode);
    if (s.pageCode == "6")
        return divideOrMerge(branch, s.divideMergeCode);
    return Operation::None;
}

EntryOutput EntryOutputOf(Operation operation)
{
    switch (operation) {
    case Operation::None:
    case Operation::Merge:
        return EntryOutput::None;
    case Operation::DivideByRow:
    case Operation::DivideByColumn:
    case Operation::DivideByRangeRow:
    case Operation::DivideByRangeColumn:
        return EntryOutput::PartFolder;
    // An operation not listed above counts as one that writes a modified copy; one with another
    // kind of output needs its own case.
    default:
        return EntryOutput::ModifiedCopy;
    }
}

// The operation is worked out from the branch member, so the class must declare branch before
// operation. An encoding in the options wins over the task's, and its name is kept for the message
// when it is not known.
RunContext::RunContext(const TaskSettings& s, const TaskFileList& files, const RunOptions& options,
                       const RunCallbacks& callbacks)
    : settings(s), branch(ChooseBranch(s)), operation(ChooseOperation(branch, s)),
      rows(ParseRangeSpec(s.rowRanges)), columns(s.columnRanges), lineEnds(options.lineEnds),
      encoding(FindEncoding(options.encoding.empty() ? s.encoding : options.encoding)),
      encodingName(options.encoding.empty() ? s.encoding : options.encoding), options(options),
      umask(CurrentUmask()), m_files(files),
      m_callbacks(callbacks), m_stop(options.stop), m_inputs(std::make_shared<InputIdentities>(files))
{
}

// Takes over the choices already made instead of parsing the settings again, and the same stop
// flag, so one stop reaches every context. Bytes read go to fileBytes, not into overall progress.
RunContext::RunContext(RunContext& run, const RunCallbacks& callbacks, std::function<void(std::uint64_t)> fileBytes)
    : settings(run.settings), branch(run.branch), operation(run.operation), rows(run.rows), columns(run.columns),
      lineEnds(run.lineEnds), encoding(run.encoding), encodingName(run.encodingName), options(run.options),
      umask(run.umask), m_files(run.m_files), m_callbacks(callbacks),
      m_stop(run.m_stop), m_fileBytes(std::move(fileBytes)), m_worker(true), m_inputs(run.m_inputs)
{
}

// Sizes are stored by list position, not by place in entries, so a shard's other files stay 0.
// Without a bytes callback m_sizes stays empty, which read and endFile take as no progress wanted.
void RunContext::measure(const std::vector<std::size_t>& entries)
{
    if (!m_callbacks.bytes)
        return;
    m_sizes.assign(m_files.size(), 0);
    m_totalBytes = 0;
    for (const std::size_t entry : entries) {
        struct stat st {};
        const std::string& path = m_files[entry];
        const std::uint64_t size =
            ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
        // A file listed twice is read twice.
        m_sizes[entry] = size;
        m_totalBytes += size;
    }
}

void RunContext::beginFile(int index, bool reads)
{
    m_file = index;
    m_fileRead = 0;
    m_passes = 1;
    m_report.index = index;
    m_report.input = m_files[static_cast<std::size_t>(index)];
    m_report.outputs.clear();
    m_report.changedLines = -1;
    m_report.replacements = -1;
    m_report.parts = -1;
    m_report.mergedLines = -1;
    m_report.problems.clear();
    m_report.stopped = false;
    m_reportStopped = false;
    m_hashing = false;
    if (reads && options.sink && options.sink->writesFiles()) {
        if (!m_hash)
            m_hash.reset(XXH3_createState());
        // The state is made once and reset for each file. If either step fails, m_hashing stays
        // false and the sink gets no checksum for this file.
        m_hashing = m_hash && XXH3_64bits_reset(m_hash.get()) == XXH_OK;
        m_hashed = 0;
    }
    m_openedSeen = false;
    if (options.sink && options.sink->writesFiles()) {
        // The run's own context passes files on in the run's order; a worker's only treats them.
        if (!m_worker)
            options.sink->nextInOrder(index);
        m_tagged = reads;
        if (reads)
            options.sink->fileBegun(index);
    }
}

void RunContext::opened(std::uint64_t size, std::int64_t mtimeNs)
{
    // Only the first opening of a file tells how it stood (a divide by column reads it twice).
    if (m_openedSeen || m_file < 0 || !options.sink || !options.sink->writesFiles())
        return;
    m_openedSeen = true;
    options.sink->inputOpened(m_file, size, mtimeNs);
}

void RunContext::readData(std::uint64_t offset, const char* data, std::size_t size)
{
    // Bytes read again (a second pass) are skipped; only the next unseen ones count.
    if (!m_hashing || offset > m_hashed || offset + size <= m_hashed)
        return;
    // With 100 bytes hashed, a block of 100 at offset 60 skips 40, adds 60 and moves m_hashed to
    // 160. A block starting past m_hashed was turned away above, since the checksum must cover the
    // bytes without a gap.
    const std::size_t skip = static_cast<std::size_t>(m_hashed - offset);
    ChecksumUpdate(m_hash.get(), data + skip, size - skip);
    m_hashed = offset + size;
}

void RunContext::absorb(FileReport&& report, bool stopped)
{
    m_report.outputs = std::move(report.outputs);
    m_report.changedLines = report.changedLines;
    m_report.replacements = report.replacements;
    m_report.parts = report.parts;
    m_report.mergedLines = report.mergedLines;
    // Passing each message through problem counts it and calls the callback here, besides putting
    // it in the report.
    for (const std::string& message : report.problems)
        problem(message);
    m_reportStopped = stopped;
}

// A path written again only updates its size, so a part counts once. Parts are counted only when
// m_report.parts is no longer -1.
void RunContext::wrote(const std::string& path, std::uint64_t bytes)
{
    if (m_file < 0) {
        m_finalOutputs.push_back(OutputFile{path, bytes});
        return;
    }
    for (OutputFile& output : m_report.outputs) {
        if (output.path == path) {
            output.bytes = bytes;
            return;
        }
    }
    m_report.outputs.push_back(OutputFile{path, bytes});
    if (m_report.parts >= 0)
        ++m_report.parts;
}

void RunContext::endFile()
{
    if (m_file < 0)
        return;
    m_report.stopped = m_stoppedReading || m_reportStopped;
    // After a stop the checksum would cover only the part read so far, so it is not handed over.
    if (m_hashing && !m_stoppedReading) {
        options.sink->inputRead(m_file, m_hashed, XXH3_64bits_digest(m_hash.get()));
        m_hashing = false;
    }
    if (m_tagged) {
        options.sink->fileEnded();
        m_tagged = false;
    }
    if (m_callbacks.fileDone)
        m_callbacks.fileDone(m_report);
    if (!m_sizes.empty() && !m_report.stopped) {
        // The whole measured size counts as done, even if less was read. m_fileRead must go back
        // to 0 before reporting, or the file's bytes would count twice.
        m_doneBefore += m_sizes[static_cast<std::size_t>(m_file)];
        m_fileRead = 0;
        reportBytes();
    }
    m_file = -1;
}

bool RunContext::goOn()
{
    if (!stopRequested())
        return true;
    // Remembering that the stop cut reading short silences later problems and marks the file's
    // report as stopped.
    m_stoppedReading = true;
    return false;
}

void RunContext::read(std::size_t bytes)
{
    m_fileRead += bytes;
    if (m_fileBytes)
        m_fileBytes(m_fileRead / m_passes);
    else if (!m_sizes.empty())
        reportBytes();
}

void RunContext::expectPasses(std::int64_t passes)
{
    // At least 1, because the byte counts are divided by it.
    m_passes = passes < 1 ? 1 : static_cast<std::uint64_t>(passes);
}

void RunContext::reportBytes()
{
    if (m_file < 0 || static_cast<std::size_t>(m_file) >= m_sizes.size())
        return;
    // A file read more than once counts its bytes once, and one that grew while it was read
    // counts no more than its size when the run began.
    const std::uint64_t inFile = std::min(m_fileRead / m_passes, m_sizes[static_cast<std::size_t>(m_file)]);
    // With 3000 bytes done before, 1500 read of a 1000-byte file expected twice gives 3000 + 750 =
    // 3750.
    doneBytes(m_doneBefore + inFile, m_file);
}

void RunContext::doneBytes(std::uint64_t done, int file)
{
    if (!m_callbacks.bytes || file < 0 || static_cast<std::size_t>(file) >= m_files.size())
        return;
    // Keeps progress from going back or passing the total, whatever order the counts arrive in.
    m_lastDone = std::max(m_lastDone, std::min(done, m_totalBytes));
    RunProgress progress;
    progress.doneBytes = m_lastDone;
    progress.totalBytes = m_totalBytes;
    progress.file = file;
    progress.files = static_cast<int>(m_files.size());
    progress.path = &m_files[static_cast<std::size_t>(file)];
    m_callbacks.bytes(progress);
}

void RunContext::problem(const std::string& message)
{
    if (m_stoppedReading)
        return;
    ++m_problems;
    if (m_file >= 0)
        m_report.problems.push_back(message);
    if (m_callbacks.problem)
        m_callbacks.problem(message);
}

// Keys recognise a listed path even when no file exists there; device and inode recognise an
// existing file under another name, such as a hard link.
void InputIdentities::gather(const std::vector<ListedInput>& inputs)
{
    m_keys.reserve(inputs.size());
    m_regular.resize(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const ListedInput& input = inputs[i];
        m_keys.insert(input.key);
        if (input.exists)
            m_inputs.insert({input.device, input.inode});
        m_regular[i] = input.regular;
    }
}

void InputIdentities::provide(const std::vector<ListedInput>& inputs)
{
    // Shares its once-flag with contains, so it has an effect only before the first gathering;
    // later calls leave the sets as they are.
    std::call_once(m_gathered, [&] { gather(inputs); });
}

bool InputIdentities::contains(const std::string& path, PathKeys& keys)
{
    std::call_once(m_gathered, [this] { gather(LookAtListedInputs(m_files)); });
    // A destination's link is replaced, never written through: the link itself is the file.
    if (m_keys.count(keys.key(path, false)) > 0)
        return true;
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && m_inputs.count({st.st_dev, st.st_ino}) > 0;
}

bool RunContext::isInput(const std::string& path)
{
    return m_inputs->contains(path, m_pathKeys);
}

void ProcessListedFile(FileOperation& operation, const std::string& path)
{
    // A line is held whole, however long: a file of one endless line (a disk image of zeros)
    // can need more memory than there is. That file is reported and the run goes on.
    try {
        operation.process(path);
        return;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    // Called after the handlers, when unwinding has already released what process held locally, so
    // the report has memory to work with.
    operation.outOfMemory(path);
}

std::string OutOfMemoryMessage(const std::string& path)
{
    return Quoted(path) + " not processed: there is not enough memory to hold one of its lines";
}

} // namespace qm
