// Files as they are, end to end: each file's own line ends (or the forced ones) for every kind of
// operation, and the encodings a task can choose, from small files made of known bytes.
#include "runfixture.h"

#include <functional>

using qmtest::crlf;
using qmtest::TaskFolder;

namespace {

// Relative to the fixture's root, as the data folder lies inside it; the keys of files() have the
// same form.
const std::string kMerge = "data/outcome/merge/merge-application-file.txt";

// Puts the line end after the last line too, as results have it even when the input lacked it. No
// lines give an empty text.
std::string joined(const std::vector<std::string>& lines, const std::string& eol)
{
    std::string out;
    for (const std::string& line : lines)
        out += line + eol;
    return out;
}

// An input, and how each choice of line ends reads it: its lines and the line end results get.
struct LineEndCase {
    const char* name;
    std::string bytes;
    // What one choice of line ends should make of the bytes. A line may itself contain an LF,
    // where that choice does not take LF as an end of row.
    struct Reading {
        std::vector<std::string> lines;
        std::string eol;
    } autoRead, crlfRead, lfRead;
};

// In these readings CR LF and a lone CR end a row under each choice. LF alone does so when LF is
// forced, or under Auto when the first line end of the file is LF. So "x1\r\nx2\nx3" is two rows
// under Auto, the second being "x2\nx3", but three when LF is forced. A file with no line end at
// all gets CR LF under Auto.
std::vector<LineEndCase> lineEndCases()
{
    return {
        {"LF", "x1\nx2\nx3\n", {{"x1", "x2", "x3"}, "\n"}, {{"x1\nx2\nx3\n"}, "\r\n"}, {{"x1", "x2", "x3"}, "\n"}},
        {"CR LF", "x1\r\nx2\r\n", {{"x1", "x2"}, "\r\n"}, {{"x1", "x2"}, "\r\n"}, {{"x1", "x2"}, "\n"}},
        {"lone CR", "x1\rx2\r", {{"x1", "x2"}, "\r\n"}, {{"x1", "x2"}, "\r\n"}, {{"x1", "x2"}, "\n"}},
        {"mixed, LF first", "x1\nx2\r\nx3\rx4", {{"x1", "x2", "x3", "x4"}, "\n"}, {{"x1\nx2", "x3", "x4"}, "\r\n"},
         {{"x1", "x2", "x3", "x4"}, "\n"}},
        {"mixed, CR LF first", "x1\r\nx2\nx3", {{"x1", "x2\nx3"}, "\r\n"}, {{"x1", "x2\nx3"}, "\r\n"},
         {{"x1", "x2", "x3"}, "\n"}},
        {"none", "x1", {{"x1"}, "\r\n"}, {{"x1"}, "\r\n"}, {{"x1"}, "\n"}},
    };
}

// An operation family: its settings, and the files it writes for an input of `lines` read with
// results ending in `eol`, named relative to the folder (the input is a.txt).
struct Family {
    const char* name;
    std::function<void(qm::TaskSettings&)> set;
    std::function<std::map<std::string, std::string>(const std::vector<std::string>&, const std::string&)> results;
    bool twoInputs = false; // the merge takes a.txt twice
};

// Applies `f` line by line and keeps the order and number of lines, as the operations that work
// within a row do.
std::vector<std::string> each(const std::vector<std::string>& lines, const std::function<std::string(std::string)>& f)
{
    std::vector<std::string> out;
    for (const std::string& line : lines)
        out.push_back(f(line));
    return out;
}

// Takes the line by value, so the caller's lines stay intact for the other expectations.
std::string without(std::string line, char c)
{
    line.erase(std::remove(line.begin(), line.end(), c), line.end());
    return line;
}

// The expected files are worked out from the rows and the line end alone, without the engine, so
// one description per operation serves for all the line-end cases.
std::vector<Family> families()
{
    // Captured by value in the functions below, because they are called after this function has
    // returned.
    const std::string modify = "a.txt.modify";
    return {
        {"calculate", [](auto& s) { s.pageCode = "3"; s.calcSteps = "+1,"; },
         [=](auto& lines, auto& eol) { return std::map<std::string, std::string>{{modify, joined(each(lines, [](auto) { return std::string("1"); }), eol)}}; }},
        {"replace", [](auto& s) { s.pageCode = "4"; s.find1 = "x"; s.replace1 = "yy"; },
         [=](auto& lines, auto& eol) {
             return std::map<std::string, std::string>{{modify, joined(each(lines, [](std::string l) {
                 // Starts again from the front each time and ends because "yy" contains no "x". A
                 // row with an LF inside, such as "x1\nx2", becomes "yy1\nyy2".
                 for (std::size_t at; (at = l.find('x')) != std::string::npos;)
                     l.replace(at, 1, "yy");
                 return l;
             }), eol)}};
         }},
        {"insert", [](auto& s) { s.pageCode = "5"; s.insertFilterCode = "2"; s.insertString = "END"; },
         [=](auto& lines, auto& eol) {
             auto out = lines;
             // The inserted text is a row of its own behind the last one, so it gets the same line
             // end as the others.
             out.push_back("END");
             return std::map<std::string, std::string>{{modify, joined(out, eol)}};
         }},
        {"filter", [](auto& s) { s.pageCode = "5"; s.insertFilterCode = "5"; s.filterPattern = "x"; },
         [=](auto& lines, auto& eol) { return std::map<std::string, std::string>{{modify, joined(each(lines, [](std::string l) { return without(l, 'x'); }), eol)}}; }},
        {"divide", [](auto& s) { s.pageCode = "6"; s.divideMergeCode = "1"; s.rowsPerFile = "2"; s.fileNameTemplate = "p*"; s.numberFrom = "1"; },
         [](auto& lines, auto& eol) {
             std::map<std::string, std::string> parts;
             // With two rows to a file, row i belongs to part i / 2 + 1: rows 0 and 1 go to p1,
             // rows 2 and 3 to p2, and an odd last row has a part to itself.
             for (std::size_t i = 0; i < lines.size(); ++i)
                 parts["a/p" + std::to_string(i / 2 + 1)] += lines[i] + eol;
             return parts;
         }},
        {"merge", [](auto& s) { s.pageCode = "6"; s.divideMergeCode = "5"; },
         [](auto& lines, auto& eol) { return std::map<std::string, std::string>{{kMerge, joined(lines, eol) + joined(lines, eol)}}; },
         true},
    };
}

// Six operations on six inputs under three choices of line ends make 108 runs, each in a fresh
// folder, so whatever lies there afterwards came from that run.
TEST(LineEnds, EveryOperationReadsAndWritesAsEachFileHasItsLineEnds)
{
    for (const Family& family : families()) {
        for (const LineEndCase& c : lineEndCases()) {
            // The pointers lead into `c`, which stays alive for the whole loop over the cases, so
            // nothing is copied.
            const std::pair<qm::LineEnds, const LineEndCase::Reading*> choices[] = {
                {qm::LineEnds::Auto, &c.autoRead}, {qm::LineEnds::CrLf, &c.crlfRead}, {qm::LineEnds::Lf, &c.lfRead}};
            for (const auto& [lineEnds, reading] : choices) {
                TaskFolder folder;
                folder.write("a.txt", c.bytes);
                qm::TaskSettings s;
                family.set(s);
                qm::RunOptions options;
                options.lineEnds = lineEnds;
                // The merge gets the same file twice, so its expected text is the rows written out
                // two times over, with the line end also between the two copies.
                const std::vector<std::string> inputs = family.twoInputs ? std::vector<std::string>{"a.txt", "a.txt"}
                                                                         : std::vector<std::string>{"a.txt"};
                const auto result = folder.run(s, inputs, options);
                EXPECT_TRUE(result.problems.empty()) << family.name << ", " << c.name;
                auto files = folder.files();
                // Everything below the root is compared except the input, so a leftover temporary
                // file would fail the test as surely as a wrong result.
                files.erase("a.txt");
                EXPECT_EQ(files, family.results(reading->lines, reading->eol))
                    << family.name << " on " << c.name << " with line ends " << int(lineEnds);
            }
        }
    }
}

// The order of the list decides: the same two files give LF throughout or CR LF throughout,
// depending on which comes first, unless the options force a line end.
TEST(LineEnds, TheMergeFileTakesTheLineEndsOfItsFirstFile)
{
    TaskFolder folder;
    folder.write("unix.txt", "u1\nu2\n");
    folder.write("dos.txt", "d1\r\nd2\r\n");
    qm::TaskSettings s;
    s.pageCode = "6";
    s.divideMergeCode = "5";
    qm::RunOptions options; // as each file has them
    folder.run(s, {"unix.txt", "dos.txt"}, options);
    EXPECT_EQ(folder.read(kMerge), "u1\nu2\nd1\nd2\n");
    // Runs in the same folder again, so the exact comparison also shows that the earlier merge
    // file is replaced and not added to.
    folder.run(s, {"dos.txt", "unix.txt"}, options);
    EXPECT_EQ(folder.read(kMerge), "d1\r\nd2\r\nu1\r\nu2\r\n");
    options.lineEnds = qm::LineEnds::Lf;
    folder.run(s, {"dos.txt", "unix.txt"}, options);
    EXPECT_EQ(folder.read(kMerge), "d1\nd2\nu1\nu2\n");
}

} // namespace

namespace {

// One task over one small file in a chosen encoding: what the modified copy holds, or the
// problem reported instead (then no copy is written).
struct EncodingCase {
    const char* name;
    // An empty name stands for the default, UTF-8.
    const char* encoding;
    std::function<void(qm::TaskSettings&)> set;
    std::string input;
    std::string modified; // the copy's bytes; empty when the file is not written
    // When set, this is a piece of the one message expected, and it alone decides which branch the
    // test takes.
    const char* problem = nullptr;
};

// Takes the given columns out of the rows and works on them alone: columns 4-5 of a row "caf\xE9!"
// in Windows-1252 leave "\xE9!". The caller still has to choose an operation.
void columnsTakenOut(qm::TaskSettings& s, const char* columns)
{
    s.rangeMode = "2";
    s.takeRangesOut = "1";
    s.columnRanges = columns;
}

std::vector<EncodingCase> encodingCases()
{
    // The insert operation is used with no text set, which adds an empty row at the end. That is
    // why the expected copies of the column cases have one more line end than their inputs.
    const auto takeColumns = [](const char* columns) {
        return [columns](qm::TaskSettings& s) {
            columnsTakenOut(s, columns);
            s.pageCode = "5";
            s.insertFilterCode = "2";
        };
    };
    const auto replace = [](const char* find, const char* with) {
        // Keeps only the pointers, which is fine for the string literals used here but would not
        // be for the text of a temporary std::string.
        return [find, with](qm::TaskSettings& s) {
            s.pageCode = "4";
            s.find1 = find;
            s.replace1 = with;
        };
    };
    // With code "4" each match is replaced, and $& stands for the match itself; with code "6" only
    // the matches are kept, each followed by a space, so "a caf\xE9 b" gives "caf\xE9 ".
    const auto filter = [](const char* code, const char* pattern, const char* with) {
        return [=](qm::TaskSettings& s) {
            s.pageCode = "5";
            s.insertFilterCode = code;
            s.filterPattern = pattern;
            s.filterReplacement = with;
        };
    };
    // Find and replace texts are in UTF-8 and the inputs in the case's encoding. A literal is
    // split after an escape such as "\xC4" when a letter from a to f follows, as the compiler
    // would read that letter as another hexadecimal digit. Texts in UTF-16 contain zero bytes, so
    // they are built with an explicit length; without one they would end at the first zero.
    return {
        // Windows-1252: one byte each; the Unicode texts of the settings written in it
        {"1252 replace", "Windows-1252", replace("EUR", "\xE2\x82\xAC"), "caf\xE9 5 EUR\r\n", "caf\xE9 5 \x80\r\n"},
        {"1252 find", "Windows-1252", replace("caf\xC3\xA9", "bar"), "caf\xE9\r\n", "bar\r\n"},
        {"1252 columns", "Windows-1252", takeColumns("4-5"), "caf\xE9!\r\n", "\xE9!\r\n\r\n"},
        {"1252 pattern", "Windows-1252", filter("6", "\\w*\xC3\xA9", ""), "a caf\xE9 b\r\n", "caf\xE9 \r\n"},
        {"1252 cannot write", "Windows-1252", replace("a", "\xE4\xB8\xAD"), "a\r\n", "",
         "\"\xE4\xB8\xAD\" of replace text 1 cannot be written in Windows-1252"},
        {"8859-1 has no euro", "ISO-8859-1", replace("EUR", "\xE2\x82\xAC"), "EUR\r\n", "",
         "\"\xE2\x82\xAC\" of replace text 1 cannot be written in ISO-8859-1"},
        {"8859-15 has one", "ISO-8859-15", replace("EUR", "\xE2\x82\xAC"), "EUR\r\n", "\xA4\r\n"},
        {"1251 columns", "Windows-1251", takeColumns("2-2"), "\xC0\xC1\xC2\r\n", "\xC1\r\n\r\n"},
        // GBK: columns are its characters, never half of one
        {"GBK columns", "GBK", takeColumns("2-3"), "\xD6\xD0\xCE\xC4" "ab\r\n", "\xCE\xC4" "a\r\n\r\n"},
        {"GBK replace", "GBK", replace("\xE4\xB8\xAD", "\xE6\x96\x87"), "\xD6\xD0x\r\n", "\xCE\xC4x\r\n"},
        // 81 40 is one character: an "@" of the settings is no part of it
        {"GBK second byte", "GBK", replace("@", "#"), "\x81\x40@\r\n", "\x81\x40#\r\n"},
        {"GBK pattern", "GBK", filter("4", "^.{2}", "<$&>"), "\xD6\xD0\xCE\xC4" "ab\r\n", "<\xD6\xD0\xCE\xC4>ab\r\n"},
        {"GBK words", "GBK", filter("6", "[^ ]+", ""), "\xD6\xD0 \x81\r\n", "\xD6\xD0 \x81 \r\n"},
        {"GBK calculation in columns", "GBK", [](auto& s) { s.rangeMode = "2"; s.columnRanges = "2-3"; s.pageCode = "3"; s.calcSteps = "+1,"; },
         "\xD6\xD0" "12\xCE\xC4\r\n", "\xD6\xD0" "13\xCE\xC4\r\n"},
        {"GBK bytes of no character kept", "GBK", takeColumns("1-2"), "\x81\x7F\xFF\r\n", "\x81\x7F\r\n\r\n"},
        {"GB18030 four bytes", "GB18030", takeColumns("2-2"), "a\x81\x30\x81\x30" "b\r\n", "\x81\x30\x81\x30\r\n\r\n"},
        {"Big5 columns", "Big5", takeColumns("1-1"), "\xA4\x40@\r\n", "\xA4\x40\r\n\r\n"},
        {"Shift_JIS second byte", "Shift_JIS", replace("@", "#"), "\x83\x40@\r\n", "\x83\x40#\r\n"},
        {"Shift_JIS backslash", "Shift_JIS", replace("\\", "/"), "\x83\x5C\\\r\n", "\x83\x5C/\r\n"},
        {"EUC-KR replace", "EUC-KR", replace("\xEA\xB0\x80", "k"), "\xB0\xA1\xB0\xA2\r\n", "k\xB0\xA2\r\n"},
        // UTF-8 (the default): a find text with a stray byte never matches inside a character
        {"UTF-8 stray find", "", replace("\xA9", "(c)"), "caf\xC3\xA9 \xA9\r\n", "caf\xC3\xA9 (c)\r\n"},
        {"UTF-8 stray lead", "", replace("\xC3", "?"), "\xC3\xA9\xC3\r\n", "\xC3\xA9?\r\n"},
        {"UTF-8 whole characters", "", replace("\xC3\xA9", "e"), "caf\xC3\xA9\r\n", "cafe\r\n"},
        // byte-order marks: kept, and not a character of row 1, whatever the task's encoding
        {"UTF-8 mark", "Windows-1252", takeColumns("1-1"), "\xEF\xBB\xBF\xC3\xA9x\r\n", "\xEF\xBB\xBF\xC3\xA9\r\n\r\n"},
        {"UTF-16 mark", "GBK", replace("\xE2\x82\xAC", "EUR"),
         std::string("\xFF\xFE\xAC\x20!\0\r\0\n\0", 10), std::string("\xFF\xFE" "E\0U\0R\0!\0\r\0\n\0", 14)},
        {"UTF-16 columns", "", takeColumns("2-2"), std::string("\xFE\xFF\xD8\x3D\xDE\x00\0a\0\n", 10),
         std::string("\xFE\xFF\0a\0\n\0\n", 8)},
        {"UTF-16 cannot hold a stray byte", "", replace("a", "\xFF"), std::string("\xFF\xFE" "a\0\r\0\n\0", 8), "",
         "\"\xFF\" of replace text 1 cannot be written in UTF-16"},
        // the encoding a task names must be known
        {"unknown encoding", "EBCDIC", replace("a", "b"), "a\r\n", "", "the encoding \"EBCDIC\" is not known"},
    };
}

// Runs one task on one file per case and expects either the exact bytes of the copy or exactly one
// problem, never both.
TEST(Encodings, EachEncodingByItsCharacters)
{
    for (const EncodingCase& c : encodingCases()) {
        TaskFolder folder;
        folder.write("a.txt", c.input);
        qm::TaskSettings s;
        c.set(s);
        s.encoding = c.encoding;
        // The options name no encoding, so the one in the settings applies.
        const auto result = folder.run(s, {"a.txt"}, qm::RunOptions());
        if (c.problem) {
            // Has to stop the test when it fails, since the lines below read problems[0].
            ASSERT_EQ(result.problems.size(), 1u) << c.name;
            EXPECT_NE(result.problems[0].find(c.problem), std::string::npos) << c.name << ": " << result.problems[0];
            EXPECT_NE(result.problems[0].find("a.txt"), std::string::npos) << c.name;
            // A text that cannot be written in the file's encoding must leave no copy at all, not
            // even an empty or partial one.
            EXPECT_FALSE(folder.exists("a.txt.modify")) << c.name;
        } else {
            EXPECT_TRUE(result.problems.empty()) << c.name << ": " << testing::PrintToString(result.problems);
            EXPECT_EQ(folder.read("a.txt.modify"), c.modified) << c.name;
        }
    }
}

// The four bytes are two characters in GBK but four in Windows-1252, so taking out column 1 shows
// which encoding was used: one byte of the row remains, or two.
TEST(Encodings, TheRunsEncodingOverridesTheTasks)
{
    TaskFolder folder;
    folder.write("a.txt", "\xD6\xD0\xCE\xC4\r\n");
    qm::TaskSettings s;
    columnsTakenOut(s, "1-1");
    s.pageCode = "5";
    s.insertFilterCode = "2";
    s.encoding = "Windows-1252";
    qm::RunOptions options;
    folder.run(s, {"a.txt"}, options);
    EXPECT_EQ(folder.read("a.txt.modify"), "\xD6\r\n\r\n");
    // The settings still say Windows-1252; only the options change between the two runs, and the
    // second overwrites the copy made by the first.
    options.encoding = "GBK";
    folder.run(s, {"a.txt"}, options);
    EXPECT_EQ(folder.read("a.txt.modify"), "\xD6\xD0\r\n\r\n");
}

// A byte-order mark in a file outweighs the encoding of the task. u.txt is read as UTF-16 although
// the settings say GBK, while g.txt has no mark and is read as GBK.
TEST(Encodings, PartsAndTheMergeKeepTheirFilesForm)
{
    TaskFolder folder;
    // Ten bytes: the mark and four characters of two bytes each. The length is given because the
    // text contains zero bytes.
    const std::string utf16 = std::string("\xFF\xFE" "a\0\n\0b\0\n\0", 10);
    folder.write("u.txt", utf16);
    folder.write("g.txt", "\xD6\xD0\n");
    qm::TaskSettings s;
    s.encoding = "GBK";
    s.pageCode = "6";
    s.divideMergeCode = "1";
    s.rowsPerFile = "1";
    s.fileNameTemplate = "p*";
    s.numberFrom = "1";
    folder.run(s, {"u.txt"}, qm::RunOptions());
    // Six bytes, the mark and one row. Each part begins with its own mark, the second one too,
    // though the input has a mark only at its start.
    EXPECT_EQ(folder.read("u/p1"), std::string("\xFF\xFE" "a\0\n\0", 6));
    EXPECT_EQ(folder.read("u/p2"), std::string("\xFF\xFE" "b\0\n\0", 6));
    // The merge is written as its first file: the GBK line is converted into UTF-16.
    s.divideMergeCode = "5";
    folder.run(s, {"u.txt", "g.txt"}, qm::RunOptions());
    // D6 D0 in GBK is the character U+4E2D, which is 2D 4E in little-endian UTF-16; with its line
    // end that makes four bytes. They follow the rows of u.txt directly, with no second mark
    // between.
    EXPECT_EQ(folder.read(kMerge), utf16 + std::string("\x2D\x4E\n\0", 4));
}

} // namespace
