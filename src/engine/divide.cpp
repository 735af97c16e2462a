#include "engine/divide.h"

#include "base/atomicfile.h"
#include "base/fileio.h"
#include "base/message.h"
#include "base/utf8.h"
#include "engine/lineio.h"
#include "text/number.h"

#include <cerrno>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace qm {

// ---------------------------------------------------------------------------------------------
// Part names

PartNames::PartNames(const TaskSettings& settings)
    : m_template(settings.fileNameTemplate),
      m_width(settings.numberFrom.size()),
      m_from(ToWholeNumber(LeadingNumber(settings.numberFrom))),
      m_rowsPerFile(ToWholeNumber(LeadingNumber(settings.rowsPerFile))),
      m_columnsPerFile(ToWholeNumber(LeadingNumber(settings.columnsPerFile))),
      m_numbered(settings.fileNameTemplate.find('*') != std::string::npos)
{
}

std::string PartNames::forNumber(std::int64_t number) const
{
    std::string digits = std::to_string(number);
    if (digits.size() < m_width)
        digits.insert(0, m_width - digits.size(), '0');
    std::string name;
    name.reserve(m_template.size() + digits.size());
    for (char c : m_template) {
        if (c == '*')
            name += digits;
        else
            name += c;
    }
    name = SafeFileName(name);
    if (name.empty())
        name = "_";
    return name;
}

// Part numbers stay far from overflow: every operand is clamped to 2^62 when read.
std::string PartNames::PartNameByRow(std::int64_t k) const
{
    const std::int64_t perFile = m_rowsPerFile < 1 ? 1 : m_rowsPerFile;
    return forNumber((k - 1) / perFile + m_from);
}

std::string PartNames::PartNameByIndex(std::int64_t b) const
{
    return forNumber(b + m_from);
}

std::string PartFolderOf(const std::string& inputPath)
{
    const std::size_t slash = inputPath.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = inputPath.rfind('.');
    if (dot == std::string::npos || dot <= nameStart)
        return {};
    const std::string_view stem = std::string_view(inputPath).substr(nameStart, dot - nameStart);
    // "..txt" would name the input's own folder.
    if (stem == "." || stem == "..")
        return {};
    return inputPath.substr(0, dot);
}

// ---------------------------------------------------------------------------------------------
// Reading the rows to divide

namespace {

enum class SourceMode { AllLines, SelectedLines, TakenOut };

// The rows of one input, read afresh for every pass. In the forms that select rows reading
// stops after the last row any range can select.
class RowSource {
public:
    RowSource(const DivideContext& context, SourceMode mode)
        : m_context(context), m_mode(mode), m_reader(context.lineEnds, *context.encoding),
          m_lastRow(mode == SourceMode::AllLines ? std::numeric_limits<std::int64_t>::max()
                                                 : context.rows->lastSelectableRow())
    {
        m_reader.setWatch(context.watch);
        m_reader.setLineLimit(context.lineLimit);
        m_reader.streamLongLines(true);
    }

    // The caller writes each row with writeRow(), so that a long row is handed out as its head
    // and streamed rather than held whole.
    void streamRows() { m_pieces = true; }

    // The input will be read `passes` times over, for the run's progress.
    void expectPasses(std::int64_t passes)
    {
        if (m_context.watch)
            m_context.watch->expectPasses(passes);
    }

    bool open(const std::string& path, std::string& error)
    {
        m_row = 0;
        return m_reader.open(path, error);
    }
    // The input's type and permission bits.
    mode_t mode() const { return m_reader.mode(); }
    // The input's form: its parts are written the same way.
    const TextForm& form() const { return m_reader.form(); }
    const TextEncoding& encoding() const { return *m_reader.form().encoding; }
    bool rewind(std::string& error)
    {
        m_row = 0;
        return m_reader.rewind(error);
    }

    // The next row to divide, and its row number in the input.
    bool next(std::string_view& row, std::int64_t& rowNumber)
    {
        std::string_view line;
        for (;;) {
            if (m_row >= m_lastRow)
                return false;
            if (!m_reader.next(line))
                return false;
            ++m_row;
            const bool selected = m_mode == SourceMode::AllLines || RowSelected(*m_context.rows, m_row);
            m_taken = false;
            if (m_reader.longLine() && !longRow(line, selected))
                return false;
            if (selected)
                break;
        }
        rowNumber = m_row;
        if (m_taken) {
            row = m_scratch;
        } else if (m_mode == SourceMode::TakenOut && !(m_pieces && m_reader.longLine())) {
            m_scratch.clear();
            TakeColumnsOut(*m_context.columns, line, m_scratch, encoding());
            row = m_scratch;
        } else {
            row = line;
        }
        return true;
    }

    // Writes the row next() handed out to `part` (none: the row is passed over), a long one
    // piece by piece. False when reading failed.
    bool writeRow(LineWriter* part, std::string_view row)
    {
        if (!m_reader.longLine()) {
            if (part)
                part->writeLine(row);
            return true;
        }
        return part ? CopyLongLine(m_reader, *part, row) : m_reader.skipLine();
    }

    // With streamRows(): whether the row next() handed out is the head of a long line, which
    // the caller then holds, skips or passes on in pieces. False when reading failed.
    bool longRow() const { return m_reader.longLine(); }
    bool holdRow(std::string_view& row) { return m_reader.holdLine(row); }
    bool skipRow() { return m_reader.skipLine(); }
    // The rest of the long row in hand to every part (null ones left out), then its line end.
    bool copyRestTo(const std::vector<std::unique_ptr<LineWriter>>& parts, std::size_t count)
    {
        std::string_view piece;
        while (m_reader.longLine()) {
            if (!m_reader.nextPiece(piece))
                return false;
            for (std::size_t i = 0; i < count; ++i)
                if (parts[i])
                    parts[i]->writeBlock(piece);
        }
        for (std::size_t i = 0; i < count; ++i)
            if (parts[i])
                parts[i]->writeLine({});
        return true;
    }

    // Whole lines in one piece (every line, as read); only for SourceMode::AllLines.
    bool nextBlock(std::string_view& block, std::size_t maxLines, std::size_t& count)
    {
        if (!m_reader.nextBlock(block, maxLines, &count))
            return false;
        m_row += static_cast<std::int64_t>(count);
        return true;
    }
    // Whether another line follows (reads ahead when needed).
    bool more() { return m_reader.more(); }

    bool failed() const { return m_reader.failed(); }
    const std::string& error() const { return m_reader.error(); }

private:
    // A long row: passed over when not selected; taken out of its head when that holds the
    // columns; handed out as its head to a caller that streams rows; else held whole. False when
    // reading failed.
    bool longRow(std::string_view& line, bool selected)
    {
        if (!selected)
            return m_reader.skipLine();
        const ColumnSelection& columns = *m_context.columns;
        if (m_mode == SourceMode::TakenOut && !columns.blank()) {
            if (!HeadHoldsColumns(columns, line, encoding()))
                return m_reader.holdLine(line);
            m_scratch.clear();
            TakeColumnsOut(columns, line, m_scratch, encoding());
            m_taken = true;
            return m_reader.skipLine();
        }
        return m_pieces || m_reader.holdLine(line);
    }

    const DivideContext& m_context;
    SourceMode m_mode;
    bool m_pieces = false;
    bool m_taken = false; // the row in hand is taken out already, in m_scratch
    LineReader m_reader;
    std::int64_t m_lastRow;
    std::int64_t m_row = 0;
    std::string m_scratch;
};

// The permission bits of a new part folder: those of the input's folder, less the write bits the
// umask removes (a folder others may read stays readable, one they may not read stays closed).
mode_t partFolderMode(const std::string& folder, mode_t umask)
{
    const std::size_t slash = folder.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    struct stat st {};
    if (::stat(parent.c_str(), &st) != 0)
        return 0777 & ~umask;
    return st.st_mode & 0777 & ~(umask & 0222);
}

// Creates the part folder when missing. False, after reporting, when it cannot be had.
bool preparePartFolder(const DivideContext& context, const std::string& input, std::string& folder)
{
    folder = PartFolderOf(input);
    if (folder.empty()) {
        context.problem(Quoted(input) + " not divided: its name has no extension, so its part folder"
                        " would be the file itself");
        return false;
    }
    struct stat st {};
    int err = 0;
    if (Previews(context.sink)) {
        // A preview makes no folder: it only tells whether the run would have one.
        if (::stat(folder.c_str(), &st) != 0) {
            err = errno;
            if (err == ENOENT) {
                context.sink->folder(folder);
                return true;
            }
        } else {
            err = EEXIST;
        }
    } else {
        const mode_t mode = partFolderMode(folder, context.umask);
        // mkdir applies the whole umask, which can only narrow the bits; they are set exactly after.
        if (::mkdir(folder.c_str(), mode) == 0) {
            ::chmod(folder.c_str(), mode);
            if (context.sink)
                context.sink->folder(folder);
            return true;
        }
        err = errno;
    }
    if (err == EEXIST && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return true;
    if (err == EEXIST)
        context.problem(Quoted(input) + " not divided: its part folder " + Quoted(folder)
                        + " exists and is not a folder");
    else
        context.problem(Quoted(input) + " not divided: cannot create the part folder " + Quoted(folder)
                        + ": " + ErrnoText(err));
    return false;
}

// A part being written, or nothing when its destination is one of the inputs.
// A part has its input's permission bits, as any result.
std::unique_ptr<LineWriter> startPart(const DivideContext& context, const std::string& input,
                                      mode_t inputMode, const std::string& folder, const std::string& name,
                                      const TextForm& form, std::size_t bufferSize, bool& ok)
{
    const std::string path = folder + "/" + name;
    if (context.isInput && context.isInput(path)) {
        context.problem("part " + Quoted(path) + " of " + Quoted(input)
                        + " not written: it is one of the task's inputs");
        return nullptr;
    }
    auto writer = std::make_unique<LineWriter>(false, bufferSize);
    writer->setSink(context.sink);
    writer->setForm(form);
    std::string error;
    if (!writer->create(path, error, static_cast<int>(ResultMode(inputMode, context.umask)))) {
        context.problem(error);
        ok = false;
        return nullptr;
    }
    return writer;
}

bool commitPart(const DivideContext& context, std::unique_ptr<LineWriter>& writer)
{
    if (!writer)
        return true;
    std::string error;
    const bool ok = writer->commit(error);
    if (ok && context.wrote)
        context.wrote(writer->path(), writer->size());
    writer.reset();
    if (!ok)
        context.problem(error);
    return ok;
}

// Opens the input; false, after reporting, when it cannot be read.
bool openInput(const DivideContext& context, const std::string& input, RowSource& source)
{
    std::string error;
    if (source.open(input, error))
        return true;
    context.problem(error);
    return false;
}

// Opens the input and makes its part folder; false, after reporting, when either fails.
bool openForParts(const DivideContext& context, const std::string& input, RowSource& source,
                  std::string& folder)
{
    return openInput(context, input, source) && preparePartFolder(context, input, folder);
}

// True, after reporting, when reading the input failed.
bool readFailed(const DivideContext& context, const RowSource& source)
{
    if (!source.failed())
        return false;
    context.problem(source.error());
    return true;
}

bool positiveCount(const DivideContext& context, const std::string& input, std::int64_t value,
                   const std::string& field, const std::string& text)
{
    if (value >= 1)
        return true;
    context.problem(Quoted(input) + " not divided: " + field + " is " + Quoted(text)
                    + ", not a positive number");
    return false;
}

// Parts written side by side: opened kMaxOpenParts at a time, the input read once per group.
// `pass(first, writers)` writes one group; writers[i] is part first + i (null when skipped).
// Without a "*" in the template every part has one name, so one writer takes them all.
template <typename Pass>
bool writePartsSideBySide(const DivideContext& context, const std::string& input,
                          const std::string& folder, RowSource& source, std::int64_t partCount,
                          bool opened, Pass&& pass)
{
    const bool numbered = context.names->numbered();
    const std::int64_t files = numbered ? partCount : (partCount > 0 ? 1 : 0);
    // A pass per group, and the one that measured the input when it is no longer open.
    source.expectPasses((files + kMaxOpenParts - 1) / kMaxOpenParts + (opened ? 0 : 1));
    for (std::int64_t first = 0; first < files; first += kMaxOpenParts) {
        const std::int64_t count = std::min(kMaxOpenParts, files - first);
        std::vector<std::unique_ptr<LineWriter>> writers;
        bool ok = true;
        for (std::int64_t i = 0; i < count && ok; ++i)
            writers.push_back(startPart(context, input, source.mode(), folder, context.names->PartNameByIndex(first + i),
                                        source.form(), 64 * 1024, ok));
        if (!ok)
            return false;
        std::string error;
        if (opened) {
            opened = false;
        } else if (!source.rewind(error)) {
            context.problem(error);
            return false;
        }
        pass(numbered ? first : 0, numbered ? count : partCount, writers);
        if (readFailed(context, source))
            return false;
        for (auto& writer : writers)
            if (!commitPart(context, writer))
                return false;
    }
    return true;
}

// The writer of part `part` in a group starting at `first`, or null.
inline LineWriter* partWriter(std::vector<std::unique_ptr<LineWriter>>& writers, bool numbered,
                              std::int64_t first, std::int64_t part)
{
    if (!numbered)
        return writers.empty() ? nullptr : writers[0].get();
    const std::int64_t i = part - first;
    if (i < 0 || i >= static_cast<std::int64_t>(writers.size()))
        return nullptr;
    return writers[static_cast<std::size_t>(i)].get();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The divides

bool DivideByRow(const DivideContext& context, const std::string& input, DivideRows rows)
{
    const PartNames& names = *context.names;
    if (!positiveCount(context, input, names.rowsPerFile(), "rows per file", context.settings->rowsPerFile))
        return false;
    RowSource source(context, rows == DivideRows::AllLines ? SourceMode::AllLines : SourceMode::TakenOut);
    source.streamRows();
    std::string folder;
    if (!openForParts(context, input, source, folder))
        return false;

    const std::int64_t perFile = names.rowsPerFile();
    std::unique_ptr<LineWriter> part;
    std::int64_t k = 0;
    std::string_view row;
    std::int64_t rowNumber = 0;
    // Every perFile rows the part in hand is committed and the next one begun.
    auto startPartWhenDue = [&] {
        if (k % perFile != 0)
            return true;
        if (!commitPart(context, part))
            return false;
        bool ok = true;
        part = startPart(context, input, source.mode(), folder, names.PartNameByRow(k + 1), source.form(),
                         LineWriter::kDefaultBufferSize, ok);
        return ok;
    };
    if (rows == DivideRows::AllLines) {
        // Every line as read: whole lines in one piece, never past the end of the current part.
        while (source.more()) {
            if (!startPartWhenDue())
                return false;
            std::size_t count = 0;
            std::string_view block;
            if (source.nextBlock(block, static_cast<std::size_t>(perFile - k % perFile), count)) {
                k += static_cast<std::int64_t>(count);
                if (part)
                    part->writeBlock(block);
                continue;
            }
            if (!source.next(row, rowNumber))
                break;
            ++k;
            if (!source.writeRow(part.get(), row))
                break;
        }
    } else {
        while (source.next(row, rowNumber)) {
            if (!startPartWhenDue())
                return false;
            ++k;
            if (!source.writeRow(part.get(), row))
                break;
        }
    }
    if (readFailed(context, source))
        return false;
    return commitPart(context, part);
}

bool DivideByColumn(const DivideContext& context, const std::string& input, DivideRows rows)
{
    const PartNames& names = *context.names;
    if (!positiveCount(context, input, names.columnsPerFile(), "columns per file", context.settings->columnsPerFile))
        return false;
    RowSource source(context, rows == DivideRows::AllLines ? SourceMode::AllLines : SourceMode::TakenOut);
    std::string folder;
    if (!openForParts(context, input, source, folder))
        return false;

    // First reading: the longest line decides how many parts there are.
    source.expectPasses(2);
    std::int64_t longest = 0;
    std::string_view row;
    std::int64_t rowNumber = 0;
    while (source.next(row, rowNumber))
        longest = std::max(longest, source.encoding().characterCount(row));
    if (readFailed(context, source))
        return false;
    const std::int64_t width = names.columnsPerFile();
    // Division truncates toward zero: a file of empty lines (or none) still gets one part.
    const std::int64_t lastBlock = (longest - 1) / width;
    const bool numbered = names.numbered();
    return writePartsSideBySide(
        context, input, folder, source, lastBlock + 1, false,
        [&](std::int64_t first, std::int64_t count, std::vector<std::unique_ptr<LineWriter>>& writers) {
            std::string_view line;
            std::int64_t number = 0;
            while (source.next(line, number))
                ForEachColumnBlock(
                    line, first, count, width,
                    [&](std::int64_t b, std::string_view piece) {
                        if (LineWriter* writer = partWriter(writers, numbered, first, b))
                            writer->writeLine(piece);
                    },
                    source.encoding());
        });
}

bool DivideByRangeRows(const DivideContext& context, const std::string& input)
{
    RowSource source(context, SourceMode::TakenOut);
    std::string folder;
    if (!openForParts(context, input, source, folder))
        return false;
    const std::vector<Range>& ranges = context.rows->ranges();
    const bool numbered = context.names->numbered();
    return writePartsSideBySide(
        context, input, folder, source, static_cast<std::int64_t>(ranges.size()), true,
        [&](std::int64_t first, std::int64_t count, std::vector<std::unique_ptr<LineWriter>>& writers) {
            std::string_view row;
            std::int64_t number = 0;
            while (source.next(row, number)) {
                // A row that touching ranges both select goes to the first of them.
                for (std::size_t j = 0; j < ranges.size(); ++j) {
                    if (ranges[j].first <= number && number <= ranges[j].last) {
                        if (LineWriter* writer = partWriter(writers, numbered, first, static_cast<std::int64_t>(j)))
                            writer->writeLine(row);
                        break;
                    }
                }
            }
        });
}

bool DivideByRangeColumns(const DivideContext& context, const std::string& input)
{
    RowSource source(context, SourceMode::SelectedLines);
    std::string folder;
    if (!openForParts(context, input, source, folder))
        return false;
    const ColumnSelection& columns = *context.columns;
    const std::int64_t rangeCount = columns.blank() ? 0 : static_cast<std::int64_t>(columns.rangeCount());
    const bool numbered = context.names->numbered();
    return writePartsSideBySide(
        context, input, folder, source, rangeCount, true,
        [&](std::int64_t first, std::int64_t count, std::vector<std::unique_ptr<LineWriter>>& writers) {
            std::string_view line;
            std::int64_t number = 0;
            while (source.next(line, number)) {
                ForEachTakenColumns(
                    columns, line,
                    [&](std::size_t j, std::string_view piece) {
                        if (LineWriter* writer = partWriter(writers, numbered, first, static_cast<std::int64_t>(j)))
                            writer->writeLine(piece);
                    },
                    source.encoding());
            }
        });
}

bool DivideInPlaceByRow(const DivideContext& context, const std::string& input)
{
    const RangeList& rows = *context.rows;
    const PartNames& names = *context.names;
    RowSource source(context, SourceMode::AllLines);
    source.streamRows();
    if (!openInput(context, input, source))
        return false;
    if (rows.blank())
        return true; // no selected row, so no part
    if (!positiveCount(context, input, names.rowsPerFile(), "rows per file", context.settings->rowsPerFile))
        return false;

    source.expectPasses(2);
    std::int64_t fileRows = 0;
    std::string_view line;
    std::int64_t number = 0;
    while (source.next(line, number) && (!source.longRow() || source.skipRow()))
        ++fileRows;
    if (readFailed(context, source))
        return false;
    const std::int64_t selected = SelectedRowCount(rows, fileRows);
    if (selected <= 0)
        return true;
    std::string folder;
    if (!preparePartFolder(context, input, folder))
        return false;

    // Rows k that share a part name (rowsPerFile above 1) share one part, which receives every
    // input line once: the selected rows of that part keep their columns.
    const std::int64_t perFile = names.rowsPerFile();
    const std::int64_t partCount = (selected - 1) / perFile + 1;
    const bool numbered = names.numbered();
    const ColumnSelection& columns = *context.columns;
    std::string blanked;
    return writePartsSideBySide(
        context, input, folder, source, partCount, false,
        [&](std::int64_t first, std::int64_t count, std::vector<std::unique_ptr<LineWriter>>& writers) {
            std::int64_t j = 0;
            std::string_view row;
            std::int64_t rowNumber = 0;
            const std::int64_t files = numbered ? count : 1;
            // A long row goes to the parts piece by piece: as it stands, or with its columns
            // blanked when its head holds them (held whole otherwise).
            while (source.next(row, rowNumber)) {
                bool pieces = source.longRow();
                if (!RowInRange(rows, rowNumber)) {
                    for (std::int64_t i = 0; i < files; ++i)
                        if (writers[static_cast<std::size_t>(i)])
                            (pieces ? writers[static_cast<std::size_t>(i)]->writeBlock(row)
                                    : writers[static_cast<std::size_t>(i)]->writeLine(row));
                    if (pieces && !source.copyRestTo(writers, static_cast<std::size_t>(files)))
                        break;
                    continue;
                }
                if (pieces && !HeadHoldsColumns(columns, row, source.encoding())) {
                    if (!source.holdRow(row))
                        break;
                    pieces = false;
                }
                const std::int64_t own = j++ / perFile;
                blanked.clear();
                BlankColumns(columns, row, blanked, source.encoding());
                for (std::int64_t i = 0; i < files; ++i) {
                    if (!writers[static_cast<std::size_t>(i)])
                        continue;
                    const bool keeps = !numbered || own == first + i;
                    const std::string_view text = keeps ? row : std::string_view(blanked);
                    (pieces ? writers[static_cast<std::size_t>(i)]->writeBlock(text)
                            : writers[static_cast<std::size_t>(i)]->writeLine(text));
                }
                if (pieces && !source.copyRestTo(writers, static_cast<std::size_t>(files)))
                    break;
            }
        });
}

// ---------------------------------------------------------------------------------------------
// The divide of a run

namespace {

class Divide final : public FileOperation {
public:
    explicit Divide(RunContext& run) : m_run(run), m_names(run.settings)
    {
        m_context.settings = &run.settings;
        m_context.rows = &run.rows;
        m_context.columns = &run.columns;
        m_context.names = &m_names;
        m_context.lineEnds = run.lineEnds;
        m_context.encoding = run.encoding;
        m_context.watch = &run;
        m_context.lineLimit = run.options.lineLimit;
        m_context.sink = run.options.sink;
        m_context.umask = run.umask;
        m_context.isInput = [&run](const std::string& path) { return run.isInput(path); };
        m_context.problem = [&run](const std::string& message) { run.problem(message); };
        m_context.wrote = [&run](const std::string& path, std::uint64_t bytes) { run.wrote(path, bytes); };
    }

    void process(const std::string& input) override
    {
        // A part folder this file made stays only with a part in it when the run stops.
        const std::string folder = PartFolderOf(input);
        struct stat st {};
        const bool folderExisted = folder.empty() || ::lstat(folder.c_str(), &st) == 0;
        m_run.dividing();
        divide(input);
        if (!folderExisted && m_run.stoppedReading())
            ::rmdir(folder.c_str());
    }

    // Rows or columns per file that cannot divide anything are the same for every file.
    std::string taskProblem() override
    {
        const bool byRow = m_run.operation == Operation::DivideByRow
            && (m_run.branch != Branch::InPlace || !m_run.rows.blank());
        const bool byColumn = m_run.operation == Operation::DivideByColumn;
        if (byRow && m_names.rowsPerFile() < 1)
            return "rows per file is " + Quoted(m_run.settings.rowsPerFile) + ", not a positive number; no file was divided";
        if (byColumn && m_names.columnsPerFile() < 1)
            return "columns per file is " + Quoted(m_run.settings.columnsPerFile)
                + ", not a positive number; no file was divided";
        return {};
    }

    // A part not yet complete is dropped by its writer; parts already complete stay.
    void outOfMemory(const std::string& input) override { m_run.problem(OutOfMemoryMessage(input)); }

private:
    void divide(const std::string& input)
    {
        const DivideRows rows = m_run.branch == Branch::TakeOut ? DivideRows::TakenOut : DivideRows::AllLines;
        switch (m_run.operation) {
        case Operation::DivideByRow:
            if (m_run.branch == Branch::InPlace)
                DivideInPlaceByRow(m_context, input);
            else
                DivideByRow(m_context, input, rows);
            break;
        case Operation::DivideByColumn:
            DivideByColumn(m_context, input, rows);
            break;
        case Operation::DivideByRangeRow:
            DivideByRangeRows(m_context, input);
            break;
        case Operation::DivideByRangeColumn:
            DivideByRangeColumns(m_context, input);
            break;
        default:
            break;
        }
    }

    RunContext& m_run;
    const PartNames m_names;
    DivideContext m_context;
};

} // namespace

std::unique_ptr<FileOperation> MakeDivide(RunContext& run)
{
    return std::make_unique<Divide>(run);
}

} // namespace qm
