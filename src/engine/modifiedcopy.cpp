#include "engine/modifiedcopy.h"

#include "base/atomicfile.h"
#include "base/message.h"
#include "engine/calc.h"
#include "engine/filter.h"
#include "engine/insert.h"
#include "engine/lineio.h"
#include "engine/pieces.h"
#include "engine/replace.h"
#include "engine/rowwalk.h"

#include <new>
#include <optional>
#include <stdexcept>
#include <span>
#include <sys/stat.h>
#include <vector>

namespace qm {

namespace {

// Objects made from the settings for one text form, made once for each form the run meets (the
// task's encoding, and UTF-8 for files that open with a byte-order mark).
template <typename T>
class PerForm {
public:
    template <typename... Args>
    T& get(const TextForm& form, const Args&... args)
    {
        for (Item& item : m_items)
            if (item.encoding == form.encoding && item.utf16 == form.utf16())
                return *item.object;
        m_items.push_back({form.encoding, form.utf16(), std::make_unique<T>(args..., form)});
        return *m_items.back().object;
    }

private:
    struct Item {
        const TextEncoding* encoding;
        bool utf16;
        std::unique_ptr<T> object;
    };
    std::vector<Item> m_items;
};

// A helper's buffers: its pieces are small, and there are as many helpers as cores.
constexpr std::size_t kPieceBuffer = 64 * 1024;

// The input and the modified copy of the file in hand, and the steps every page takes with them.
struct CopyFile {
    explicit CopyFile(RunContext& r)
        : run(r), reader(r.lineEnds, *r.encoding, r.pieceWorkers < 0 ? kPieceBuffer : LineReader::kDefaultBufferSize),
          writer(false, r.pieceWorkers < 0 ? kPieceBuffer : LineWriter::kDefaultBufferSize)
    {
        reader.setWatch(&r);
        reader.setLineLimit(r.options.lineLimit);
        reader.streamLongLines(true);
        writer.setSink(r.options.sink);
    }

    // The input's form: the copy is written the same way, and the page's texts prepared for it.
    const TextForm& form() const { return reader.form(); }
    const TextEncoding& encoding() const { return *reader.form().encoding; }

    // Reports that the input cannot be processed because `why`.
    void notProcessed(const std::string& path, const std::string& why)
    {
        run.problem(Quoted(path) + " not processed: " + why);
    }

    // Opens the input; false after reporting.
    bool openInput(const std::string& path)
    {
        std::string error;
        // The run looked at its inputs as it began.
        if (reader.open(path, error, run.inputLookedRegular()))
            return true;
        run.problem(error);
        return false;
    }

    // Starts the copy; false after reporting when it would be one of the inputs or cannot be made.
    bool create(const std::string& path)
    {
        const std::string destination = path + ".modify";
        if (run.isInput(destination)) {
            run.problem(Quoted(path) + " not processed: its modified copy " + Quoted(destination)
                        + " is one of the task's inputs");
            return false;
        }
        std::string error;
        changed = 0;
        writer.setForm(reader.form());
        // The copy has its input's permission bits, from its first byte.
        if (writer.create(destination, error, static_cast<int>(ResultMode(reader.mode(), run.umask))))
            return true;
        run.problem(error);
        return false;
    }

    // Puts the copy in place once the input was read to its end (`readOk`) and every write
    // succeeded; otherwise reports why and drops it.
    bool commit(bool readOk)
    {
        if (!readOk) {
            writer.abandon();
            run.problem(readError.empty() ? reader.error() : readError);
            readError.clear();
            return false;
        }
        std::string error;
        if (writer.commit(error)) {
            run.wrote(writer.path(), writer.size());
            if (countsReplacements)
                run.replacements(changed);
            else
                run.changedLines(changed);
            return true;
        }
        run.problem(error);
        return false;
    }

    // The buffer for one result line, emptied: reused for every line, so a line costs no allocation.
    std::string& result()
    {
        out.clear();
        return out;
    }

    // The row of a long line made from its head alone: `result`, then the rest of the line as
    // it stands (`keepRest`) or nothing, then the line end. False when reading failed.
    bool writeFromHead(std::string_view result, bool keepRest)
    {
        if (keepRest)
            return CopyLongLine(reader, writer, result);
        writer.writeBlock(result);
        writer.writeLine({});
        return reader.skipLine();
    }

    // A long row whose treatment works on the selected columns: `treat(text, out)` appends the
    // result for a line. From the head alone when it holds the columns (the rest kept in place,
    // dropped taken out), else of the line held whole. Rows that differ count in `changedRows`
    // when given. False when reading failed or the line is longer than the limit.
    template <typename Treat>
    bool longColumns(const ColumnSelection& columns, std::string_view head, bool inPlace, std::int64_t* changedRows,
                     Treat&& treat)
    {
        if (HeadHoldsColumns(columns, head, *reader.form().encoding)) {
            std::string& o = result();
            treat(head, o);
            if (changedRows)
                *changedRows += inPlace ? Differs(o, head) : true;
            return writeFromHead(o, inPlace);
        }
        return holdAndTreat(head, changedRows, treat);
    }

    // The long line in hand held whole and treated as any other.
    template <typename Treat>
    bool holdAndTreat(std::string_view line, std::int64_t* changedRows, Treat&& treat)
    {
        if (!reader.holdLine(line))
            return false;
        std::string& o = result();
        treat(line, o);
        if (changedRows)
            *changedRows += Differs(o, line);
        writer.writeLine(o);
        return true;
    }

    RunContext& run;
    LineReader reader;
    LineWriter writer;
    std::string out;
    // Lines of the copy that are not the input's line as read, or with countsReplacements the
    // replacements made.
    std::int64_t changed = 0;
    bool countsReplacements = false;
    // Why reading failed when the file was read in pieces (the reader itself then did not fail).
    std::string readError;
};

// A piece's result, written into memory: a helper's writer hands its bytes here.
class PieceOutput final : public OutputSink {
public:
    std::string* target = nullptr;

    std::unique_ptr<Output> create(const std::string&) override { return std::make_unique<Into>(*target); }

private:
    class Into final : public Output {
    public:
        explicit Into(std::string& to) : m_to(to) {}
        void write(const char* data, std::size_t size) override { m_to.append(data, size); }
        void truncate(std::uint64_t offset) override { m_to.resize(std::min<std::size_t>(m_to.size(), offset)); }
        void commit() override {}

    private:
        std::string& m_to;
    };
};

// What every page shares: the input is closed after each file, and a file that ran out of
// memory leaves no copy and gives the memory of its result line back. A big file is treated in
// pieces on several threads (pieces.h), each by a helper: an operation of the same page with a
// context of its own, made once for the run.
class CopyOperation : public FileOperation, public PieceWorker {
public:
    explicit CopyOperation(RunContext& run) : m_run(run), m_file(run) {}

    void process(const std::string& path) final
    {
        write(path);
        m_file.reader.close();
    }

    void outOfMemory(const std::string& path) final
    {
        m_file.writer.abandon();
        m_file.reader.close();
        std::string().swap(m_file.out);
        m_run.problem(OutOfMemoryMessage(path));
    }

    // As a helper: the lines of one piece of the file that `m_main` has in hand.
    void treatPiece(std::string_view data, std::int64_t rowsBefore, std::string& output,
                    PieceResult& result) final;

protected:
    virtual void write(const std::string& path) = 0;
    // The page's rows for the run's branch (a piece's from the reader's rowsBefore() + 1). False when reading
    // failed.
    virtual bool rows() = 0;
    // A helper takes over what the page made ready for the file in hand (`main` is of the same
    // page), in the form of that file.
    virtual void preparePiece(CopyOperation& main) {}
    // What the page noted of a piece, and gathers on the main operation in file order.
    virtual void pieceNotes(PieceResult& result) {}
    virtual void addPieceNotes(const PieceResult& result) {}
    // Whether the page needs row numbers also for the whole file.
    virtual bool numbersRows() const { return false; }

    // The rows of the input in hand: in pieces when it is big enough and the run may, else
    // rows() at once. False when reading failed.
    bool writeRows(const std::string& path);

    RunContext& m_run;
    CopyFile m_file;

private:
    bool usePieces(struct stat& st);
    bool makeHelpers();

    // For pieces: the helpers and their contexts (the main operation's), the operation whose
    // file is in hand and the memory each piece is written into (a helper's).
    std::vector<std::unique_ptr<RunContext>> m_helperRuns;
    std::vector<std::unique_ptr<FileOperation>> m_helpers;
    const RunCallbacks m_helperCallbacks;
    CopyOperation* m_main = nullptr;
    std::string m_pieceInput; // the main operation's: the input cut into pieces
    PieceOutput m_pieceOutput;
};

bool CopyOperation::usePieces(struct stat& st)
{
    // A preview shows one file after another, and a UTF-16 file is read through a converter.
    return m_run.pieceWorkers > 1 && !Previews(m_run.options.sink) && !m_file.form().utf16()
        && m_file.reader.fd() >= 0 && ::fstat(m_file.reader.fd(), &st) == 0
        && WorthPieces(static_cast<std::uint64_t>(st.st_size));
}

bool CopyOperation::makeHelpers()
{
    while (m_helpers.size() < static_cast<std::size_t>(m_run.pieceWorkers)) {
        m_helperRuns.push_back(std::make_unique<RunContext>(m_run, m_helperCallbacks, [](std::uint64_t) {}));
        m_helperRuns.back()->pieceWorkers = -1; // a helper's
        std::unique_ptr<FileOperation> helper = MakeModifiedCopy(*m_helperRuns.back());
        if (!helper)
            return false;
        m_helpers.push_back(std::move(helper));
    }
    return true;
}

bool CopyOperation::writeRows(const std::string& path)
{
    struct stat st {};
    if (!usePieces(st) || !makeHelpers())
        return rows();
    PiecedFile file;
    file.fd = m_file.reader.fd();
    file.path = path;
    file.from = m_file.reader.markLength();
    file.size = static_cast<std::uint64_t>(st.st_size);
    file.form = m_file.form();
    file.countsRows = m_run.branch != Branch::WholeFile || numbersRows();
    if (m_run.branch == Branch::TakeOut)
        file.lastRow = m_run.rows.lastSelectableRow();
    file.run = &m_run;
    m_pieceInput = path;
    for (const std::unique_ptr<FileOperation>& helper : m_helpers) {
        auto* copy = static_cast<CopyOperation*>(helper.get());
        copy->m_main = this;
        copy->m_file.reader.close();
        copy->preparePiece(*this);
        file.workers.push_back(copy);
    }
    file.written = m_file.writer.size();
    file.outputChecksum = m_file.writer.lendChecksum();
    file.write = [this](std::string_view first, std::string_view second) { m_file.writer.writeBlocks(first, second); };
    file.treated = [this](const PieceResult& result) {
        m_file.changed += result.changed;
        addPieceNotes(result);
    };
    std::string error;
    const PiecesOutcome outcome = TreatInPieces(file, error);
    m_file.writer.resumeChecksum();
    switch (outcome) {
    case PiecesOutcome::Done:
        return true;
    case PiecesOutcome::NotStarted:
        return rows();
    case PiecesOutcome::Failed:
        break;
    }
    // A stop is what happened to the file, not a problem of it.
    if (m_run.stopRequested())
        m_run.goOn();
    m_file.readError = error;
    return false;
}

void CopyOperation::treatPiece(std::string_view data, std::int64_t rowsBefore, std::string& output,
                               PieceResult& result)
{
    const TextForm& form = m_main->m_file.form();
    try {
        m_pieceOutput.target = &output;
        m_file.reader.openPiece(data.data(), data.size(), form, rowsBefore, m_main->m_file.reader.path());
        m_file.writer.setSink(&m_pieceOutput);
        m_file.writer.setForm(form, false);
        std::string error;
        m_file.writer.create(m_main->m_file.writer.path(), error);
        m_file.changed = 0;
        if (rows()) {
            m_file.writer.commit(error);
            result.changed = m_file.changed;
            pieceNotes(result);
        } else {
            m_file.writer.abandon();
            result.ok = false;
            result.error = m_file.reader.error();
        }
    } catch (const std::bad_alloc&) {
        result.ok = false;
        result.error = OutOfMemoryMessage(m_main->m_pieceInput);
    } catch (const std::length_error&) {
        result.ok = false;
        result.error = OutOfMemoryMessage(m_main->m_pieceInput);
    }
    m_file.reader.close();
}

// The rows of the input by the page's form for the run's branch. False when reading failed.
template <typename Page>
bool WriteRows(Branch branch, Page& page)
{
    switch (branch) {
    case Branch::WholeFile:
        return page.wholeFile();
    case Branch::InPlace:
        return page.inPlace();
    case Branch::TakeOut:
        return page.takenOut();
    case Branch::None:
        break;
    }
    return true;
}

// Calculate: CalcSteps of the line, CalcInPlace, CalcTakenOut.
class CalcCopy final : public CopyOperation {
public:
    explicit CalcCopy(RunContext& run) : CopyOperation(run), m_plan(run.settings) {}

    void write(const std::string& path) override
    {
        if (m_file.openInput(path) && m_file.create(path))
            m_file.commit(writeRows(path));
    }

    bool rows() override { return WriteRows(m_run.branch, *this); }

    // Every line is treated alike: lines are taken from whole-line blocks where they can be, and
    // the short result goes to the writer in one fixed-size piece.
    bool wholeFile()
    {
        std::string& out = m_file.out;
        LineWriter& writer = m_file.writer;
        out.reserve(LineWriter::kShortLine * 2);
        std::int64_t& changed = m_file.changed;
        const auto calcLine = [&](std::string_view line) {
            out.clear();
            CalcSteps(m_plan, line, out);
            changed += Differs(out, line);
            writer.writeLine(out, out.capacity());
        };
        const bool lfLines = m_file.form().lfLines;
        return ForEachBlockOrLine(
            m_file.reader,
            [&](std::string_view block) {
                BlockLines lines(block, lfLines);
                std::string_view line;
                while (lines.next(line))
                    calcLine(line);
            },
            calcLine, [&](std::string_view head) { return wholeLong(head); });
    }

    bool inPlace()
    {
        return CopyInPlace(
            m_file.reader, m_file.writer, m_run.rows, m_file.changed,
            [&](std::string_view line, std::int64_t) {
                std::string& out = m_file.result();
                CalcInPlace(m_plan, m_run.columns, line, out, m_file.encoding());
                return std::string_view(out);
            },
            [&](std::string_view head, std::int64_t) { return columnsLong(head, true); });
    }

    bool takenOut()
    {
        return CopyTakenOut(
            m_file.reader, m_file.writer, m_run.rows, m_file.changed,
            [&](std::string_view line, std::int64_t) {
                std::string& out = m_file.result();
                CalcTakenOut(m_plan, m_run.columns, line, out, m_file.encoding());
                return std::string_view(out);
            },
            [&](std::string_view head, std::int64_t) { return columnsLong(head, false); });
    }

private:
    // A long line calculated whole: the number at its start is all the steps read, so the head
    // does when the number ends in it (a byte follows that no number can go on with). The
    // result then stands for the whole line; steps that cannot be computed keep the line.
    bool wholeLong(std::string_view head)
    {
        if (!NumberEndsIn(head))
            return m_file.holdAndTreat(head, &m_file.changed, [&](std::string_view line, std::string& out) {
                CalcSteps(m_plan, line, out);
            });
        std::string& out = m_file.result();
        if (!CalcSteps(m_plan, head, out))
            return m_file.writeFromHead(head, true);
        ++m_file.changed;
        return m_file.writeFromHead(out, false);
    }

    bool columnsLong(std::string_view head, bool inPlace)
    {
        if (m_run.columns.blank())
            return wholeLong(head);
        return m_file.longColumns(m_run.columns, head, inPlace, &m_file.changed, [&](std::string_view line, std::string& out) {
            if (inPlace)
                CalcInPlace(m_plan, m_run.columns, line, out, m_file.encoding());
            else
                CalcTakenOut(m_plan, m_run.columns, line, out, m_file.encoding());
        });
    }

    // Whether some byte of `text` could not go on with a number the leading-number rule reads
    // (digits, blanks, a point, signs, exponent letters, "&H" and "&O" with their digits).
    static bool NumberEndsIn(std::string_view text)
    {
        for (const char c : text) {
            const auto b = static_cast<unsigned char>(c);
            const bool mayGoOn = (b >= '0' && b <= '9') || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F')
                || b == ' ' || b == '\t' || b == '.' || b == '+' || b == '-' || b == '&' || b == 'h' || b == 'H'
                || b == 'o' || b == 'O';
            if (!mayGoOn)
                return true;
        }
        return false;
    }

public:

private:
    const CalcPlan m_plan;
};

// Find and Replace: ReplacePairs of the line, ReplaceInPlace, ReplaceTakenOut. Pairs without a
// find text change nothing, and such a line is written as read.
class ReplaceCopy final : public CopyOperation {
public:
    explicit ReplaceCopy(RunContext& run) : CopyOperation(run) { m_file.countsReplacements = true; }

    // The pairs are written in the input's encoding; a text it cannot write leaves no copy.
    void write(const std::string& path) override
    {
        if (!m_file.openInput(path))
            return;
        m_replacer = &m_replacers.get(m_file.form(), m_run.settings);
        if (!m_replacer->ok()) {
            m_file.notProcessed(path, m_replacer->problem());
            return;
        }
        m_identity = m_replacer->changesNothing();
        if (m_file.create(path))
            m_file.commit(writeRows(path));
    }

    bool rows() override { return WriteRows(m_run.branch, *this); }

    void preparePiece(CopyOperation& main) override
    {
        // The pairs as the file in hand has them written (a helper's own reader is closed).
        const auto& other = static_cast<ReplaceCopy&>(main);
        m_replacer = &m_replacers.get(other.m_file.form(), m_run.settings);
        m_identity = other.m_identity;
    }

    // The copy's count is of replacements, not of changed lines: the pairs count them as they
    // go, where finding the lines they fell in would cost the fastest form much of its speed.
    bool wholeFile()
    {
        LineWriter& writer = m_file.writer;
        std::int64_t& replaced = m_file.changed;
        if (m_identity)
            return ForEachBlockOrLine(
                m_file.reader, [&](std::string_view block) { writer.writeBlock(block); },
                [&](std::string_view line) { writer.writeLine(line); },
                [&](std::string_view head) { return CopyLongLine(m_file.reader, writer, head); });
        const auto replaceLine = [&](std::string_view line) {
            std::string& out = m_file.result();
            replaced += static_cast<std::int64_t>(m_replacer->ReplacePairs(line, out));
            writer.writeLine(out);
        };
        if (!m_replacer->worksOnWholeBlocks())
            return ForEachRow(
                m_file.reader, [&](std::string_view line, std::int64_t) { replaceLine(line); },
                [&](std::string_view head, std::int64_t) { return longPairs(head); });
        // Many lines at once, changed where they stand: the pairs cannot reach across a line end.
        return ForEachBlockOrLine<std::span<char>>(
            m_file.reader,
            [&](std::span<char> block) {
                std::size_t count = 0;
                writer.writeBlock(m_replacer->ReplacePairs(block, count));
                replaced += static_cast<std::int64_t>(count);
            },
            replaceLine, [&](std::string_view head) { return longPairs(head); });
    }

    bool inPlace()
    {
        std::int64_t changedLines = 0; // not reported
        return CopyInPlace(
            m_file.reader, m_file.writer, m_run.rows, changedLines,
            [&](std::string_view line, std::int64_t) {
                if (m_identity)
                    return line;
                std::string& out = m_file.result();
                m_file.changed += static_cast<std::int64_t>(m_replacer->ReplaceInPlace(m_run.columns, line, out));
                return std::string_view(out);
            },
            [&](std::string_view head, std::int64_t) {
                if (m_identity)
                    return CopyLongLine(m_file.reader, m_file.writer, head);
                if (m_run.columns.blank())
                    return longPairs(head);
                return m_file.longColumns(m_run.columns, head, true, nullptr, [&](std::string_view line, std::string& out) {
                    m_file.changed += static_cast<std::int64_t>(m_replacer->ReplaceInPlace(m_run.columns, line, out));
                });
            });
    }

    bool takenOut()
    {
        // With columns selected, even pairs that change nothing keep only the usable ranges.
        const bool identity = m_identity && m_run.columns.blank();
        std::int64_t changedLines = 0; // not reported
        return CopyTakenOut(
            m_file.reader, m_file.writer, m_run.rows, changedLines,
            [&](std::string_view line, std::int64_t) {
                if (identity)
                    return line;
                std::string& out = m_file.result();
                m_file.changed += static_cast<std::int64_t>(m_replacer->ReplaceTakenOut(m_run.columns, line, out));
                return std::string_view(out);
            },
            [&](std::string_view head, std::int64_t) {
                if (identity)
                    return CopyLongLine(m_file.reader, m_file.writer, head);
                if (m_run.columns.blank())
                    return longPairs(head);
                return m_file.longColumns(m_run.columns, head, false, nullptr, [&](std::string_view line, std::string& out) {
                    m_file.changed += static_cast<std::int64_t>(m_replacer->ReplaceTakenOut(m_run.columns, line, out));
                });
            });
    }

private:
    // A long line through the pairs over the whole line: piece by piece where the find texts
    // allow it (a window of each one's length), else held whole.
    bool longPairs(std::string_view head)
    {
        if (!m_replacer->streams())
            return m_file.holdAndTreat(head, nullptr, [&](std::string_view line, std::string& out) {
                m_file.changed += static_cast<std::int64_t>(m_replacer->ReplacePairs(line, out));
            });
        PairReplacer::Stream stream(*m_replacer);
        LineWriter& writer = m_file.writer;
        const PairReplacer::Stream::Emit emit = [&](std::string_view bytes) { writer.writeBlock(bytes); };
        stream.feed(head, emit);
        std::string_view piece;
        while (m_file.reader.longLine()) {
            if (!m_file.reader.nextPiece(piece))
                return false;
            stream.feed(piece, emit);
        }
        m_file.changed += static_cast<std::int64_t>(stream.finish(emit));
        writer.writeLine({});
        return true;
    }

    PerForm<PairReplacer> m_replacers;
    PairReplacer* m_replacer = nullptr; // the one of the file in hand
    bool m_identity = false;
};

// Insert Or Filter, choices "4" to "6": RegexFilter of the line, RegexFilterInPlace,
// RegexFilterTakenOut. A pattern that does not compile is reported for every file, and nothing
// is written; a line on which the search gave up is written unchanged and counted.
class FilterCopy final : public CopyOperation {
public:
    explicit FilterCopy(RunContext& run)
        : CopyOperation(run), m_mode(*FilterModeFromCode(run.settings.insertFilterCode)),
          m_check(run.settings, m_mode)
    {
    }

    std::string taskProblem() override
    {
        if (m_check.ok())
            return {};
        return "the regular expression " + Quoted(m_run.settings.filterPattern) + " is invalid: " + m_check.error()
            + " (at offset " + std::to_string(m_check.errorOffset()) + "); no file was processed";
    }

    void write(const std::string& path) override
    {
        // (The run reads no file with a pattern that does not compile.)
        if (!m_check.ok() || !m_file.openInput(path))
            return;
        m_filter = &m_filters.get(m_file.form(), m_run.settings, m_mode);
        if (!m_filter->textProblem().empty()) {
            m_file.notProcessed(path, m_filter->textProblem());
            return;
        }
        if (!m_file.create(path))
            return;
        m_limitedLines = 0;
        if (m_file.commit(writeRows(path)) && m_limitedLines > 0)
            m_run.problem(Quoted(path) + ": the regular expression gave up on " + std::to_string(m_limitedLines)
                          + (m_limitedLines == 1 ? " line" : " lines") + " (the first is row "
                          + std::to_string(m_firstLimitedRow) + "), written unchanged");
    }

    bool rows() override { return WriteRows(m_run.branch, *this); }
    bool numbersRows() const override { return true; }

    void preparePiece(CopyOperation& main) override
    {
        m_filter = &m_filters.get(static_cast<FilterCopy&>(main).m_file.form(), m_run.settings, m_mode);
        m_limitedLines = 0;
    }

    void pieceNotes(PieceResult& result) override
    {
        result.notes = m_limitedLines;
        result.firstNoteRow = m_firstLimitedRow;
        m_limitedLines = 0; // each piece tells its own
    }

    void addPieceNotes(const PieceResult& result) override
    {
        if (result.notes > 0 && m_limitedLines == 0)
            m_firstLimitedRow = result.firstNoteRow;
        m_limitedLines += result.notes;
    }

    bool wholeFile()
    {
        return CopyEveryRow(
            m_file.reader, m_file.writer, m_file.changed,
            [&](std::string_view line, std::int64_t row) {
                std::string& out = m_file.result();
                note(m_filter->RegexFilter(line, out), row);
                return std::string_view(out);
            });
    }

    bool inPlace()
    {
        return CopyInPlace(
            m_file.reader, m_file.writer, m_run.rows, m_file.changed,
            [&](std::string_view line, std::int64_t row) {
                std::string& out = m_file.result();
                note(m_filter->RegexFilterInPlace(m_run.columns, line, out), row);
                return std::string_view(out);
            },
            [&](std::string_view head, std::int64_t row) {
                return m_file.longColumns(m_run.columns, head, true, &m_file.changed, [&](std::string_view line, std::string& out) {
                    note(m_filter->RegexFilterInPlace(m_run.columns, line, out), row);
                });
            });
    }

    bool takenOut()
    {
        return CopyTakenOut(
            m_file.reader, m_file.writer, m_run.rows, m_file.changed,
            [&](std::string_view line, std::int64_t row) {
                std::string& out = m_file.result();
                note(m_filter->RegexFilterTakenOut(m_run.columns, line, out), row);
                return std::string_view(out);
            },
            [&](std::string_view head, std::int64_t row) {
                return m_file.longColumns(m_run.columns, head, false, &m_file.changed, [&](std::string_view line, std::string& out) {
                    note(m_filter->RegexFilterTakenOut(m_run.columns, line, out), row);
                });
            });
    }

private:
    void note(RegexStatus status, std::int64_t row)
    {
        if (status == RegexStatus::Limit && m_limitedLines++ == 0)
            m_firstLimitedRow = row;
    }

    const FilterMode m_mode;
    RegexLineFilter m_check; // the pattern compiled once, to report it before any file is opened
    PerForm<RegexLineFilter> m_filters;
    RegexLineFilter* m_filter = nullptr; // the one of the file in hand
    std::int64_t m_limitedLines = 0;
    std::int64_t m_firstLimitedRow = 0;
};

// Insert Or Filter, choices "1" to "3": dateTimeText, insertString, or the file insertFilePath.
// Whole file, every line is copied and the text follows as one more line (the file: its lines);
// in place, InsertInPlace puts it into the selected rows, and an insertion point row such as 5-4
// gets it as a line of its own before row 5; taken out, TakeColumnsOut of the selected rows is
// followed by the text as in the whole file.
class InsertCopy final : public CopyOperation {
public:
    explicit InsertCopy(RunContext& run) : CopyOperation(run)
    {
        if (run.operation == Operation::InsertDate)
            m_given = &run.settings.dateTimeText;
        else if (run.operation == Operation::InsertString)
            m_given = &run.settings.insertString;
    }

    // A file to insert that cannot be read now is the same for every input.
    std::string taskProblem() override
    {
        if (m_run.operation != Operation::InsertFile)
            return {};
        LineReader reader(m_run.lineEnds, *m_run.encoding, 1);
        reader.streamLongLines(true); // opening it holds none of its lines
        std::string error;
        if (reader.open(m_run.settings.insertFilePath, error))
            return {};
        return "the file to insert cannot be read: " + error + "; no file was processed";
    }

    void write(const std::string& path) override
    {
        // Taken out and whole, the file to insert is read line by line after the copy's rows.
        std::optional<LineReader> insertFile;
        if (!m_file.openInput(path) || !prepareText(path, insertFile) || !m_file.create(path))
            return;
        const bool readOk = writeRows(path);
        if (readOk && m_run.branch != Branch::InPlace && !append(path, insertFile))
            return;
        m_file.commit(readOk);
    }

    bool rows() override { return WriteRows(m_run.branch, *this); }

    void preparePiece(CopyOperation& main) override { m_text = static_cast<InsertCopy&>(main).m_text; }

    bool wholeFile()
    {
        LineWriter& writer = m_file.writer;
        return ForEachBlockOrLine(
            m_file.reader, [&](std::string_view block) { writer.writeBlock(block); },
            [&](std::string_view line) { writer.writeLine(line); },
            [&](std::string_view head) { return CopyLongLine(m_file.reader, writer, head); });
    }

    bool inPlace()
    {
        LineWriter& writer = m_file.writer;
        const RangeList& rows = m_run.rows;
        std::int64_t& changed = m_file.changed;
        const auto insertionPoint = [&](std::int64_t row) {
            if (InsertionPointAt(rows, row)) {
                writer.writeLine(m_text);
                ++changed;
            }
        };
        return ForEachRow(
            m_file.reader,
            [&](std::string_view line, std::int64_t row) {
                insertionPoint(row);
                if (!RowSelected(rows, row)) {
                    writer.writeLine(line);
                    return;
                }
                std::string& out = m_file.result();
                InsertInPlace(m_run.columns, line, m_text, out, m_file.encoding());
                changed += Differs(out, line);
                writer.writeLine(out);
            },
            [&](std::string_view head, std::int64_t row) {
                insertionPoint(row);
                if (!RowSelected(rows, row))
                    return CopyLongLine(m_file.reader, writer, head);
                if (m_run.columns.blank()) {
                    // The text takes the line's place.
                    ++changed;
                    return m_file.writeFromHead(m_text, false);
                }
                return m_file.longColumns(m_run.columns, head, true, &changed, [&](std::string_view line, std::string& out) {
                    InsertInPlace(m_run.columns, line, m_text, out, m_file.encoding());
                });
            });
    }

    bool takenOut()
    {
        return CopyTakenOut(
            m_file.reader, m_file.writer, m_run.rows, m_file.changed,
            [&](std::string_view line, std::int64_t) {
                std::string& out = m_file.result();
                TakeColumnsOut(m_run.columns, line, out, m_file.encoding());
                return std::string_view(out);
            },
            [&](std::string_view head, std::int64_t) {
                if (m_run.columns.blank())
                    return CopyLongLine(m_file.reader, m_file.writer, head);
                return m_file.longColumns(m_run.columns, head, false, &m_file.changed, [&](std::string_view line, std::string& out) {
                    TakeColumnsOut(m_run.columns, line, out, m_file.encoding());
                });
            });
    }

private:
    // The text to insert, for one input and in its encoding: the date or the string, or the file
    // to insert, in place its lines joined into the text, else opened to be appended. False after
    // reporting when it cannot be read or written in the input's encoding.
    bool prepareText(const std::string& path, std::optional<LineReader>& insertFile)
    {
        std::string missing;
        m_text.clear();
        if (m_run.operation != Operation::InsertFile) {
            if (TextInForm(*m_given, m_file.form(), m_text, missing))
                return true;
            m_file.notProcessed(path, Quoted(missing) + " of the text to insert cannot be written in "
                                          + m_file.form().encodingName());
            return false;
        }
        const std::string& insertPath = m_run.settings.insertFilePath;
        std::string error;
        bool ok;
        if (m_run.branch == Branch::InPlace) {
            // Read once per input: the result is the same as reading it for every line, since
            // nothing this run writes is visible before its file is complete.
            std::vector<std::string> lines;
            TextForm insertForm;
            ok = ReadAllLines(insertPath, m_run.lineEnds, *m_run.encoding, lines, insertForm, error);
            std::string joined;
            for (const std::string& l : lines)
                joined += l;
            if (ok && !ConvertText(joined, insertForm, m_file.form(), m_text, missing)) {
                m_file.notProcessed(path, cannotWrite(missing));
                return false;
            }
        } else {
            insertFile.emplace(m_run.lineEnds, *m_run.encoding, 64 * 1024);
            insertFile->setWatch(&m_run.stopOnly());
            insertFile->setLineLimit(m_run.options.lineLimit);
            insertFile->streamLongLines(true);
            ok = insertFile->open(insertPath, error);
        }
        if (!ok)
            m_file.notProcessed(path, "the file to insert cannot be read: " + error);
        return ok;
    }

    std::string cannotWrite(const std::string& missing) const
    {
        return Quoted(missing) + " of the file to insert cannot be written in " + m_file.form().encodingName();
    }

    // After the rows: the text as one more line, or every line of the file to insert (in the
    // input's encoding). False after reporting and dropping the copy when that file cannot be
    // read or written so.
    bool append(const std::string& path, std::optional<LineReader>& insertFile)
    {
        LineWriter& writer = m_file.writer;
        if (!insertFile) {
            writer.writeLine(m_text);
            ++m_file.changed;
            return true;
        }
        const TextForm& from = insertFile->form();
        const TextForm& to = m_file.form();
        std::string_view line;
        std::string missing;
        while (insertFile->next(line)) {
            ++m_file.changed;
            if (from.encoding == to.encoding) {
                if (!insertFile->longLine())
                    writer.writeLine(line);
                else if (!CopyLongLine(*insertFile, writer, line))
                    break;
                continue;
            }
            // Converted whole, so that no character is cut.
            if (insertFile->longLine() && !insertFile->holdLine(line))
                break;
            std::string& out = m_file.result();
            if (!ConvertText(line, from, to, out, missing)) {
                m_file.notProcessed(path, cannotWrite(missing));
                writer.abandon();
                return false;
            }
            writer.writeLine(out);
        }
        if (!insertFile->failed())
            return true;
        m_file.notProcessed(path, "the file to insert cannot be read: " + insertFile->error());
        writer.abandon();
        return false;
    }

    const std::string* m_given = nullptr; // the date or the string as the settings hold it
    std::string m_text;                   // the text to insert, as it stands in the input in hand
};

} // namespace

std::unique_ptr<FileOperation> MakeModifiedCopy(RunContext& run)
{
    switch (run.operation) {
    case Operation::Calculate:
        return std::make_unique<CalcCopy>(run);
    case Operation::Replace:
        return std::make_unique<ReplaceCopy>(run);
    case Operation::Filter:
        return std::make_unique<FilterCopy>(run);
    case Operation::InsertDate:
    case Operation::InsertString:
    case Operation::InsertFile:
        return std::make_unique<InsertCopy>(run);
    default:
        return nullptr;
    }
}

} // namespace qm
