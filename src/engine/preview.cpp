// SPDX-License-Identifier: MIT
#include "engine/preview.h"

#include "engine/datafolder.h"
#include "engine/divide.h"
#include "engine/lineio.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace qm {

namespace {

// Counts the line ends in the bytes written, one piece after another (a CR LF may be cut
// between two pieces).
class LineEndCounter {
public:
    explicit LineEndCounter(bool unixLines) : m_unixLines(unixLines) {}

    // An empty piece returns early, so m_lastCr survives it and data[0] and data[size - 1] are
    // never read out of range.
    std::int64_t count(const char* data, std::size_t size)
    {
        if (size == 0)
            return 0;
        std::int64_t ends = 0;
        if (m_unixLines) {
            ends = std::count(data, data + size, '\n');
        } else {
            // Completes a CR LF cut between two calls: "a\r" counts nothing but sets m_lastCr,
            // then "\nb\r\n" counts one here and one in the loop, two in all.
            if (m_lastCr && data[0] == '\n')
                ++ends;
            // A CR without an LF after it counts nothing. A CR as the last byte moves p to the
            // end, where memchr searches zero bytes and ends the loop; m_lastCr then carries it to
            // the next call.
            for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\r', data + size - p)));) {
                ++p;
                if (p < data + size && *p == '\n')
                    ++ends;
            }
            m_lastCr = data[size - 1] == '\r';
        }
        return ends;
    }

private:
    bool m_unixLines;
    bool m_lastCr = false;
};

// A result's bytes as its text: without its byte-order mark, and a UTF-16 result as UTF-8 (the
// form its lines have while the run writes them).
class ResultText {
public:
    void form(const TextForm& form)
    {
        m_markLeft = MarkBytes(form.mark).size();
        m_decoder.reset();
        if (form.utf16())
            m_decoder = std::make_unique<Utf16Decoder>(form.mark == TextForm::Mark::Utf16Be);
    }

    // The view points into the caller's data, or into m_text for UTF-16, so it must be used before
    // the next call. The mark is skipped through m_markLeft, which lasts over several calls when
    // the first ones are shorter than the mark.
    std::string_view text(const char* data, std::size_t size)
    {
        const std::size_t skip = std::min(m_markLeft, size);
        m_markLeft -= skip;
        data += skip;
        size -= skip;
        if (!m_decoder)
            return {data, size};
        m_raw.append(data, size);
        // Two UTF-16 bytes become at most three of UTF-8, and a surrogate pair's four bytes become
        // four, so one and a half times the input is enough: 10 raw bytes need at most 15 and get
        // 23.
        m_text.resize(m_raw.size() * 3 / 2 + 8);
        std::size_t consumed = 0;
        const std::size_t made = m_decoder->decode(m_raw.data(), m_raw.size(), false, m_text.data(), consumed);
        // What the decoder did not consume, such as half a code unit at the end of a write, stays
        // at the front of m_raw and is decoded together with the next bytes.
        m_raw.erase(0, consumed);
        return {m_text.data(), made};
    }

private:
    std::size_t m_markLeft = 0;
    std::unique_ptr<Utf16Decoder> m_decoder;
    std::string m_raw;
    std::string m_text;
};

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

// A modified copy, compared with its input as it is written.
class RunPreview::CopyOutput final : public OutputSink::Output {
public:
    CopyOutput(RunPreview& preview, std::string path, std::string input)
        : m_preview(preview), m_reader(preview.m_lineEnds, preview.m_encoding)
    {
        m_result.input = std::move(input);
        m_result.copyPath = std::move(path);
        std::string error;
        // If the input cannot be opened, nothing is compared: each line of the copy is then
        // recorded as one without a line before it.
        m_readable = m_reader.open(m_result.input, error);
    }

    void form(const TextForm& form) override
    {
        m_eol = form.lfLines ? "\n" : "\r\n";
        m_text.form(form);
        m_result.encoding = form.encoding;
    }

    void write(const char* data, std::size_t size) override
    {
        const std::string_view eol = m_eol;
        std::string_view bytes = m_text.text(data, size);
        if (!m_pending.empty()) {
            // A line cut between two pieces: a CR LF may be cut too.
            const std::size_t old = m_pending.size();
            // m_pending held no whole line end before, so the search need only step back far
            // enough to catch one that is cut. With CR LF, "ab\r" followed by "\ncd" searches from
            // 2 and finds the end there.
            const std::size_t from = old >= eol.size() - 1 ? old - (eol.size() - 1) : 0;
            m_pending.append(bytes);
            const std::size_t end = m_pending.find(eol, from);
            if (end == std::string::npos)
                return;
            line(std::string_view(m_pending).substr(0, end));
            // Drops only the part of the line and its end that came with this write. In the
            // example above that is 2 + 2 - 3 = 1 byte, the LF, leaving "cd". The end found always
            // reaches past the old bytes, so the difference cannot go below zero.
            bytes.remove_prefix(end + eol.size() - old);
            m_pending.clear();
        }
        for (;;) {
            const std::size_t end = bytes.find(eol);
            if (end == std::string_view::npos)
                break;
            line(bytes.substr(0, end));
            bytes.remove_prefix(end + eol.size());
        }
        // Keeps the rule that m_pending contains no whole line end, on which the search at the
        // next write relies.
        m_pending.assign(bytes);
    }

    void truncate(std::uint64_t) override {} // only the merge truncates

    void commit() override
    {
        // A last line without a line end is still a line. It has to be compared before the loop
        // below, which takes all the input lines still unread as removed.
        if (!m_pending.empty())
            line(m_pending);
        std::string_view before;
        while (m_readable && m_reader.next(before)) {
            ++m_result.inputLines;
            // A removed line has no row in the copy, so it gets its row in the input: with five
            // input lines and three in the copy, rows 4 and 5 are shown with only their text
            // before.
            change(m_result.inputLines, before, std::nullopt);
        }
        std::lock_guard lock(m_preview.m_mutex);
        // The fields are set one by one, not the whole record replaced, because part files of the
        // same input may already have put their parts and folder into it. Until commit the result
        // is held only by this output, so one dropped before then leaves no trace.
        if (FilePreview* file = m_preview.fileOf(m_result.input)) {
            file->copyPath = m_result.copyPath;
            file->inputLines = m_result.inputLines;
            file->copyLines = m_result.copyLines;
            file->changedLines = m_result.changedLines;
            file->changes = std::move(m_result.changes);
            file->encoding = m_result.encoding;
        }
    }

private:
    // Lines are paired by position alone, with no search for moved lines. If a line x is put
    // before a, b, c, then rows 1 to 3 differ and row 4 is an added c: four changed lines, not
    // one.
    void line(std::string_view after)
    {
        const std::int64_t row = ++m_result.copyLines;
        std::string_view before;
        if (m_readable && m_reader.next(before)) {
            ++m_result.inputLines;
            if (before != after)
                change(row, before, after);
        } else {
            change(row, std::nullopt, after);
        }
    }

    void change(std::int64_t row, std::optional<std::string_view> before, std::optional<std::string_view> after)
    {
        // Counted before the limit is checked, so changedLines is the full number even when only
        // the first kShownChanges are kept with their text.
        ++m_result.changedLines;
        if (m_result.changes.size() >= kShownChanges)
            return;
        PreviewChange& shown = m_result.changes.emplace_back();
        shown.row = row;
        if (before)
            shown.before.emplace(*before);
        if (after)
            shown.after.emplace(*after);
    }

    RunPreview& m_preview;
    LineReader m_reader;
    std::string_view m_eol = "\r\n";
    ResultText m_text;
    bool m_readable = false;
    std::string m_pending; // the start of a line whose end has not been written yet
    FilePreview m_result;
};

// A part file, or a result of no listed input: counted.
class RunPreview::CountOutput final : public OutputSink::Output {
public:
    CountOutput(RunPreview& preview, std::string path, std::string partFolder)
        : m_preview(preview), m_counter(false), m_partFolder(std::move(partFolder))
    {
        m_part.path = std::move(path);
    }

    void form(const TextForm& form) override
    {
        m_counter = LineEndCounter(form.lfLines);
        m_text.form(form);
    }

    void write(const char* data, std::size_t size) override
    {
        const std::string_view text = m_text.text(data, size);
        m_part.lines += m_counter.count(text.data(), text.size());
        // Bytes are those of the file as written, with its mark and in its own encoding, while
        // lines are counted in the decoded text: "a" and CR LF in UTF-16 with a mark are 8 bytes
        // and one line.
        m_part.bytes += size;
    }
    void truncate(std::uint64_t) override {}

    void commit() override
    {
        std::lock_guard lock(m_preview.m_mutex);
        // The folder of the written file decides whose part it is; a file outside the part folders
        // of the listed inputs goes to m_others.
        const auto found = m_preview.m_byPartFolder.find(m_partFolder);
        if (found == m_preview.m_byPartFolder.end()) {
            m_preview.m_others.push_back(m_part);
            return;
        }
        FilePreview& file = m_preview.m_files[found->second];
        file.partFolder = m_partFolder;
        // Looked up at each commit, so the folder must have been reported through folder() by then
        // to count as created.
        file.partFolderCreated = std::find(m_preview.m_newFolders.begin(), m_preview.m_newFolders.end(),
                                           m_partFolder) != m_preview.m_newFolders.end();
        // A part written again (a name without a number) is the same file.
        for (PreviewPart& part : file.parts)
            if (part.path == m_part.path) {
                part = m_part;
                return;
            }
        file.parts.push_back(m_part);
    }

private:
    RunPreview& m_preview;
    LineEndCounter m_counter;
    ResultText m_text;
    std::string m_partFolder;
    PreviewPart m_part;
};

// The merge file, followed file by file. It goes on from what an earlier completed merge file
// of the run held, as the run copies that file into the next one.
class RunPreview::MergeOutput final : public OutputSink::Output {
public:
    explicit MergeOutput(RunPreview& preview) : m_preview(preview), m_counter(false)
    {
        std::lock_guard lock(m_preview.m_mutex);
        m_merge = m_preview.m_merge;
        // The path is set again at commit.
        m_merge.path.clear();
        m_carried = m_merge.pieces.size();
    }

    void form(const TextForm& form) override
    {
        m_lfLines = form.lfLines;
        m_counter = LineEndCounter(form.lfLines);
        m_text.form(form);
    }

    void write(const char* data, std::size_t size) override
    {
        const std::string_view text = m_text.text(data, size);
        const std::int64_t lines = m_counter.count(text.data(), text.size());
        m_merge.lines += lines;
        m_merge.bytes += size;
        // Bytes written before the first source(), or after a truncate() and before the next one,
        // belong to the file's totals but to no piece.
        if (!m_merge.pieces.empty() && m_inPiece) {
            m_merge.pieces.back().lines += lines;
            m_merge.pieces.back().bytes += size;
        }
    }

    void source(const std::string& input) override
    {
        MergePiece& piece = m_merge.pieces.emplace_back();
        piece.input = input;
        // The offset counts written bytes, including those carried over from the earlier merge
        // file, and truncate() compares it with an offset into the same file.
        piece.offset = m_merge.bytes;
        m_inPiece = true;
    }

    // Cuts out the file being appended, whose lines failed.
    void truncate(std::uint64_t offset) override
    {
        // With a piece of 100 bytes at 0 and one of 40 bytes at 100, truncate(100) drops the
        // second, takes off its lines and sets the size back to 100. Pieces carried over from the
        // completed merge file are never dropped.
        if (m_merge.pieces.size() > m_carried && m_merge.pieces.back().offset >= offset) {
            m_merge.lines -= m_merge.pieces.back().lines;
            m_merge.pieces.pop_back();
        }
        m_merge.bytes = offset;
        m_inPiece = false;
        // A fresh counter forgets a CR at the end of the bytes cut off, which would otherwise pair
        // with an LF at the start of the next ones.
        m_counter = LineEndCounter(m_lfLines);
    }

    void commit() override
    {
        std::lock_guard lock(m_preview.m_mutex);
        m_merge.path = m_preview.m_mergePath;
        // Moves the gathered state out, so nothing may be written to this output afterwards. The
        // next MergeOutput starts from what is stored here.
        m_preview.m_merge = std::move(m_merge);
    }

private:
    RunPreview& m_preview;
    LineEndCounter m_counter;
    bool m_lfLines = false;
    ResultText m_text;
    MergePreview m_merge;
    std::size_t m_carried = 0; // pieces of the completed merge file that this one goes on from
    bool m_inPiece = false;
};

RunPreview::RunPreview(const TaskFileList& files, const std::string& dataFolder, LineEnds lineEnds,
                       const TextEncoding& encoding)
    : m_mergePath(MergeFilePath(dataFolder)), m_lineEnds(lineEnds), m_encoding(encoding)
{
    for (const std::string& input : files) {
        // An input listed twice gets one record. The maps hold positions in m_files, not pointers,
        // since the vector may move its elements as it grows.
        if (m_byInput.count(input))
            continue;
        m_byInput.emplace(input, m_files.size());
        const std::string partFolder = PartFolderOf(input);
        if (!partFolder.empty())
            m_byPartFolder.emplace(partFolder, m_files.size());
        m_files.emplace_back().input = input;
    }
}

RunPreview::~RunPreview() = default;

// The lookup takes no lock itself; the caller holds m_mutex while it changes the record.
FilePreview* RunPreview::fileOf(const std::string& input)
{
    const auto found = m_byInput.find(input);
    return found == m_byInput.end() ? nullptr : &m_files[found->second];
}

std::unique_ptr<OutputSink::Output> RunPreview::create(const std::string& path)
{
    static constexpr std::string_view kCopy = ".modify";
    if (path == m_mergePath)
        return std::make_unique<MergeOutput>(*this);
    // "/d/a.txt.modify" is a copy only if "/d/a.txt" is a listed input; otherwise it is counted
    // like any other result. The size check rules out a path that is nothing but the suffix.
    if (path.size() > kCopy.size() && path.compare(path.size() - kCopy.size(), kCopy.size(), kCopy) == 0) {
        std::string input = path.substr(0, path.size() - kCopy.size());
        if (m_byInput.count(input))
            return std::make_unique<CopyOutput>(*this, path, std::move(input));
    }
    return std::make_unique<CountOutput>(*this, path, folderOf(path));
}

void RunPreview::folder(const std::string& path)
{
    // Shares the mutex with the outputs' commits, which read m_newFolders. A folder reported again
    // is kept once.
    std::lock_guard lock(m_mutex);
    if (std::find(m_newFolders.begin(), m_newFolders.end(), path) == m_newFolders.end())
        m_newFolders.push_back(path);
}

} // namespace qm
