#include "engine/merge.h"

#include "base/atomicfile.h"
#include "base/fileio.h"
#include "base/message.h"
#include "engine/datafolder.h"
#include "engine/lineio.h"
#include "engine/rowwalk.h"

#include <cerrno>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

namespace {

// Appends the lines the merge takes from the open input: every line, or TakeColumnsOut of each
// selected row taken out; `lines` counts them. Lines are written as they stand in `to`, the merge
// file's form (converted from another encoding; a line that cannot be is counted in
// `unwritten`, the first character that failed in `missing`). False when reading failed.
bool appendRows(const RunContext& run, LineReader& reader, LineWriter& merged, std::string& out,
                const TextForm& to, std::int64_t& lines, std::int64_t& unwritten, std::string& missing)
{
    const TextForm& from = reader.form();
    // A file read as the merge file is written goes in as it stands, many lines at a time.
    if (run.branch != Branch::TakeOut && from.encoding == to.encoding && from.lfLines == to.lfLines) {
        std::string_view block, line;
        for (;;) {
            std::size_t count = 0;
            if (reader.nextBlock(block, SIZE_MAX, &count)) {
                merged.writeBlock(block);
                lines += static_cast<std::int64_t>(count);
                continue;
            }
            if (!reader.next(line))
                break;
            ++lines;
            if (reader.longLine()) [[unlikely]] {
                if (!CopyLongLine(reader, merged, line))
                    break;
                continue;
            }
            merged.writeLine(line);
        }
        return !reader.failed();
    }
    std::string converted, failed;
    const auto inMergeForm = [&](std::string_view line) -> std::string_view {
        if (from.encoding == to.encoding)
            return line;
        converted.clear();
        if (!ConvertText(line, from, to, converted, failed)) {
            if (unwritten++ == 0)
                missing = failed;
            return {};
        }
        return converted;
    };
    if (run.branch != Branch::TakeOut)
        return ForEachRow(reader, [&](std::string_view line, std::int64_t) {
            ++lines;
            merged.writeLine(inMergeForm(line));
        });
    std::int64_t changed = 0;
    const auto takeOut = [&](std::string_view line, std::int64_t) {
        ++lines;
        out.clear();
        TakeColumnsOut(run.columns, line, out, *from.encoding);
        return inMergeForm(out);
    };
    // A long row from its head when that holds the columns; else held whole.
    return CopyTakenOut(reader, merged, run.rows, changed, takeOut, [&](std::string_view line, std::int64_t row) {
        if (run.columns.blank() && from.encoding == to.encoding) {
            ++lines;
            return CopyLongLine(reader, merged, line);
        }
        if (!HeadHoldsColumns(run.columns, line, *from.encoding)) {
            if (!reader.holdLine(line))
                return false;
            merged.writeLine(takeOut(line, row));
            return true;
        }
        const std::string_view taken = takeOut(line, row);
        merged.writeLine(taken);
        return reader.skipLine();
    });
}

// The form of the merge file: that of the first file of the whole list that can be read, as one
// run after another would meet it (a shard or a worker may take another file first).
TextForm MergeForm(const RunContext& run)
{
    for (const std::string& path : run.files()) {
        LineReader first(run.lineEnds, *run.encoding, 4096);
        first.streamLongLines(true); // its first line end is looked for, the line not held
        std::string ignored;
        try {
            if (first.open(path, ignored))
                return first.form();
        } catch (const std::bad_alloc&) {
            // A first line longer than memory holds: that file is reported when it is merged.
        } catch (const std::length_error&) {
        }
    }
    TextForm form;
    form.lfLines = run.lineEnds == LineEnds::Lf;
    form.encoding = run.encoding;
    return form;
}

// The form of a piece of the merge read ahead: the merge file's lines, without its mark and
// before any conversion to UTF-16, which the merge file's writer does.
TextForm PieceForm(const TextForm& merge)
{
    TextForm piece;
    piece.lfLines = merge.lfLines;
    piece.encoding = merge.encoding;
    return piece;
}

// "<path> not merged: ... cannot be written in ..., the merge file's encoding".
std::string UnwritableMessage(const std::string& path, const std::string& missing, const TextForm& merge)
{
    return Quoted(path) + " not merged: " + Quoted(missing) + " cannot be written in " + merge.encodingName()
        + ", the merge file's encoding";
}

const char kLeftOut[] = "; its lines were left out of the merge";

class Merge final : public MergeOperation {
public:
    Merge(RunContext& run, const std::string& dataFolder, int fileCount,
          std::function<void(const std::string&)> completed)
        : m_run(run), m_dataFolder(dataFolder), m_fileCount(fileCount), m_completed(std::move(completed)),
          m_reader(run.lineEnds, *run.encoding), m_sharded(run.options.shardCount >= 1), m_form(MergeForm(run))
    {
        m_reader.setWatch(&run);
        m_reader.setLineLimit(run.options.lineLimit);
        m_reader.streamLongLines(true);
        if (m_sharded) {
            // Every shard of a merge leaves a piece, empty when it merges nothing, and never an
            // earlier run's: a shard that stops short leaves none, which the join then reports.
            ::unlink(piecePath().c_str());
            m_broken = !start();
        }
    }

    void process(const std::string& path) override
    {
        // The ordinal counts every file taken for the merge, also one that could not be read,
        // so that the merge still completes after the last file of the task.
        const int ordinal = ++m_ordinal;
        if (m_broken)
            return;
        if (!m_merge && !start()) {
            m_broken = true;
            return;
        }
        const bool written = append(path);
        m_reader.close();
        // A file whose reading was stopped left its lines out: the merge is not complete.
        if (written && completes(ordinal) && !m_run.stoppedReading())
            commit(true);
    }

    // The file's lines are cut out of the merge again.
    void outOfMemory(const std::string& path) override
    {
        m_reader.close();
        std::string().swap(m_out);
        m_run.problem(OutOfMemoryMessage(path) + kLeftOut);
        if (!m_merge)
            return;
        if (m_appending)
            m_merge->truncate(m_mark);
        m_appending = false;
        if (completes(m_ordinal))
            commit(true);
    }

    const TextForm& form() const override { return m_form; }

    void appendPiece(const std::string& path, LineWriter& piece, bool opened, mode_t mode,
                     FileReport&& report) override
    {
        const int ordinal = ++m_ordinal;
        if (m_broken)
            return; // the file would not have been read
        if (!m_merge && !start()) {
            m_broken = true;
            return;
        }
        if (opened && !narrowTo(path, mode)) {
            // Not merged: what the worker read of it is dropped.
        } else {
            m_run.absorb(std::move(report), false);
            const std::uint64_t mark = m_merge->size();
            if (opened) {
                m_merge->source(path);
                if (!piece.drainInto(*m_merge)) {
                    m_run.problem(piece.error() + kLeftOut);
                    m_merge->truncate(mark);
                }
            }
        }
        if (m_merge->failed()) {
            m_broken = true;
            commit(false);
            return;
        }
        if (completes(ordinal))
            commit(true);
    }

    std::string scratchFolder() override
    {
        // A preview makes no folder: its large pieces wait in the temporary-files folder.
        if (Previews(m_run.options.sink)) {
            const char* temp = std::getenv("TMPDIR");
            return temp && *temp == '/' ? temp : "/tmp";
        }
        const std::string folder = MergeFolderPath(m_dataFolder);
        for (std::size_t i = 1; i <= folder.size(); ++i)
            if (i == folder.size() || folder[i] == '/')
                ::mkdir(folder.substr(0, i).c_str(), 0777);
        return folder;
    }

    void finish(bool stopped) override
    {
        if (m_merge && stopped) {
            m_merge->abandon();
            m_merge.reset();
        } else if (m_merge) {
            commit(false);
        }
    }

private:
    // A shard's piece is complete only at the shard's end; the join completes the merge.
    bool completes(int ordinal) const { return !m_sharded && ordinal == m_fileCount; }
    std::string piecePath() const
    {
        return m_sharded ? MergeShardPath(m_dataFolder, m_run.options.shardIndex, m_run.options.shardCount)
                         : MergeFilePath(m_dataFolder);
    }
    bool start();
    bool createFolder(const std::string& folder);
    bool copyCompleted(const std::string& file);
    bool append(const std::string& path);
    bool narrowTo(const std::string& path, mode_t mode);
    void commit(bool completed);

    RunContext& m_run;
    const std::string m_dataFolder;
    const int m_fileCount;
    const std::function<void(const std::string&)> m_completed;
    LineReader m_reader;
    const bool m_sharded;
    const TextForm m_form; // how the merge file is written
    std::string m_out; // reused for every line taken out

    std::unique_ptr<LineWriter> m_merge;
    int m_ordinal = 0;
    bool m_broken = false;    // the merge file could not be made or written: nothing more is merged
    bool m_committed = false; // a completed merge file stands, and the list goes on
    // While a file is being appended: where its lines begin, to cut them out again.
    bool m_appending = false;
    std::uint64_t m_mark = 0;
};

// Creates the merge folder and the unfinished merge file for the first merged file of the run.
bool Merge::start()
{
    const std::string file = MergeFilePath(m_dataFolder);
    const std::string piece = piecePath();
    if (!createFolder(MergeFolderPath(m_dataFolder)))
        return false;
    for (const std::string& destination : {file, piece}) {
        if (m_run.isInput(destination)) {
            m_run.problem("nothing merged: the merge file " + Quoted(destination) + " is one of the task's inputs");
            return false;
        }
    }
    m_merge = std::make_unique<LineWriter>();
    m_merge->setSink(m_run.options.sink);
    // Written as its first file is: its line ends, its encoding and mark (which a shard's piece
    // carries only in the first).
    m_merge->setForm(m_form, !m_sharded || m_run.options.shardIndex == 0);
    std::string error;
    if (!m_merge->create(piece, error)) {
        m_merge.reset();
        m_run.problem(error);
        return false;
    }
    // A preview's sink keeps the completed merge itself: nothing was written to read again.
    return !m_committed || Previews(m_run.options.sink) || copyCompleted(file);
}

// Creates every missing level of the folder, as mkdir -p does.
bool Merge::createFolder(const std::string& folder)
{
    for (std::size_t i = 1; i <= folder.size(); ++i) {
        if (i < folder.size() && folder[i] != '/')
            continue;
        const std::string level = folder.substr(0, i);
        if (OutputSink* sink = m_run.options.sink; Previews(sink)) {
            struct stat st {};
            if (::stat(level.c_str(), &st) != 0 && errno == ENOENT) {
                sink->folder(level);
                // The levels below it cannot exist either.
                for (std::size_t j = i + 1; j <= folder.size(); ++j)
                    if (j == folder.size() || folder[j] == '/')
                        sink->folder(folder.substr(0, j));
                return true;
            }
            continue;
        }
        if (::mkdir(level.c_str(), 0777) == 0) {
            if (m_run.options.sink)
                m_run.options.sink->folder(level);
        } else if (errno != EEXIST) {
            m_run.problem("cannot create the merge folder " + Quoted(level) + ": " + ErrnoText(errno));
            return false;
        }
    }
    return true;
}

// The list is longer than the file count: later merges go on after the completed file, which is
// copied into the new unfinished file first.
bool Merge::copyCompleted(const std::string& file)
{
    LineReader before(m_run.lineEnds, *m_run.encoding);
    before.setWatch(&m_run.stopOnly());
    before.streamLongLines(true);
    std::string error;
    bool read = before.open(file, error);
    if (read) {
        std::string_view line;
        while (before.next(line) && (!before.longLine() || CopyLongLine(before, *m_merge, line)))
            if (!before.longLine())
                m_merge->writeLine(line);
        read = !before.failed();
        if (!read)
            error = before.error();
    }
    if (!read) {
        // Going on would put a shorter merge file over the completed one.
        m_merge->abandon();
        m_merge.reset();
        m_run.problem("nothing more merged: the completed merge file could not be read again: " + error);
        return false;
    }
    m_committed = false;
    return true;
}

// Appends one file. A file that cannot be read is reported and leaves none of its lines in the
// merge. False when the merge file itself failed (reported, and nothing more is merged).
bool Merge::append(const std::string& path)
{
    std::string error;
    // The inputs were looked at when the merge file was checked against them.
    if (!m_reader.open(path, error, m_run.inputLookedRegular())) {
        m_run.problem(error);
        return true;
    }
    if (!narrowTo(path, m_reader.mode()))
        return true;
    m_mark = m_merge->size();
    m_merge->source(path);
    m_appending = true;
    std::int64_t lines = 0, unwritten = 0;
    std::string missing;
    const bool readOk = appendRows(m_run, m_reader, *m_merge, m_out, m_form, lines, unwritten, missing);
    m_appending = false;
    if (!readOk || unwritten > 0) {
        m_run.problem((readOk ? UnwritableMessage(path, missing, m_form) : m_reader.error()) + kLeftOut);
        m_merge->truncate(m_mark);
        lines = 0;
    }
    m_run.merged(lines);
    if (m_merge->failed()) {
        m_broken = true;
        commit(false); // reports the write failure and removes the unfinished file
        return false;
    }
    return true;
}

// The merge file is never more open than any file whose lines it holds. False, after reporting
// the file as not merged, when its bits cannot be narrowed.
bool Merge::narrowTo(const std::string& path, mode_t mode)
{
    if (m_merge->restrictMode(mode & 0777))
        return true;
    m_run.problem(Quoted(path) + " not merged: the merge file's permissions cannot be narrowed to its own: "
                  + ErrnoText(errno));
    return false;
}

void Merge::commit(bool completed)
{
    std::string error;
    const bool ok = m_merge->commit(error);
    const std::uint64_t bytes = m_merge->size();
    m_merge.reset();
    if (!ok) {
        m_broken = true;
        m_run.problem(error);
        return;
    }
    m_committed = true;
    m_run.wrote(MergeFilePath(m_dataFolder), bytes);
    if (completed && m_completed)
        m_completed(MergeFolderPath(m_dataFolder));
}

} // namespace

std::unique_ptr<MergeOperation> MakeMerge(RunContext& run, const std::string& dataFolder, int fileCount,
                                          std::function<void(const std::string&)> completed)
{
    return std::make_unique<Merge>(run, dataFolder, fileCount, std::move(completed));
}

bool ReadMergePiece(RunContext& run, LineReader& reader, std::string& out, const std::string& path,
                    LineWriter& piece, mode_t& mode, const TextForm& mergeForm)
{
    piece.setForm(PieceForm(mergeForm));
    reader.setLineLimit(run.options.lineLimit);
    reader.streamLongLines(true);
    std::string error;
    bool opened = false;
    try {
        // Opening reads as far as the first line end, which may be more than memory holds.
        opened = reader.open(path, error);
    } catch (const std::bad_alloc&) {
        error = OutOfMemoryMessage(path) + kLeftOut;
    } catch (const std::length_error&) {
        error = OutOfMemoryMessage(path) + kLeftOut;
    }
    if (!opened) {
        reader.close();
        run.problem(error);
        return false;
    }
    mode = reader.mode();
    struct Close {
        LineReader& reader;
        ~Close() { reader.close(); }
    } close{reader};
    try {
        std::int64_t lines = 0, unwritten = 0;
        std::string missing;
        const bool readOk = appendRows(run, reader, piece, out, mergeForm, lines, unwritten, missing);
        if (!readOk || unwritten > 0) {
            run.problem((readOk ? UnwritableMessage(path, missing, mergeForm) : reader.error()) + kLeftOut);
            piece.truncate(0);
            lines = 0;
        }
        run.merged(lines);
    } catch (const std::bad_alloc&) {
        run.problem(OutOfMemoryMessage(path) + kLeftOut);
        piece.truncate(0);
        std::string().swap(out);
    } catch (const std::length_error&) {
        run.problem(OutOfMemoryMessage(path) + kLeftOut);
        piece.truncate(0);
        std::string().swap(out);
    }
    return true;
}

RunSummary JoinMergeShards(const TaskSettings& settings, const TaskFileList& files,
                           const std::string& dataFolder, int shardCount, const RunCallbacks& callbacks)
{
    RunSummary summary;
    const auto problem = [&](const std::string& message) {
        ++summary.problems;
        if (callbacks.problem)
            callbacks.problem(message);
    };
    if (ChooseOperation(ChooseBranch(settings), settings) != Operation::Merge || shardCount < 1)
        return summary;
    const auto removePieces = [&] {
        for (int i = 0; i < shardCount; ++i)
            ::unlink(MergeShardPath(dataFolder, i, shardCount).c_str());
    };
    if (files.empty()) {
        removePieces(); // one run merges nothing and leaves the merge file as it is
        return summary;
    }

    const std::string file = MergeFilePath(dataFolder);
    std::vector<int> pieces;
    struct ClosePieces {
        std::vector<int>& fds;
        ~ClosePieces()
        {
            for (int fd : fds)
                ::close(fd);
        }
    } closePieces{pieces};
    for (int i = 0; i < shardCount; ++i) {
        const std::string piece = MergeShardPath(dataFolder, i, shardCount);
        const int fd = ::open(piece.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            problem("nothing joined: shard " + std::to_string(i) + " of " + std::to_string(shardCount)
                    + " left no piece of the merge file (" + Quoted(piece) + ": " + ErrnoText(errno) + ")");
            return summary;
        }
        pieces.push_back(fd);
    }

    LineWriter merged;
    std::string error;
    if (!merged.create(file, error)) {
        problem(error);
        return summary;
    }
    std::unique_ptr<char[]> buffer(new char[1 << 20]);
    for (int i = 0; i < shardCount; ++i) {
        for (;;) {
            const ssize_t got = ::read(pieces[static_cast<std::size_t>(i)], buffer.get(), 1 << 20);
            if (got == 0)
                break;
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                problem("nothing joined: cannot read " + Quoted(MergeShardPath(dataFolder, i, shardCount)) + ": "
                        + ErrnoText(errno));
                return summary; // the writer removes its temporary file
            }
            merged.writeBlock(std::string_view(buffer.get(), static_cast<std::size_t>(got)));
        }
    }
    if (!merged.commit(error)) {
        problem(error);
        return summary;
    }
    removePieces();
    if (callbacks.mergeCompleted)
        callbacks.mergeCompleted(MergeFolderPath(dataFolder));
    return summary;
}

} // namespace qm
