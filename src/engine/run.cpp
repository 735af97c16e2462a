#include "engine/run.h"

#include "engine/calc.h"
#include "engine/columns.h"
#include "engine/datafolder.h"
#include "engine/divide.h"
#include "base/fileio.h"
#include "base/message.h"
#include "engine/filter.h"
#include "engine/insert.h"
#include "engine/lineio.h"
#include "engine/ranges.h"
#include "engine/replace.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <stdexcept>
#include <optional>
#include <set>
#include <span>
#include <sys/stat.h>
#include <utility>

namespace qm {

bool LoadTask(const std::string& settingsPath, const std::string& listPath, TaskSettings& settings,
              TaskFileList& files, std::string& error)
{
    return ReadTaskSettings(settingsPath, settings, error) && ReadTaskFileList(listPath, files, error);
}

namespace {

enum class Branch { WholeFile, InPlace, TakeOut, None };

enum class Operation {
    None,
    Calculate,
    Replace,
    InsertDate,
    InsertString,
    InsertFile,
    Filter,
    DivideByRow,
    DivideByColumn,
    DivideByRangeRow,
    DivideByRangeColumn,
    Merge,
};

Branch chooseBranch(const TaskSettings& s)
{
    if (s.rangeMode == "1" && (s.takeRangesOut == "0" || s.takeRangesOut == "1"))
        return Branch::WholeFile;
    if (s.rangeMode == "2" && s.takeRangesOut == "0")
        return Branch::InPlace;
    if (s.rangeMode == "2" && s.takeRangesOut == "1")
        return Branch::TakeOut;
    return Branch::None;
}

// The dispatch tables: one operation per branch, page and choice; None writes nothing.
Operation chooseOperation(Branch branch, const TaskSettings& s)
{
    if (branch == Branch::None)
        return Operation::None;
    if (s.pageCode == "3")
        return Operation::Calculate;
    if (s.pageCode == "4")
        return Operation::Replace;
    if (s.pageCode == "5") {
        const std::string& c = s.insertFilterCode;
        if (c == "1") return Operation::InsertDate;
        if (c == "2") return Operation::InsertString;
        if (c == "3") return Operation::InsertFile;
        if (c == "4" || c == "5" || c == "6") return Operation::Filter;
        return Operation::None;
    }
    if (s.pageCode == "6") {
        const std::string& c = s.divideMergeCode;
        if (c == "1") return Operation::DivideByRow;
        if (c == "5") return Operation::Merge;
        if (c == "2" && branch != Branch::InPlace) return Operation::DivideByColumn;
        if (c == "3" && branch == Branch::TakeOut) return Operation::DivideByRangeRow;
        if (c == "4" && branch == Branch::TakeOut) return Operation::DivideByRangeColumn;
        return Operation::None;
    }
    return Operation::None;
}

// Identity of a file on disk, to tell when a destination is one of the inputs.
using FileId = std::pair<dev_t, ino_t>;

class Run {
public:
    Run(const TaskSettings& settings, const TaskFileList& files, const std::string& dataFolder,
        int fileCount, const RunOptions& options, const RunCallbacks& callbacks)
        : m_settings(settings), m_files(files), m_dataFolder(dataFolder), m_fileCount(fileCount),
          m_options(options), m_callbacks(callbacks),
          m_branch(chooseBranch(settings)), m_operation(chooseOperation(m_branch, settings)),
          m_rows(ParseRangeSpec(settings.rowRanges)), m_columns(settings.columnRanges),
          m_names(settings)
    {
        if (m_branch != Branch::WholeFile && !m_rows.blank()) {
            for (const Range& range : m_rows.ranges())
                if (range.last >= range.first)
                    m_lastSelectableRow = std::max(m_lastSelectableRow, range.last);
        }
    }

    RunSummary run();

private:
    void processFile(const std::string& path);
    void writeModifiedCopy(const std::string& path);
    void divide(const std::string& path);
    void merge(const std::string& path);
    bool startMerge();
    void finishMerge(bool completed);

    template <typename PerLine>
    bool copyLines(LineReader& reader, LineWriter& writer, PerLine&& perLine);

    void problem(const std::string& message)
    {
        ++m_summary.problems;
        if (m_callbacks.problem)
            m_callbacks.problem(message);
    }
    // A destination that does not exist yet cannot be an input, so the inputs' identities are
    // only gathered once some destination exists.
    bool isInput(const std::string& path)
    {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            return false;
        if (!m_inputsKnown) {
            for (const std::string& input : m_files) {
                struct stat in {};
                if (::stat(input.c_str(), &in) == 0)
                    m_inputs.insert({in.st_dev, in.st_ino});
            }
            m_inputsKnown = true;
        }
        return m_inputs.count({st.st_dev, st.st_ino}) > 0;
    }
    // Whether rows from `row` on can still be selected in the take-out branch.
    bool beyondLastSelectableRow(std::int64_t row) const
    {
        return !m_rows.blank() && row > m_lastSelectableRow;
    }

    const TaskSettings& m_settings;
    const TaskFileList& m_files;
    const std::string m_dataFolder;
    const int m_fileCount;
    const RunOptions m_options;
    const RunCallbacks& m_callbacks;
    const Branch m_branch;
    const Operation m_operation;
    const RangeList m_rows;
    const ColumnSelection m_columns;
    const PartNames m_names;
    std::int64_t m_lastSelectableRow = 0;

    std::set<FileId> m_inputs;
    bool m_inputsKnown = false;
    std::optional<CalcPlan> m_calc;
    std::optional<PairReplacer> m_replacer;
    std::optional<RegexLineFilter> m_filter;
    std::string m_out; // reused for every result line
    LineReader m_reader{m_options.unixLines};
    LineWriter m_writer{m_options.unixLines};

    // The merge file is written as one temporary file through the whole run and put in place
    // when the merge completes (or at the end of the run), so it never looks complete before.
    std::unique_ptr<LineWriter> m_merge;
    int m_mergeOrdinal = 0;
    bool m_mergeBroken = false;
    bool m_mergeCommitted = false;
    // While a file is being appended: where its lines begin, to cut them out again.
    bool m_mergeReading = false;
    std::uint64_t m_mergeMark = 0;

    RunSummary m_summary;
};

RunSummary Run::run()
{
    int counter = 0;
    for (const std::string& path : m_files) {
        if (m_operation != Operation::None)
            processFile(path);
        ++counter;
        if (m_callbacks.progress)
            m_callbacks.progress(std::clamp(counter, 0, std::max(m_fileCount, 0)), std::max(m_fileCount, 0));
    }
    if (m_merge)
        finishMerge(false);
    m_summary.files = counter;
    if (m_callbacks.progress)
        m_callbacks.progress(0, std::max(m_fileCount, 0));
    return m_summary;
}

void Run::processFile(const std::string& path)
{
    struct CloseInput {
        LineReader& reader;
        ~CloseInput() { reader.close(); }
    } closeInput{m_reader};
    // A line is held whole, however long: a file of one endless line (a disk image of zeros)
    // can need more memory than there is. That file is reported and the run goes on; an output
    // not yet complete is dropped (parts by their writers' destructors; parts already complete
    // stay), and its lines are cut out of the merge again.
    try {
        switch (m_operation) {
        case Operation::None:
            return;
        case Operation::Merge:
            merge(path);
            return;
        case Operation::DivideByRow:
        case Operation::DivideByColumn:
        case Operation::DivideByRangeRow:
        case Operation::DivideByRangeColumn:
            divide(path);
            return;
        default:
            writeModifiedCopy(path);
            return;
        }
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    m_writer.abandon();
    std::string().swap(m_out);
    const bool merging = m_operation == Operation::Merge;
    problem(Quoted(path) + " not processed: there is not enough memory to hold one of its lines"
            + (merging ? "; its lines were left out of the merge" : ""));
    if (merging && m_merge) {
        if (m_mergeReading)
            m_merge->truncate(m_mergeMark);
        m_mergeReading = false;
        if (m_mergeOrdinal == m_fileCount)
            finishMerge(true);
    }
}

// Reads every line and hands it to perLine(line, rowNumber, writer); false when the read failed
// or perLine asked to stop early with a problem.
template <typename PerLine>
bool Run::copyLines(LineReader& reader, LineWriter& writer, PerLine&& perLine)
{
    std::string_view line;
    std::int64_t row = 0;
    const bool takeOut = m_branch == Branch::TakeOut;
    while (reader.next(line)) {
        ++row;
        perLine(line, row, writer);
        if (takeOut && beyondLastSelectableRow(row + 1))
            break; // no later row can be selected: the rest would be dropped
    }
    return !reader.failed();
}

// Hands every line to onLine(line), or runs of whole lines that already end as the writer ends
// lines to onBlock(block), which then writes them with their line ends. A Block of
// std::span<char> lets onBlock change the block where it stands.
template <typename Block = std::string_view, typename OnBlock, typename OnLine>
bool forEachBlockOrLine(LineReader& reader, OnBlock&& onBlock, OnLine&& onLine)
{
    Block block;
    std::string_view line;
    for (;;) {
        if (reader.nextBlock(block)) {
            onBlock(block);
            continue;
        }
        if (!reader.next(line))
            break;
        onLine(line);
    }
    return !reader.failed();
}

void Run::writeModifiedCopy(const std::string& path)
{
    const bool unixLines = m_options.unixLines;
    // Settings-wide preparations first, so that an invalid pattern is reported before anything
    // is written.
    if (m_operation == Operation::Filter) {
        if (!m_filter)
            m_filter.emplace(m_settings, *FilterModeFromCode(m_settings.insertFilterCode));
        if (!m_filter->ok()) {
            problem(Quoted(path) + " not processed: invalid regular expression " + Quoted(m_settings.filterPattern)
                    + ": " + m_filter->error() + " (at offset " + std::to_string(m_filter->errorOffset()) + ")");
            return;
        }
    } else if (m_operation == Operation::Calculate && !m_calc) {
        m_calc.emplace(m_settings);
    } else if (m_operation == Operation::Replace && !m_replacer) {
        m_replacer.emplace(m_settings);
    }

    LineReader& reader = m_reader;
    std::string error;
    if (!reader.open(path, error)) {
        problem(error);
        return;
    }

    // The file to insert: whole lines after the copy, or one joined text in place.
    std::unique_ptr<LineReader> insertReader;
    std::string inserted;
    if (m_operation == Operation::InsertDate)
        inserted = m_settings.dateTimeText;
    else if (m_operation == Operation::InsertString)
        inserted = m_settings.insertString;
    else if (m_operation == Operation::InsertFile) {
        if (m_branch == Branch::InPlace) {
            // Read once per input: the result is the same as reading it for every line, since
            // nothing this run writes is visible before its file is complete.
            std::vector<std::string> lines;
            if (!ReadAllLines(m_settings.insertFilePath, unixLines, lines, error)) {
                problem(Quoted(path) + " not processed: the file to insert cannot be read: " + error);
                return;
            }
            for (const std::string& l : lines)
                inserted += l;
        } else {
            insertReader = std::make_unique<LineReader>(unixLines, 64 * 1024);
            if (!insertReader->open(m_settings.insertFilePath, error)) {
                problem(Quoted(path) + " not processed: the file to insert cannot be read: " + error);
                return;
            }
        }
    }

    const std::string destination = path + ".modify";
    if (isInput(destination)) {
        problem(Quoted(path) + " not processed: its modified copy " + Quoted(destination)
                + " is one of the task's inputs");
        return;
    }
    LineWriter& writer = m_writer;
    if (!writer.create(destination, error)) {
        problem(error);
        return;
    }

    std::int64_t limitedLines = 0, firstLimitedRow = 0;
    auto filterStatus = [&](RegexStatus status, std::int64_t row) {
        if (status == RegexStatus::Limit && limitedLines++ == 0)
            firstLimitedRow = row;
    };

    std::string& out = m_out;
    const Branch branch = m_branch;
    const RangeList& rows = m_rows;
    const ColumnSelection& columns = m_columns;
    bool readOk = true;

    auto selected = [&](std::int64_t row) { return RowSelected(rows, row); };
    // A row outside the ranges is copied unchanged in place and dropped when taken out; true
    // when `row` was such a row and needs nothing more.
    auto passedOver = [&](std::string_view line, std::int64_t row, LineWriter& w) {
        if (branch == Branch::WholeFile || selected(row))
            return false;
        if (branch == Branch::InPlace)
            w.writeLine(line);
        return true;
    };

    switch (m_operation) {
    case Operation::Calculate: {
        const CalcPlan& plan = *m_calc;
        if (branch == Branch::WholeFile) {
            // Every line is treated alike: lines are taken from whole-line blocks where they can
            // be, and the short result goes to the writer in one fixed-size piece.
            out.reserve(LineWriter::kShortLine * 2);
            const auto calcLine = [&](std::string_view line) {
                out.clear();
                CalcSteps(plan, line, out);
                writer.writeLine(out, out.capacity());
            };
            readOk = forEachBlockOrLine(
                reader,
                [&](std::string_view block) {
                    BlockLines lines(block, unixLines);
                    std::string_view line;
                    while (lines.next(line))
                        calcLine(line);
                },
                calcLine);
            break;
        }
        readOk = copyLines(reader, writer, [&](std::string_view line, std::int64_t row, LineWriter& w) {
            if (passedOver(line, row, w))
                return;
            out.clear();
            if (branch == Branch::WholeFile)
                CalcSteps(plan, line, out);
            else if (branch == Branch::InPlace)
                CalcInPlace(plan, columns, line, out);
            else
                CalcTakenOut(plan, columns, line, out);
            w.writeLine(out);
        });
        break;
    }
    case Operation::Replace: {
        PairReplacer& replacer = *m_replacer;
        const bool identity = replacer.changesNothing();
        if (branch == Branch::WholeFile && (identity || replacer.worksOnWholeBlocks())) {
            // Many lines at once: the pairs cannot reach across a line end.
            readOk = forEachBlockOrLine<std::span<char>>(
                reader,
                [&](std::span<char> block) {
                    writer.writeBlock(identity ? std::string_view(block.data(), block.size())
                                               : replacer.ReplacePairs(block));
                },
                [&](std::string_view line) {
                    out.clear();
                    replacer.ReplacePairs(line, out);
                    writer.writeLine(out);
                });
            break;
        }
        readOk = copyLines(reader, writer, [&](std::string_view line, std::int64_t row, LineWriter& w) {
            if (passedOver(line, row, w))
                return;
            if (identity && (branch != Branch::TakeOut || columns.blank())) {
                w.writeLine(line);
                return;
            }
            out.clear();
            if (branch == Branch::WholeFile)
                replacer.ReplacePairs(line, out);
            else if (branch == Branch::InPlace)
                replacer.ReplaceInPlace(line, out);
            else
                replacer.ReplaceTakenOut(line, out);
            w.writeLine(out);
        });
        break;
    }
    case Operation::Filter: {
        RegexLineFilter& filter = *m_filter;
        readOk = copyLines(reader, writer, [&](std::string_view line, std::int64_t row, LineWriter& w) {
            if (passedOver(line, row, w))
                return;
            out.clear();
            if (branch == Branch::WholeFile)
                filterStatus(filter.RegexFilter(line, out), row);
            else if (branch == Branch::InPlace)
                filterStatus(filter.RegexFilterInPlace(line, out), row);
            else
                filterStatus(filter.RegexFilterTakenOut(line, out), row);
            w.writeLine(out);
        });
        break;
    }
    case Operation::InsertDate:
    case Operation::InsertString:
    case Operation::InsertFile: {
        if (branch == Branch::WholeFile)
            readOk = forEachBlockOrLine(
                reader, [&](std::string_view block) { writer.writeBlock(block); },
                [&](std::string_view line) { writer.writeLine(line); });
        else readOk = copyLines(reader, writer, [&](std::string_view line, std::int64_t row, LineWriter& w) {
            if (branch == Branch::InPlace) {
                if (!rows.blank() && InsertionPointAt(rows, row))
                    w.writeLine(inserted);
                if (!selected(row)) {
                    w.writeLine(line);
                    return;
                }
                out.clear();
                InsertInPlace(columns, line, inserted, out);
                w.writeLine(out);
            } else if (selected(row)) {
                out.clear();
                TakeColumnsOut(columns, line, out);
                w.writeLine(out);
            }
        });
        if (readOk && branch != Branch::InPlace) {
            if (insertReader) {
                std::string_view line;
                while (insertReader->next(line))
                    writer.writeLine(line);
                if (insertReader->failed()) {
                    problem(Quoted(path) + " not processed: the file to insert cannot be read: "
                            + insertReader->error());
                    writer.abandon();
                    return;
                }
            } else {
                writer.writeLine(inserted);
            }
        }
        break;
    }
    default:
        return;
    }

    if (!readOk) {
        writer.abandon();
        problem(reader.error());
        return;
    }
    if (!writer.commit(error)) {
        problem(error);
        return;
    }
    if (limitedLines > 0)
        problem(Quoted(path) + ": the regular expression gave up on " + std::to_string(limitedLines)
                + (limitedLines == 1 ? " line" : " lines") + " (the first is row " + std::to_string(firstLimitedRow)
                + "), written unchanged");
}

void Run::divide(const std::string& path)
{
    DivideContext context;
    context.settings = &m_settings;
    context.rows = &m_rows;
    context.columns = &m_columns;
    context.names = &m_names;
    context.unixLines = m_options.unixLines;
    context.isInput = [this](const std::string& p) { return isInput(p); };
    context.problem = [this](const std::string& message) { problem(message); };

    const DivideRows rows = m_branch == Branch::TakeOut ? DivideRows::TakenOut : DivideRows::AllLines;
    switch (m_operation) {
    case Operation::DivideByRow:
        if (m_branch == Branch::InPlace)
            DivideInPlaceByRow(context, path);
        else
            DivideByRow(context, path, rows);
        break;
    case Operation::DivideByColumn:
        DivideByColumn(context, path, rows);
        break;
    case Operation::DivideByRangeRow:
        DivideByRangeRows(context, path);
        break;
    case Operation::DivideByRangeColumn:
        DivideByRangeColumns(context, path);
        break;
    default:
        break;
    }
}

// Creates the merge folder and the temporary merge file for the first merged file of the run.
bool Run::startMerge()
{
    const std::string folder = MergeFolderPath(m_dataFolder);
    const std::string file = MergeFilePath(m_dataFolder);
    std::string error;
    // Created step by step so that each missing level is made, as mkdir -p does.
    std::string partial;
    for (std::size_t i = 0; i <= folder.size(); ++i) {
        if (i == folder.size() || (folder[i] == '/' && i > 0)) {
            partial = folder.substr(0, i);
            if (::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) {
                problem("cannot create the merge folder " + Quoted(partial) + ": " + ErrnoText(errno));
                return false;
            }
        }
    }
    if (isInput(file)) {
        problem("nothing merged: the merge file " + Quoted(file) + " is one of the task's inputs");
        return false;
    }
    m_merge = std::make_unique<LineWriter>(m_options.unixLines);
    if (!m_merge->create(file, error)) {
        m_merge.reset();
        problem(error);
        return false;
    }
    // The list is longer than the file count: later merges go on after the completed file.
    if (m_mergeCommitted) {
        LineReader before(m_options.unixLines);
        std::string_view line;
        bool read = before.open(file, error);
        if (read) {
            while (before.next(line))
                m_merge->writeLine(line);
            read = !before.failed();
            if (!read)
                error = before.error();
        }
        if (!read) {
            // Going on would put a shorter merge file over the completed one.
            m_merge->abandon();
            m_merge.reset();
            problem("nothing more merged: the completed merge file could not be read again: " + error);
            return false;
        }
        m_mergeCommitted = false;
    }
    return true;
}

void Run::finishMerge(bool completed)
{
    std::string error;
    const bool ok = m_merge->commit(error);
    m_merge.reset();
    if (!ok) {
        m_mergeBroken = true;
        problem(error);
        return;
    }
    m_mergeCommitted = true;
    if (completed && m_callbacks.mergeCompleted)
        m_callbacks.mergeCompleted(MergeFolderPath(m_dataFolder));
}

void Run::merge(const std::string& path)
{
    // The ordinal counts every file taken for the merge, also one that could not be read, so
    // that the merge still completes after the last file of the task.
    const int ordinal = ++m_mergeOrdinal;
    if (m_mergeBroken)
        return;
    if (!m_merge && !startMerge()) {
        m_mergeBroken = true;
        return;
    }

    LineReader& reader = m_reader;
    std::string error;
    if (!reader.open(path, error)) {
        problem(error);
    } else {
        const std::uint64_t mark = m_merge->size();
        m_mergeMark = mark;
        m_mergeReading = true;
        std::string& out = m_out;
        LineWriter& merged = *m_merge;
        bool readOk;
        if (m_branch != Branch::TakeOut) {
            readOk = forEachBlockOrLine(
                reader, [&](std::string_view block) { merged.writeBlock(block); },
                [&](std::string_view line) { merged.writeLine(line); });
        } else {
            readOk = copyLines(reader, merged, [&](std::string_view line, std::int64_t row, LineWriter& w) {
                if (RowSelected(m_rows, row)) {
                    out.clear();
                    TakeColumnsOut(m_columns, line, out);
                    w.writeLine(out);
                }
            });
        }
        m_mergeReading = false;
        if (!readOk) {
            problem(reader.error() + "; its lines were left out of the merge");
            m_merge->truncate(mark);
        }
        if (m_merge->failed()) {
            m_mergeBroken = true;
            finishMerge(false); // reports the write failure and removes the temporary file
            return;
        }
    }
    if (ordinal == m_fileCount)
        finishMerge(true);
}

} // namespace

RunSummary RunTaskFiles(const TaskSettings& settings, const TaskFileList& files,
                        const std::string& dataFolder, int fileCount, const RunOptions& options,
                        const RunCallbacks& callbacks)
{
    Run run(settings, files, dataFolder, fileCount, options, callbacks);
    return run.run();
}

} // namespace qm
