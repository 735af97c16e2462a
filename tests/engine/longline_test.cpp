// SPDX-License-Identifier: MIT
// Lines longer than the reader's buffer, run through every kind of treatment: streamed, taken
// from their heads or held whole, each row must come out exactly as the per-line treatment of
// the whole line makes it.
#include "engine/calc.h"
#include "engine/columns.h"
#include "engine/filter.h"
#include "engine/insert.h"
#include "engine/lineio.h"
#include "engine/replace.h"
#include "taskdef/tasksettings.h"

#include "runfixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using qmtest::TaskFolder;

// Two and a half buffers, so a line of this length cannot fit in one read and ends in the middle
// of a buffer. The product is taken before the halving, so integer division drops at most half a
// byte.
constexpr std::size_t kLong = qm::LineReader::kDefaultBufferSize * 5 / 2;

// Short lines and lines of more than two buffers: with UTF-8 and stray bytes near the start,
// a number that ends early and one that goes on past the buffer, the find text and its
// neighbours here and there, a CR LF across a read boundary.
std::vector<std::string> Lines()
{
    // A number with no end in the first buffer: a reader that took its value from the head of the
    // line would cut it short.
    std::string digits(kLong, '1');
    std::string words;
    // Whole groups of 11 bytes are added, so the text may pass kLong by up to 10 bytes. Each group
    // holds both find texts of the pairs below, the letter a and the two-byte é.
    while (words.size() < kLong)
        words += "caf\xC3\xA9 a ba ";
    // The first two bytes of a three-byte character are followed by an a, and the line ends on a
    // lead byte with nothing after it. Neither may be joined to its neighbours or lost.
    std::string stray = "x\xE2\x82" + std::string(kLong, 'a') + "\xC3";
    std::string boundary(qm::LineReader::kDefaultBufferSize - 1, 'b'); // its CR ends a read
    // The order here fixes the row numbers that the row ranges below refer to: 2 is the words, 3
    // the euro signs, 4 the digits, 5 the empty line, 6 the stray bytes and 7 the read boundary.
    // Moving a line changes which treatment it gets.
    return {"12.5 short", "7 " + words, "\xE2\x82\xAC\xE2\x82\xAC" + std::string(kLong, 'x'), digits, "", stray,
            boundary, "a last"};
}

// The last line gets its CR LF too, so the expected text can be built row by row in the same way.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// Sets only the fields that the operations share; the caller fills in the rest. Range mode "1"
// treats the whole file; with mode "2", takeOut "0" works on the ranges in place and "1" keeps
// just what the ranges select.
qm::TaskSettings Task(const char* page, const char* rangeMode, const char* takeOut, const char* rows, const char* columns)
{
    qm::TaskSettings s;
    s.pageCode = page;
    s.rangeMode = rangeMode;
    s.takeRangesOut = takeOut;
    s.rowRanges = rows;
    s.columnRanges = columns;
    return s;
}

// One treatment, given twice: as settings for a run over the file and as a function that calls the
// engine's per-line code on a complete line. The function gets the same settings, so both sides
// use the same ranges and texts.
struct Case {
    const char* name;
    qm::TaskSettings settings;
    // The row's result from the whole line, or nothing for a row that is dropped.
    std::function<std::optional<std::string>(const qm::TaskSettings&, const std::string& line, std::int64_t row)> row;
    // Compared with its own CR LF after the last row; when empty, nothing is expected there.
    std::string extra = {}; // a line that follows the rows
};

// The expected text is put together from the row functions, then the same settings are run over
// a.txt, and the a.txt.modify it leaves must match byte for byte.
TEST(LongLines, EveryTreatmentGivesWhatTheWholeLineGives)
{
    const auto calc = [](const char* rangeMode, const char* takeOut, const char* rows, const char* columns) {
        qm::TaskSettings s = Task("3", rangeMode, takeOut, rows, columns);
        s.calcSteps = "+1,*2,";
        s.decimalPlaces = "1";
        return s;
    };
    // The first pair turns one byte into two and the second turns two bytes into one, so output
    // positions drift from input positions in both directions within a long line.
    const auto pairs = [](const char* rangeMode, const char* takeOut, const char* columns) {
        qm::TaskSettings s = Task("4", rangeMode, takeOut, "", columns);
        s.find1 = "a";
        s.replace1 = "\xC3\xA0";
        s.find2 = "\xC3\xA9";
        s.replace2 = "e";
        return s;
    };
    const auto insert = [](const char* rangeMode, const char* takeOut, const char* rows, const char* columns) {
        qm::TaskSettings s = Task("5", rangeMode, takeOut, rows, columns);
        s.insertFilterCode = "2";
        s.insertString = "<in>";
        return s;
    };
    // Row 6 has a run of a's two and a half buffers long, so one match of this pattern reaches
    // over several reads. Code "5" goes with FilterMode::Delete in the row functions below.
    qm::TaskSettings filter = Task("5", "1", "0", "", "");
    filter.insertFilterCode = "5";
    filter.filterPattern = "a+";
    qm::TaskSettings filterColumns = Task("5", "2", "0", "", "3-6");
    filterColumns.insertFilterCode = "5";
    filterColumns.filterPattern = "a";
    // Rows count from 1, as in the range text.
    const auto selected = [](const char* rows, std::int64_t row) {
        return qm::RowSelected(qm::ParseRangeSpec(rows), row);
    };

    // The row functions that capture by reference use the lambda above, so the table must not
    // outlive this test body.
    const Case cases[] = {
        {"copy with the text after it", insert("1", "0", "", ""),
         [](auto&, const std::string& line, auto) { return line; }, "<in>"},
        {"rows in place, columns replaced", insert("2", "0", "2-3,6-7", "2-3,5-4"),
         [&](auto& s, const std::string& line, std::int64_t row) -> std::optional<std::string> {
             // Rows 1, 4, 5 and 8 pass through untouched, long digits included, while the long
             // rows 2, 3 and 6 have their columns replaced near the head and the rest carried on.
             if (!selected("2-3,6-7", row))
                 return line;
             std::string out;
             qm::InsertInPlace(qm::ColumnSelection(s.columnRanges), line, "<in>", out);
             return out;
         }},
        {"rows in place, the whole line replaced", insert("2", "0", "3", ""),
         [&](auto&, const std::string& line, std::int64_t row) -> std::optional<std::string> {
             // Row 3 is a long line that shrinks to four bytes: the remainder must be read past
             // without being written.
             return selected("3", row) ? "<in>" : line;
         }},
        {"columns taken out, out of order", insert("2", "1", "", "3-4,1-1,2-9"),
         [](auto& s, const std::string& line, auto) -> std::optional<std::string> {
             // The ranges overlap as well as being out of order: columns 3 and 4 lie both in 3-4
             // and in 2-9. No row range is given, so every row yields a line.
             std::string out;
             qm::TakeColumnsOut(qm::ColumnSelection(s.columnRanges), line, out);
             return out;
         }, "<in>"},
        {"rows taken out", insert("2", "1", "2,4-6", ""),
         [&](auto&, const std::string& line, std::int64_t row) -> std::optional<std::string> {
             // A dropped row leaves no line end either, whereas row 5, which is selected and
             // empty, still yields a bare CR LF.
             if (!selected("2,4-6", row))
                 return std::nullopt;
             return line;
         }, "<in>"},
        {"calculation of the whole line", calc("1", "0", "", ""),
         [](auto& s, const std::string& line, auto) -> std::optional<std::string> {
             std::string out;
             qm::CalcSteps(qm::CalcPlan(s), line, out);
             return out;
         }},
        {"calculation of the first columns", calc("2", "0", "", "1-2"),
         [](auto& s, const std::string& line, auto) -> std::optional<std::string> {
             std::string out;
             qm::CalcInPlace(qm::CalcPlan(s), qm::ColumnSelection(s.columnRanges), line, out);
             return out;
         }},
        {"calculation taken out", calc("2", "1", "1-5", "1-2"),
         [&](auto& s, const std::string& line, std::int64_t row) -> std::optional<std::string> {
             // Rows 6 to 8 fall outside the range, so a long line also has to be dropped here.
             if (!selected("1-5", row))
                 return std::nullopt;
             std::string out;
             qm::CalcTakenOut(qm::CalcPlan(s), qm::ColumnSelection(s.columnRanges), line, out);
             return out;
         }},
        {"pairs over the whole line", pairs("1", "0", ""),
         [](auto& s, const std::string& line, auto) -> std::optional<std::string> {
             std::string out;
             qm::PairReplacer(s).ReplacePairs(line, out);
             return out;
         }},
        {"pairs held whole: a stray byte to find", [&] {
             // The lone byte to find is also the first byte of é, the second pair's find text, and
             // the last byte of row 6. The lambda is called on the spot because the helper fills
             // just two pairs.
             qm::TaskSettings s = pairs("1", "0", "");
             s.find3 = "\xC3";
             s.replace3 = "?";
             return s;
         }(),
         [](auto& s, const std::string& line, auto) -> std::optional<std::string> {
             std::string out;
             qm::PairReplacer(s).ReplacePairs(line, out);
             return out;
         }},
        {"pairs in the first columns", pairs("2", "0", "1-12"),
         [](auto& s, const std::string& line, auto) -> std::optional<std::string> {
             std::string out;
             qm::PairReplacer(s).ReplaceInPlace(qm::ColumnSelection(s.columnRanges), line, out);
             return out;
         }},
        {"pairs in columns taken out", pairs("2", "1", "1-12"),
         [](auto& s, const std::string& line, auto) -> std::optional<std::string> {
             std::string out;
             qm::PairReplacer(s).ReplaceTakenOut(qm::ColumnSelection(s.columnRanges), line, out);
             return out;
         }},
        {"pattern over the whole line", filter,
         [](auto& s, const std::string& line, auto) -> std::optional<std::string> {
             std::string out;
             qm::RegexLineFilter(s, qm::FilterMode::Delete).RegexFilter(line, out);
             return out;
         }},
        {"pattern in the first columns", filterColumns,
         [](auto& s, const std::string& line, auto) -> std::optional<std::string> {
             std::string out;
             qm::RegexLineFilter(s, qm::FilterMode::Delete).RegexFilterInPlace(qm::ColumnSelection(s.columnRanges), line, out);
             return out;
         }},
    };
    const std::vector<std::string> lines = Lines();
    // One folder serves all cases, so the result of a case has to take the place of the one before
    // it.
    TaskFolder folder;
    folder.write("a.txt", Joined(lines));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string expected;
        // A row function that returns nothing skips the row; an empty string still adds a line.
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (const auto row = c.row(c.settings, lines[i], static_cast<std::int64_t>(i + 1)))
                expected += *row + "\r\n";
        if (!c.extra.empty())
            expected += c.extra + "\r\n";
        const auto result = folder.run(c.settings, {"a.txt"});
        EXPECT_TRUE(result.problems.empty()) << ::testing::PrintToString(result.problems);
        const std::string got = folder.read("a.txt.modify");
        // The size is compared apart from the text because the check below prints no more than
        // true or false on a mismatch, sparing the log two very long strings.
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
    }
}

// Divide by rows and merge carry long lines as they stand, and a merge takes its columns out of
// a long line's head.
TEST(LongLines, DivideAndMergeStreamThem)
{
    const std::vector<std::string> lines = Lines();
    TaskFolder folder;
    folder.write("in/a.txt", Joined(lines));

    // Eight lines at three rows a file make parts of 3, 3 and 2 rows.
    qm::TaskSettings divide = Task("6", "1", "0", "", "");
    divide.divideMergeCode = "1";
    divide.rowsPerFile = "3";
    divide.fileNameTemplate = "part(*).txt";
    divide.numberFrom = "1";
    divide.numberTo = "99";
    ASSERT_TRUE(folder.run(divide, {"in/a.txt"}).problems.empty());
    // The parts are joined in the order files() gives them, so this also needs names that sort in
    // the order of the rows.
    std::string joined;
    int parts = 0;
    for (const auto& [name, bytes] : folder.files())
        if (name.find("part(") != std::string::npos) {
            joined += bytes;
            ++parts;
        }
    EXPECT_EQ(parts, 3);
    EXPECT_TRUE(joined == Joined(lines));

    // In place: every part has every row, the selected rows not its own with their columns
    // blanked.
    divide = Task("6", "2", "0", "2-3,6-6", "1-2");
    divide.divideMergeCode = "1";
    divide.rowsPerFile = "1";
    divide.fileNameTemplate = "side(*).txt";
    divide.numberFrom = "1";
    divide.numberTo = "99";
    ASSERT_TRUE(folder.run(divide, {"in/a.txt"}).problems.empty());
    // The selected rows 2, 3 and 6, at one row a file, give three parts. In the first, row 2
    // stands as it is and rows 3 and 6 have columns 1-2 blanked; rows outside the ranges stand in
    // all three.
    const std::int64_t own[] = {2, 3, 6};
    std::vector<std::string> sides;
    for (const auto& [name, bytes] : folder.files())
        if (name.find("side(") != std::string::npos)
            sides.push_back(bytes);
    ASSERT_EQ(sides.size(), 3u);
    for (std::size_t k = 0; k < sides.size(); ++k) {
        std::string expected;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto row = static_cast<std::int64_t>(i + 1);
            if (row == 2 || row == 3 || row == 6) {
                if (row != own[k]) {
                    // Appends to the text built so far, hence the line end added after it.
                    qm::BlankColumns(qm::ColumnSelection("1-2"), lines[i], expected);
                    expected += "\r\n";
                    continue;
                }
            }
            expected += lines[i] + "\r\n";
        }
        EXPECT_TRUE(sides[k] == expected) << k;
    }

    qm::TaskSettings merge = Task("6", "1", "0", "", "");
    merge.divideMergeCode = "5";
    ASSERT_TRUE(folder.run(merge, {"in/a.txt"}).problems.empty());
    EXPECT_TRUE(folder.read("data/outcome/merge/merge-application-file.txt") == Joined(lines));

    // Writes to the same path as the merge before, whose content must not show up in this result.
    merge = Task("6", "2", "1", "", "2-3");
    merge.divideMergeCode = "5";
    ASSERT_TRUE(folder.run(merge, {"in/a.txt"}).problems.empty());
    std::string taken;
    for (const std::string& line : lines) {
        qm::TakeColumnsOut(qm::ColumnSelection("2-3"), line, taken);
        taken += "\r\n";
    }
    EXPECT_EQ(folder.read("data/outcome/merge/merge-application-file.txt"), taken);
}

} // namespace
