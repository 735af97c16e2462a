#include "engine/lineio.h"

#include "../support/random.h"
#include "../support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using qm::test::TempDir;

// The temporary stream is destroyed at the end of the statement, which flushes and closes the
// file, so the bytes are there when a reader opens it next. Binary mode keeps CR and LF as given.
void writeFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> readLines(const fs::path& path, bool unixLines, std::size_t buffer)
{
    qm::LineReader reader(unixLines, buffer);
    std::string error;
    EXPECT_TRUE(reader.open(path.string(), error)) << error;
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.next(line))
        lines.emplace_back(line);
    // This is asked after the loop because next() returns false both at the end of the file and on
    // an error.
    EXPECT_FALSE(reader.failed()) << reader.error();
    return lines;
}

// Reads with nextBlock wherever it hands out a block, splitting the blocks at the line ends
// the writer would write; must give the same lines as next() alone.
std::vector<std::string> readLinesInBlocks(const fs::path& path, bool unixLines, std::size_t buffer)
{
    qm::LineReader reader(unixLines, buffer);
    std::string error;
    EXPECT_TRUE(reader.open(path.string(), error)) << error;
    const std::string eol = unixLines ? "\n" : "\r\n";
    std::vector<std::string> lines;
    std::string_view piece;
    for (;;) {
        // A false result does not mean the end of the file, only that no block can be handed out
        // at this point. The loop then takes a single line with next(), tries blocks again, and
        // stops only when next() has nothing more.
        if (reader.nextBlock(piece)) {
            EXPECT_TRUE(piece.size() >= eol.size() && piece.substr(piece.size() - eol.size()) == eol);
            std::size_t start = 0, at;
            while ((at = piece.find(eol, start)) != std::string_view::npos) {
                lines.emplace_back(piece.substr(start, at - start));
                start = at + eol.size();
            }
            continue;
        }
        if (!reader.next(piece))
            break;
        lines.emplace_back(piece);
    }
    return lines;
}

// Reads with long lines streamed: a line longer than the buffer comes as its head and pieces,
// joined here, or (`hold`) through holdLine(); with LineEnds::Auto the first line end decides.
std::vector<std::string> readLinesStreamed(const fs::path& path, qm::LineEnds ends, std::size_t buffer, bool hold)
{
    qm::LineReader reader(ends, qm::Utf8Encoding(), buffer);
    reader.streamLongLines(true);
    std::string error;
    EXPECT_TRUE(reader.open(path.string(), error)) << error;
    std::vector<std::string> lines;
    std::string_view piece;
    while (reader.next(piece)) {
        std::string line(piece);
        // holdLine() hands back the whole line, so its result replaces the head copied above;
        // appending it would repeat the head.
        if (reader.longLine() && hold) {
            EXPECT_TRUE(reader.holdLine(piece)) << reader.error();
            line = piece;
        }
        while (reader.longLine()) {
            EXPECT_TRUE(reader.nextPiece(piece)) << reader.error();
            // An empty piece is accepted only as the last one, where longLine() has just turned
            // false. Empty pieces before that would let this loop run without getting further.
            EXPECT_TRUE(!piece.empty() || !reader.longLine());
            line += piece;
        }
        lines.push_back(line);
    }
    EXPECT_FALSE(reader.failed()) << reader.error();
    EXPECT_EQ(reader.lines(), static_cast<std::int64_t>(lines.size()));
    return lines;
}

struct SplitCase {
    std::string bytes;
    std::vector<std::string> lines;     // with CR LF and lone CR as line ends
    std::vector<std::string> unixLines; // with LF ending lines too
};

} // namespace

TEST(LineReader, SplitsAtCrLfAndLoneCrWhateverTheBufferSize)
{
    // In "\r\r\n\n" the first CR ends an empty line and CR LF ends a second; the remaining LF is
    // text, or ends a third empty line with Unix line ends. A line end at the end of the file does
    // not open another line. The row with a NUL gives its length because a plain literal would
    // stop there.
    const std::vector<SplitCase> cases = {
        {"", {}, {}},
        {"a", {"a"}, {"a"}},
        {"a\r\n", {"a"}, {"a"}},
        {"a\r\nb", {"a", "b"}, {"a", "b"}},
        {"a\rb\r", {"a", "b"}, {"a", "b"}},
        {"a\nb\r\n", {"a\nb"}, {"a", "b"}},
        {"\r\n\r\n", {"", ""}, {"", ""}},
        {"\r\r\n\n", {"", "", "\n"}, {"", "", ""}},
        {"ab\r", {"ab"}, {"ab"}},
        {"x\n", {"x\n"}, {"x"}},
        {"long line here\r\nshort\rend", {"long line here", "short", "end"},
         {"long line here", "short", "end"}},
        {"a\r\nb\r\nc\nd\r\ne\rf\r\ng\n\nh", {"a", "b", "c\nd", "e", "f", "g\n\nh"},
         {"a", "b", "c", "d", "e", "f", "g", "", "h"}},
        {std::string("nul\0byte\r\n", 10), {std::string("nul\0byte", 8)}, {std::string("nul\0byte", 8)}},
    };
    TempDir dir;
    const fs::path file = dir.root() / "in.txt";
    for (const SplitCase& c : cases) {
        writeFile(file, c.bytes);
        // Buffers of one to eight bytes put every CR LF across a read boundary somewhere.
        for (std::size_t buffer : {1, 2, 3, 4, 5, 7, 8, 1 << 20}) {
            EXPECT_EQ(readLines(file, false, buffer), c.lines) << "input " << testing::PrintToString(c.bytes) << " buffer " << buffer;
            EXPECT_EQ(readLines(file, true, buffer), c.unixLines) << "unix, input " << testing::PrintToString(c.bytes) << " buffer " << buffer;
            EXPECT_EQ(readLinesInBlocks(file, false, buffer), c.lines) << "blocks, input " << testing::PrintToString(c.bytes) << " buffer " << buffer;
            EXPECT_EQ(readLinesInBlocks(file, true, buffer), c.unixLines) << "unix blocks, input " << testing::PrintToString(c.bytes) << " buffer " << buffer;
        }
    }
}

TEST(LineReader, ReportsMissingFileAndFolder)
{
    TempDir dir;
    qm::LineReader reader;
    std::string error;
    EXPECT_FALSE(reader.open((dir.root() / "absent.txt").string(), error));
    EXPECT_NE(error.find("absent.txt"), std::string::npos);
    EXPECT_FALSE(reader.open(dir.root().string(), error));
    EXPECT_NE(error.find("folder"), std::string::npos);
}

TEST(LineReader, RewindReadsTheSameLinesAgain)
{
    TempDir dir;
    writeFile(dir.root() / "a.txt", "one\r\ntwo\r\n");
    // A buffer of four bytes holds "one" and its CR but not the LF. Rewinding after that line must
    // drop whatever is buffered or pending along with the file position, or the second pass would
    // not begin at "one".
    qm::LineReader reader(false, 4);
    std::string error;
    ASSERT_TRUE(reader.open((dir.root() / "a.txt").string(), error));
    std::string_view line;
    ASSERT_TRUE(reader.next(line));
    ASSERT_TRUE(reader.rewind(error));
    std::vector<std::string> lines;
    while (reader.next(line))
        lines.emplace_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
}

TEST(LineWriter, WritesCrLfOrLfAndKeepsBytes)
{
    TempDir dir;
    std::string all;
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != '\n')
            all += static_cast<char>(b);
    for (bool unixLines : {false, true}) {
        for (std::size_t buffer : {1, 3, 1 << 20}) {
            const fs::path out = dir.root() / "out.txt";
            qm::LineWriter writer(unixLines, buffer);
            std::string error;
            ASSERT_TRUE(writer.create(out.string(), error)) << error;
            writer.writeLine(all);
            writer.writeLine("");
            writer.writeLine("z");
            ASSERT_TRUE(writer.commit(error)) << error;
            const std::string eol = unixLines ? "\n" : "\r\n";
            EXPECT_EQ(readFile(out), all + eol + eol + "z" + eol);
        }
    }
}

TEST(LineWriter, NothingAppearsUntilCommitAndAbandonLeavesTheOldFile)
{
    TempDir dir;
    const fs::path out = dir.root() / "r.txt";
    writeFile(out, "old\r\n");
    {
        qm::LineWriter writer;
        std::string error;
        ASSERT_TRUE(writer.create(out.string(), error));
        writer.writeLine("new");
        EXPECT_EQ(readFile(out), "old\r\n");
        // Destroyed without commit: abandoned.
    }
    EXPECT_EQ(readFile(out), "old\r\n");
    // Exactly one entry may remain in the folder, the old file; a leftover temporary file would
    // make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.root()), fs::directory_iterator()), 1);
}

TEST(LineWriter, ReplacesALinkInsteadOfWritingThroughIt)
{
    TempDir dir;
    writeFile(dir.root() / "a.txt", "input\r\n");
    // The output name is a link to the input file. A writer that opened the name and wrote through
    // it would overwrite its own input, so the commit has to replace the link and leave a.txt
    // alone.
    fs::create_symlink(dir.root() / "a.txt", dir.root() / "a.txt.modify");
    qm::LineWriter writer;
    std::string error;
    ASSERT_TRUE(writer.create((dir.root() / "a.txt.modify").string(), error));
    writer.writeLine("result");
    ASSERT_TRUE(writer.commit(error)) << error;
    EXPECT_EQ(readFile(dir.root() / "a.txt"), "input\r\n");
    EXPECT_FALSE(fs::is_symlink(dir.root() / "a.txt.modify"));
    EXPECT_EQ(readFile(dir.root() / "a.txt.modify"), "result\r\n");
}

namespace {
// Bytes that fullDiskWrite() still accepts; it counts them down, so each round of the test sets
// the number anew.
std::size_t g_allowed = 0;
// Acts like write() on a disk that fills up: first a short write, then an error. With 5 allowed
// and 8 asked for, the first call writes 5 and returns 5; the next, for the remaining 3, sets
// ENOSPC and returns -1.
ssize_t fullDiskWrite(int fd, const void* data, std::size_t size)
{
    if (size > g_allowed) {
        if (g_allowed == 0) {
            errno = ENOSPC;
            return -1;
        }
        size = g_allowed;
    }
    g_allowed -= size;
    return ::write(fd, data, size);
}
// A file's form as the reader finds it: the line ends taken as the file has them, and the
// byte-order marks.
struct FormCase {
    std::string bytes;
    std::vector<std::string> lines; // read with LineEnds::Auto
    bool lfLines;
};

TEST(LineReader, TakesEachFileAsItHasItsLineEnds)
{
    const FormCase cases[] = {
        {"a\nb\n", {"a", "b"}, true},
        {"a\r\nb\r\n", {"a", "b"}, false},
        {"a\rb\r", {"a", "b"}, false},
        // the first line end decides: LF files still end a line at CR LF and lone CR
        {"a\nb\r\nc\rd", {"a", "b", "c", "d"}, true},
        {"a\r\nb\nc", {"a", "b\nc"}, false},
        {"abc", {"abc"}, false}, // no line end at all: as the original program reads it
        {"", {}, false},
        {std::string(100, 'x') + "\n" + "y", {std::string(100, 'x'), "y"}, true},
    };
    TempDir dir;
    const fs::path file = dir.root() / "in.txt";
    for (const FormCase& c : cases) {
        writeFile(file, c.bytes);
        for (std::size_t buffer : {std::size_t(4), std::size_t(1 << 16)}) {
            qm::LineReader reader(qm::LineEnds::Auto, qm::Utf8Encoding(), buffer);
            std::string error;
            ASSERT_TRUE(reader.open(file.string(), error)) << error;
            // The form is asked for before the first next(), so open() must already have found the
            // first line end. In the row with one hundred letters that lies far beyond a buffer of
            // four bytes.
            EXPECT_EQ(reader.form().lfLines, c.lfLines) << testing::PrintToString(c.bytes);
            std::vector<std::string> lines;
            std::string_view line;
            while (reader.next(line))
                lines.emplace_back(line);
            EXPECT_EQ(lines, c.lines) << testing::PrintToString(c.bytes) << " buffer " << buffer;
        }
    }
}

TEST(LineReader, AByteOrderMarkIsNotTextAndComesBackInTheOutput)
{
    struct Case {
        std::string bytes;
        qm::TextForm::Mark mark;
        std::vector<std::string> lines; // as handed out (UTF-8 for UTF-16 files)
        std::string written;            // the lines written back, each with its line end
    };
    // The little-endian text is a, an accented e, CR LF, the surrogate pair D83D DE00 and CR LF.
    // The pair stands for U+1F600, which is F0 9F 98 80 in UTF-8. Lengths are given because the
    // literals contain zero bytes.
    const std::string utf16le = std::string("\xFF\xFE", 2) + std::string("a\0\xE9\0\r\0\n\0\x3D\xD8\x00\xDE\r\0\n\0", 16);
    const std::string utf16be = std::string("\xFE\xFF", 2) + std::string("\0a\0\xE9\0\n\0b", 8);
    // A mark counts only at the very start: after the x the same three bytes are text. A file
    // holding nothing but the mark has no lines, yet the mark is written back. The big-endian row
    // lacks a last line end, so its output gains an LF of two bytes.
    const Case cases[] = {
        {"\xEF\xBB\xBF" "ab\r\ncd\r\n", qm::TextForm::Mark::Utf8, {"ab", "cd"}, "\xEF\xBB\xBF" "ab\r\ncd\r\n"},
        {"\xEF\xBB\xBF", qm::TextForm::Mark::Utf8, {}, "\xEF\xBB\xBF"},
        {"x\xEF\xBB\xBF\r\n", qm::TextForm::Mark::None, {"x\xEF\xBB\xBF"}, "x\xEF\xBB\xBF\r\n"},
        {utf16le, qm::TextForm::Mark::Utf16Le, {"a\xC3\xA9", "\xF0\x9F\x98\x80"}, utf16le},
        {utf16be, qm::TextForm::Mark::Utf16Be, {"a\xC3\xA9", "b"}, utf16be + std::string("\0\n", 2)},
    };
    TempDir dir;
    const fs::path in = dir.root() / "in.txt", out = dir.root() / "out.txt";
    for (const Case& c : cases) {
        writeFile(in, c.bytes);
        for (std::size_t buffer : {std::size_t(5), std::size_t(1 << 16)}) {
            // The task's encoding does not count where a mark says otherwise.
            qm::LineReader reader(qm::LineEnds::Auto, *qm::FindEncoding("Windows-1252"), buffer);
            std::string error;
            ASSERT_TRUE(reader.open(in.string(), error)) << error;
            EXPECT_EQ(reader.form().mark, c.mark) << testing::PrintToString(c.bytes);
            std::vector<std::string> lines;
            std::string_view line;
            qm::LineWriter writer;
            // The form is known only after open() and must be set before anything is written,
            // since the mark comes first in the file. It also carries the line end: a writer left
            // at its default would end the big-endian lines with CR LF.
            writer.setForm(reader.form());
            ASSERT_TRUE(writer.create(out.string(), error)) << error;
            while (reader.next(line)) {
                lines.emplace_back(line);
                writer.writeLine(line);
            }
            EXPECT_EQ(lines, c.lines) << testing::PrintToString(c.bytes) << " buffer " << buffer;
            ASSERT_TRUE(writer.commit(error)) << error;
            // Written back line by line, the file is what it was (its last line end aside).
            EXPECT_EQ(readFile(out), c.written) << testing::PrintToString(c.bytes);
            // Read again from the start, the mark is passed over again.
            ASSERT_TRUE(reader.rewind(error)) << error;
            lines.clear();
            while (reader.next(line))
                lines.emplace_back(line);
            EXPECT_EQ(lines, c.lines);
        }
    }
}

} // namespace

TEST(LineWriter, AFullDiskFailsTheCommitAndLeavesNoFile)
{
    TempDir dir;
    const fs::path out = dir.root() / "full.txt";
    // Fifty lines of twelve bytes make 600, more than the largest allowance, so the disk fills in
    // each round: at once, within the first line, or after several lines.
    for (std::size_t allowed : {0, 5, 100}) {
        g_allowed = allowed;
        // The function is set on the class, not on one writer, so it is put back to nullptr after
        // the commit; otherwise later tests would write through it too.
        qm::LineWriter::setWriteFunctionForTesting(&fullDiskWrite);
        qm::LineWriter writer(false, 8);
        std::string error;
        ASSERT_TRUE(writer.create(out.string(), error));
        for (int i = 0; i < 50; ++i)
            writer.writeLine("0123456789");
        // The loop above looks at no result, so a failed write has to be remembered until commit()
        // reports it.
        EXPECT_FALSE(writer.commit(error));
        qm::LineWriter::setWriteFunctionForTesting(nullptr);
        EXPECT_NE(error.find("full.txt"), std::string::npos) << error;
        EXPECT_NE(error.find(std::strerror(ENOSPC)), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(out));
        EXPECT_TRUE(fs::is_empty(dir.root()));
    }
}

TEST(LineWriter, TruncateUndoesWhatFollowedAnOffset)
{
    TempDir dir;
    const fs::path out = dir.root() / "m.txt";
    qm::LineWriter writer(false, 4);
    std::string error;
    ASSERT_TRUE(writer.create(out.string(), error));
    writer.writeLine("keep");
    // The size is 6 here, "keep" and its CR LF, and has to include bytes still in the buffer. With
    // a buffer of four bytes, part of "drop this" may have reached the file already, so truncate()
    // must undo both the written and the buffered part.
    const auto mark = writer.size();
    writer.writeLine("drop this");
    ASSERT_TRUE(writer.truncate(mark));
    writer.writeLine("after");
    ASSERT_TRUE(writer.commit(error)) << error;
    EXPECT_EQ(readFile(out), "keep\r\nafter\r\n");
}

// A large output has room reserved ahead of it on the disk; the finished file keeps none of it
// past its last byte, also after a truncation.
TEST(LineWriter, ALargeOutputKeepsNoRoomPastItsEnd)
{
    TempDir dir;
    const fs::path out = dir.root() / "large.txt";
    const std::string line(1000, 'q');
    for (const bool truncated : {false, true}) {
        SCOPED_TRACE(truncated ? "truncated" : "whole");
        qm::LineWriter writer(false);
        std::string error;
        ASSERT_TRUE(writer.create(out.string(), error));
        std::uint64_t mark = 0;
        for (int i = 0; i < 20000; ++i) {
            if (i == 15000)
                mark = writer.size();
            writer.writeLine(line);
        }
        if (truncated) {
            ASSERT_TRUE(writer.truncate(mark));
            writer.writeLine("after");
        }
        ASSERT_TRUE(writer.commit(error)) << error;
        const std::uint64_t size = truncated ? mark + 7 : 20000 * 1002;
        struct stat st {};
        ASSERT_EQ(::stat(out.c_str(), &st), 0);
        EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), size);
        EXPECT_LE(static_cast<std::uint64_t>(st.st_blocks) * 512, size + (1u << 20));
        const std::string bytes = readFile(out);
        EXPECT_EQ(bytes.substr(bytes.size() - 7), truncated ? "after\r\n" : line.substr(0, 5) + "\r\n");
    }
}

TEST(LineReader, AgreesWithAPlainSplitOnRandomLineEnds)
{
    // The rule written the simplest way: a line ends at CR LF, CR, or (Unix) LF.
    auto reference = [](const std::string& text, bool unixLines) {
        std::vector<std::string> lines;
        std::string line;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '\r' || (unixLines && c == '\n')) {
                lines.push_back(line);
                line.clear();
                // The LF of a CR LF is skipped; otherwise it would end an empty line of its own
                // with Unix line ends, or begin the next line as text without them.
                if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                    ++i;
            } else {
                line += c;
            }
        }
        // Text after the last line end is a line, but an empty rest is not: "a\r" gives one line.
        if (!line.empty())
            lines.push_back(line);
        return lines;
    };
    TempDir dir;
    const fs::path file = dir.root() / "random.txt";
    qm::test::TestRandom random(12345);
    for (int round = 0; round < 20; ++round) {
        std::string text;
        for (int i = 0; i < 3000; ++i) {
            // Values 0 and 1 give CR, 2 and 3 give LF, and 4 to 9 the letters e to j. With line
            // ends at about four in ten characters, CR LF, lone CR, lone LF and empty lines turn
            // up often.
            const unsigned r = random() % 10;
            text += r < 2 ? '\r' : r < 4 ? '\n' : static_cast<char>('a' + r);
        }
        writeFile(file, text);
        for (bool unixLines : {false, true})
            for (std::size_t buffer : {1, 7, 64, 4096}) {
                EXPECT_EQ(readLines(file, unixLines, buffer), reference(text, unixLines)) << round << " " << buffer;
                EXPECT_EQ(readLinesInBlocks(file, unixLines, buffer), reference(text, unixLines)) << round << " " << buffer;
                const qm::LineEnds ends = unixLines ? qm::LineEnds::Lf : qm::LineEnds::CrLf;
                for (bool hold : {false, true})
                    EXPECT_EQ(readLinesStreamed(file, ends, buffer, hold), reference(text, unixLines))
                        << round << " " << buffer << (hold ? " held" : " streamed");
            }
        // Taken as it stands, a file whose first line is longer than the buffer is looked
        // ahead in for its first line end, not held.
        const std::string lead(5000, 'x');
        for (const char* end : {"\n", "\r\n", "\r"}) {
            writeFile(file, lead + end + text);
            const bool lf = std::string_view(end) == "\n";
            // The reference splits the joined text because the random part may begin with an LF:
            // after a lone CR that makes a CR LF and must not count as another line end.
            EXPECT_EQ(readLinesStreamed(file, qm::LineEnds::Auto, 64, false), reference(lead + end + text, lf)) << end;
        }
    }
}

// Mostly CR LF lines with a rare lone CR or LF, as real files have them, read in blocks of a
// random number of lines at most (the form divide by rows uses) and through the changeable
// form: every block must end a line, hold no more lines than asked, count them right, and
// together with next() give the plain split.
TEST(LineReader, CountedBlocksAgreeWithAPlainSplit)
{
    TempDir dir;
    const fs::path file = dir.root() / "blocks.txt";
    qm::test::TestRandom next(99);
    for (int round = 0; round < 12; ++round) {
        std::string text;
        std::vector<std::string> expected;
        while (text.size() < 20000) {
            std::string line(next() % (round % 3 == 0 ? 6 : 90), 'x');
            // No LF first: after a lone CR it would make a CR LF.
            for (std::size_t i = 0; i < line.size(); ++i)
                line[i] = i > 0 && next() % 100 == 0 ? '\n' : static_cast<char>('a' + next() % 26);
            expected.push_back(line);
            text += line;
            text += next() % 150 == 0 ? "\r" : "\r\n";
        }
        // Dropping the last LF leaves a lone CR, which still ends the line, so the expected lines
        // stay the same.
        if (round % 2 && text.back() == '\n')
            text.pop_back(); // ends in a CR whose LF never comes
        writeFile(file, text);
        for (std::size_t buffer : {1, 33, 100, 4096, 1 << 16}) {
            qm::LineReader reader(false, buffer);
            std::string error;
            ASSERT_TRUE(reader.open(file.string(), error)) << error;
            std::vector<std::string> lines;
            std::span<char> block;
            std::string_view line;
            for (int call = 0;; ++call) {
                const std::size_t limits[] = {1, 2, 3, 7, 31, 32, 33, 1000, SIZE_MAX};
                const std::size_t limit = limits[next() % 9];
                std::size_t count = 0;
                // The count is asked for on even calls only, so calls with a pointer and with null
                // are mixed within one file.
                const bool counted = call % 2 == 0;
                if (reader.nextBlock(block, limit, counted ? &count : nullptr)) {
                    const std::string piece(block.data(), block.size());
                    ASSERT_GE(piece.size(), 2u);
                    ASSERT_EQ(piece.substr(piece.size() - 2), "\r\n");
                    std::size_t start = 0, at, found = 0;
                    while ((at = piece.find("\r\n", start)) != std::string::npos) {
                        // A caller may split a block at CR LF alone, so the first CR found from a
                        // line's start must belong to its line end. A line ended by a lone CR has
                        // to come through next().
                        ASSERT_EQ(piece.find('\r', start), at) << "a lone CR inside a block";
                        lines.push_back(piece.substr(start, at - start));
                        start = at + 2;
                        ++found;
                    }
                    ASSERT_LE(found, limit);
                    if (counted) {
                        ASSERT_EQ(count, found);
                    }
                    std::fill(block.begin(), block.end(), '#'); // the reader must not look again
                    continue;
                }
                if (!reader.next(line))
                    break;
                lines.emplace_back(line);
            }
            ASSERT_FALSE(reader.failed());
            ASSERT_EQ(lines, expected) << "round " << round << " buffer " << buffer;
        }
    }
}

// A line longer than the buffer is held up to the limit; a longer one fails the reading with a
// message naming the file and the line.
TEST(LineReader, ALineLongerThanTheLimitFailsTheReading)
{
    TempDir dir;
    const fs::path file = dir.root() / "long.txt";
    // The first three lines have 1, 3000 and 5000 bytes. With a limit of 4000 the second is held
    // although it exceeds the 64-byte buffer, and the third stops the reading, so z is not
    // reached.
    writeFile(file, "a\r\n" + std::string(3000, 'x') + "\r\n" + std::string(5000, 'y') + "\r\nz\r\n");
    for (bool streamed : {false, true}) {
        qm::LineReader reader(qm::LineEnds::Auto, qm::Utf8Encoding(), 64);
        reader.setLineLimit(4000);
        reader.streamLongLines(streamed);
        std::string error;
        ASSERT_TRUE(reader.open(file.string(), error)) << error;
        std::vector<std::size_t> sizes;
        std::string_view line;
        while (reader.next(line)) {
            // Streamed, next() still succeeds on the third line with its head, and holdLine() is
            // the call that fails; not streamed, next() itself returns false. Both ways must end
            // with the same sizes and message.
            if (reader.longLine() && !reader.holdLine(line))
                break;
            sizes.push_back(line.size());
        }
        EXPECT_EQ(sizes, (std::vector<std::size_t>{1, 3000})) << streamed;
        EXPECT_TRUE(reader.failed());
        // The limit is shown in units of 1048576 bytes: 4000 / 1048576 is 0.0038147.
        EXPECT_EQ(reader.error(), "\"" + file.string() + "\" not processed: line 3 is longer than the limit of 0.0038147 MB");
    }
}

namespace {

int g_reads = 0;
std::string g_growPath; // appended to on the first read, when set

ssize_t countingRead(int fd, void* data, std::size_t size)
{
    if (g_reads++ == 0 && !g_growPath.empty())
        std::ofstream(g_growPath, std::ios::binary | std::ios::app) << "grown\n";
    return ::read(fd, data, size);
}

} // namespace

// A file read through in one short read(2) that ends at its size when opened needs no second
// read to find its end; one that grew since it was opened is read on to its end.
TEST(LineReader, AShortReadAtTheOpenedSizeIsTheEnd)
{
    TempDir dir;
    for (const bool grows : {false, true}) {
        SCOPED_TRACE(grows);
        const fs::path path = dir.root() / "small.txt";
        writeFile(path, "one\ntwo\n");
        g_reads = 0;
        g_growPath = grows ? path.string() : std::string();
        qm::LineReader::setReadFunctionForTesting(&countingRead);
        const std::vector<std::string> lines = readLines(path, true, 4096);
        qm::LineReader::setReadFunctionForTesting(nullptr);
        EXPECT_EQ(lines, grows ? (std::vector<std::string>{"one", "two", "grown"}) : (std::vector<std::string>{"one", "two"}));
        EXPECT_EQ(g_reads, grows ? 2 : 1);
    }
}
