// Every branch, page and choice of a run, end to end on small files: what is written, and where.
#include "runfixture.h"

#include "engine/calc.h"

#include "../support/random.h"

#include <functional>

using qmtest::crlf;
using qmtest::TaskFolder;

namespace {

// One row of the dispatch table: settings, the files to run on, and the files that must appear
// beside them. An empty results map is a real expectation, namely that the run adds no file at
// all.
struct DispatchCase {
    const char* name;
    // Called on settings that hold defaults plus the path of the insert file, so a row states only
    // what its case depends on.
    std::function<void(qm::TaskSettings&)> set;
    std::map<std::string, std::string> inputs; // listed in this order (by name)
    std::map<std::string, std::string> results; // every file the run adds
};

// Processes each line in full. Row and column ranges set on top of this do not turn the range
// pages on: the two whole range rows of the table set such ranges and still expect no output.
void wholeFile(qm::TaskSettings& s) { s.rangeMode = "1"; s.takeRangesOut = "0"; }
// Changes the selected parts and keeps the rest of the file. With rows 2-2 and columns 1-2,
// replacing x by Y turns the second "xxx" into "YYx" and leaves the rows around it alone. Blank
// rows or columns normally mean all of them, but dividing by row needs rows to be given and writes
// nothing without them.
void inPlace(qm::TaskSettings& s, const char* rows, const char* columns)
{
    s.rangeMode = "2"; s.takeRangesOut = "0"; s.rowRanges = rows; s.columnRanges = columns;
}
// Writes only the selected rows, cut down to the selected columns. Taking columns 2-3 out of
// "x4yz" and doubling gives " 8": the value read from "4y" is 4, and the result is aligned right
// in the two columns. When no row is selected the output file is still created, empty or holding
// just the inserted text.
void takeOut(qm::TaskSettings& s, const char* rows, const char* columns)
{
    s.rangeMode = "2"; s.takeRangesOut = "1"; s.rowRanges = rows; s.columnRanges = columns;
}

// The merge result has one fixed place below the task folder and gathers the lines of all inputs.
// The other pages write per input, to a ".modify" file or to numbered files in a folder named
// after the input.
const std::string kMerge = "data/outcome/merge/merge-application-file.txt";

// Groups the cases by branch: whole file, in place, take out. Calculation steps apply from left to
// right, so "+5,*2," turns 3 into (3 + 5) * 2 = 16.00, and "x", which holds no number, counts as 0
// and gives 10.00. Filter output puts a space after each match, hence "12 345 " with its trailing
// space. A line without a match is kept by the whole-file and in-place branches but comes out
// empty when taking out.
std::vector<DispatchCase> dispatchCases()
{
    // In place, dividing by row repeats the whole file in each part and blanks the selected
    // columns of the selected rows that belong to another part. With rows 2-3 and one row per
    // file, part 1 keeps "cd2" and shows row 3 as "  3", while part 2 shows row 2 as "  2" and
    // keeps "ef3". Row 1 is outside the range and stays complete in both. Taking out instead gives
    // each part only its own rows.
    const std::string three = crlf({"a1", "b2", "c3"});
    return {
        // Whole-file branch.
        {"whole calc", [](auto& s) { wholeFile(s); s.pageCode = "3"; s.calcSteps = "+5,*2,"; s.decimalPlaces = "2"; },
         {{"a.txt", crlf({"3", "x"})}}, {{"a.txt.modify", crlf({"16.00", "10.00"})}}},
        {"whole replace", [](auto& s) { wholeFile(s); s.pageCode = "4"; s.find1 = "a"; s.replace1 = "b"; s.find2 = "b"; s.replace2 = "c"; },
         {{"a.txt", crlf({"ab", "xa"})}}, {{"a.txt.modify", crlf({"cc", "xc"})}}},
        {"whole insert date on empty file", [](auto& s) { wholeFile(s); s.pageCode = "5"; s.insertFilterCode = "1"; s.dateTimeText = "18/12/2026"; },
         {{"a.txt", ""}}, {{"a.txt.modify", crlf({"18/12/2026"})}}},
        {"whole insert string", [](auto& s) { wholeFile(s); s.pageCode = "5"; s.insertFilterCode = "2"; s.insertString = "END"; },
         {{"a.txt", three}}, {{"a.txt.modify", three + crlf({"END"})}}},
        {"whole insert file appends its lines", [](auto& s) { wholeFile(s); s.pageCode = "5"; s.insertFilterCode = "3"; },
         {{"a.txt", "x\r\ny"}}, {{"a.txt.modify", crlf({"x", "y", "a", "b", "c"})}}},
        {"whole filter replace", [](auto& s) { wholeFile(s); s.pageCode = "5"; s.insertFilterCode = "4"; s.filterPattern = "[0-9]+"; s.filterReplacement = "#"; },
         {{"a.txt", crlf({"a12b3"})}}, {{"a.txt.modify", crlf({"a#b#"})}}},
        {"whole filter delete", [](auto& s) { wholeFile(s); s.pageCode = "5"; s.insertFilterCode = "5"; s.filterPattern = "[0-9]+"; },
         {{"a.txt", crlf({"a12b3", "77"})}}, {{"a.txt.modify", crlf({"ab", ""})}}},
        {"whole filter output", [](auto& s) { wholeFile(s); s.pageCode = "5"; s.insertFilterCode = "6"; s.filterPattern = "[0-9]+"; },
         {{"a.txt", crlf({"tel 12 and 345", "none"})}}, {{"a.txt.modify", crlf({"12 345 ", "none"})}}},
        {"whole divide by row", [](auto& s) { wholeFile(s); s.pageCode = "6"; s.divideMergeCode = "1"; s.rowsPerFile = "2"; },
         {{"a.txt", crlf({"1", "2", "3", "4", "5"})}},
         {{"a/divided file(00001).txt", crlf({"1", "2"})}, {"a/divided file(00002).txt", crlf({"3", "4"})},
          {"a/divided file(00003).txt", crlf({"5"})}}},
        {"whole divide by column", [](auto& s) { wholeFile(s); s.pageCode = "6"; s.divideMergeCode = "2"; s.columnsPerFile = "3"; },
         {{"a.txt", crlf({"abcdefg", "ab"})}},
         {{"a/divided file(00001).txt", crlf({"abc", "ab"})}, {"a/divided file(00002).txt", crlf({"def", ""})},
          {"a/divided file(00003).txt", crlf({"g", ""})}}},
        {"whole range-row writes nothing", [](auto& s) { wholeFile(s); s.pageCode = "6"; s.divideMergeCode = "3"; s.rowRanges = "1-1"; },
         {{"a.txt", three}}, {}},
        {"whole range-column writes nothing", [](auto& s) { wholeFile(s); s.pageCode = "6"; s.divideMergeCode = "4"; s.columnRanges = "1-1"; },
         {{"a.txt", three}}, {}},
        {"whole merge", [](auto& s) { wholeFile(s); s.pageCode = "6"; s.divideMergeCode = "5"; },
         {{"a.txt", crlf({"a"})}, {"b.txt", "b1\r\nb2"}}, {{kMerge, crlf({"a", "b1", "b2"})}}},
        {"page 5 without a choice writes nothing", [](auto& s) { wholeFile(s); s.pageCode = "5"; s.insertFilterCode = "0"; },
         {{"a.txt", three}}, {}},
        {"a choice is compared exactly", [](auto& s) { wholeFile(s); s.pageCode = "5"; s.insertFilterCode = "4 "; s.filterPattern = "a"; },
         {{"a.txt", three}}, {}},
        {"no branch writes nothing", [](auto& s) { s.rangeMode = ""; s.pageCode = "4"; },
         {{"a.txt", three}}, {}},

        // In-place branch.
        {"in place calc", [](auto& s) { inPlace(s, "", "3-5"); s.pageCode = "3"; s.calcSteps = "+1,"; },
         {{"a.txt", crlf({"ab12 cd"})}}, {{"a.txt.modify", crlf({"ab13 cd"})}}},
        {"in place replace on selected rows", [](auto& s) { inPlace(s, "2-2", "1-2"); s.pageCode = "4"; s.find1 = "x"; s.replace1 = "Y"; },
         {{"a.txt", crlf({"xxx", "xxx", "xxx"})}}, {{"a.txt.modify", crlf({"xxx", "YYx", "xxx"})}}},
        {"in place replace without a find text copies every row", [](auto& s) { inPlace(s, "2-2", "1-2"); s.pageCode = "4"; s.replace1 = "Y"; },
         {{"a.txt", three}}, {{"a.txt.modify", three}}},
        {"in place insertion point", [](auto& s) { inPlace(s, "3-2", ""); s.pageCode = "5"; s.insertFilterCode = "2"; s.insertString = "NEW"; },
         {{"a.txt", crlf({"1", "2", "3", "4"})}}, {{"a.txt.modify", crlf({"1", "2", "NEW", "3", "4"})}}},
        {"in place insert date", [](auto& s) { inPlace(s, "1-1", "1-2"); s.pageCode = "5"; s.insertFilterCode = "1"; s.dateTimeText = "D"; },
         {{"a.txt", crlf({"abcd", "abcd"})}}, {{"a.txt.modify", crlf({"Dcd", "abcd"})}}},
        {"in place insert file joined", [](auto& s) { inPlace(s, "2-2", ""); s.pageCode = "5"; s.insertFilterCode = "3"; },
         {{"a.txt", three}}, {{"a.txt.modify", crlf({"a1", "abc", "c3"})}}},
        {"in place insert string into columns", [](auto& s) { inPlace(s, "", "1-2,5-6"); s.pageCode = "5"; s.insertFilterCode = "2"; s.insertString = "XYZ"; },
         {{"a.txt", crlf({"abcdefgh", "abc"})}}, {{"a.txt.modify", crlf({"XYZcdXYZgh", "XYZc"})}}},
        {"in place filter replace", [](auto& s) { inPlace(s, "2-2", "2-3"); s.pageCode = "5"; s.insertFilterCode = "4"; s.filterPattern = "[0-9]"; s.filterReplacement = "#"; },
         {{"a.txt", crlf({"1234", "1234"})}}, {{"a.txt.modify", crlf({"1234", "1##4"})}}},
        {"in place filter output", [](auto& s) { inPlace(s, "", "2-4"); s.pageCode = "5"; s.insertFilterCode = "6"; s.filterPattern = "[0-9]"; },
         {{"a.txt", crlf({"1a2b3", "1abc"})}}, {{"a.txt.modify", crlf({"12 3", "1abc"})}}},
        {"in place filter", [](auto& s) { inPlace(s, "", "1-2"); s.pageCode = "5"; s.insertFilterCode = "5"; s.filterPattern = "[0-9]"; },
         {{"a.txt", crlf({"1a2b", "xy"})}}, {{"a.txt.modify", crlf({"a2b", "xy"})}}},
        {"in place divide by row", [](auto& s) { inPlace(s, "2-3", "1-2"); s.pageCode = "6"; s.divideMergeCode = "1"; s.rowsPerFile = "1"; },
         {{"a.txt", crlf({"ab1", "cd2", "ef3"})}},
         {{"a/divided file(00001).txt", crlf({"ab1", "cd2", "  3"})}, {"a/divided file(00002).txt", crlf({"ab1", "  2", "ef3"})}}},
        {"in place divide by row with blank rows writes nothing", [](auto& s) { inPlace(s, "", "1-2"); s.pageCode = "6"; s.divideMergeCode = "1"; s.rowsPerFile = "1"; },
         {{"a.txt", three}}, {}},
        {"in place divide by column writes nothing", [](auto& s) { inPlace(s, "1-2", ""); s.pageCode = "6"; s.divideMergeCode = "2"; s.columnsPerFile = "1"; },
         {{"a.txt", three}}, {}},
        {"in place range-row writes nothing", [](auto& s) { inPlace(s, "1-2", "1-1"); s.pageCode = "6"; s.divideMergeCode = "3"; },
         {{"a.txt", three}}, {}},
        {"in place range-column writes nothing", [](auto& s) { inPlace(s, "1-2", "1-1"); s.pageCode = "6"; s.divideMergeCode = "4"; },
         {{"a.txt", three}}, {}},
        {"in place merge copies every line", [](auto& s) { inPlace(s, "1-1", "1-1"); s.pageCode = "6"; s.divideMergeCode = "5"; },
         {{"a.txt", three}}, {{kMerge, three}}},

        // Take-out branch.
        {"take out calc", [](auto& s) { takeOut(s, "1-2", "2-3"); s.pageCode = "3"; s.calcSteps = "*2,"; s.alignment = "Right"; },
         {{"a.txt", crlf({"x4yz", "x10", "x7"})}}, {{"a.txt.modify", crlf({" 8", "20"})}}},
        {"take out replace", [](auto& s) { takeOut(s, "2-3", "1-2"); s.pageCode = "4"; s.find1 = "b"; s.replace1 = "B"; },
         {{"a.txt", crlf({"ab", "bbb", "cb"})}}, {{"a.txt.modify", crlf({"BB", "cB"})}}},
        {"take out replace without a find text still drops partial ranges", [](auto& s) { takeOut(s, "", "2-3"); s.pageCode = "4"; },
         {{"a.txt", crlf({"abcd", "ab", ""})}}, {{"a.txt.modify", crlf({"bc", "", ""})}}},
        {"take out replace without a find text or columns copies the selected rows", [](auto& s) { takeOut(s, "2-3", ""); s.pageCode = "4"; },
         {{"a.txt", three}}, {{"a.txt.modify", crlf({"b2", "c3"})}}},
        {"take out insert string", [](auto& s) { takeOut(s, "", "1-2"); s.pageCode = "5"; s.insertFilterCode = "2"; s.insertString = "S"; },
         {{"a.txt", crlf({"abc", "d"})}}, {{"a.txt.modify", crlf({"ab", "d", "S"})}}},
        {"take out selecting no row holds only the insert", [](auto& s) { takeOut(s, "9-9", ""); s.pageCode = "5"; s.insertFilterCode = "1"; s.dateTimeText = "T"; },
         {{"a.txt", three}}, {{"a.txt.modify", crlf({"T"})}}},
        {"take out insert file", [](auto& s) { takeOut(s, "1-1", "1-1"); s.pageCode = "5"; s.insertFilterCode = "3"; },
         {{"a.txt", three}}, {{"a.txt.modify", crlf({"a", "a", "b", "c"})}}},
        {"take out selecting no row gives an empty copy", [](auto& s) { takeOut(s, "9-9", ""); s.pageCode = "3"; s.calcSteps = "+1,"; },
         {{"a.txt", three}}, {{"a.txt.modify", ""}}},
        {"take out insert date", [](auto& s) { takeOut(s, "2-3", "2-9"); s.pageCode = "5"; s.insertFilterCode = "1"; s.dateTimeText = "D"; },
         {{"a.txt", three}}, {{"a.txt.modify", crlf({"2", "3", "D"})}}},
        {"take out filter replace", [](auto& s) { takeOut(s, "1-1", "1-2,3-4"); s.pageCode = "5"; s.insertFilterCode = "4"; s.filterPattern = "^."; s.filterReplacement = "#"; },
         {{"a.txt", crlf({"abcd", "efgh"})}}, {{"a.txt.modify", crlf({"#b#d"})}}},
        {"take out filter delete", [](auto& s) { takeOut(s, "", "2-3"); s.pageCode = "5"; s.insertFilterCode = "5"; s.filterPattern = "[a-z]"; },
         {{"a.txt", crlf({"1a2b", "x"})}}, {{"a.txt.modify", crlf({"2", ""})}}},
        {"take out filter output", [](auto& s) { takeOut(s, "", "1-3"); s.pageCode = "5"; s.insertFilterCode = "6"; s.filterPattern = "[0-9]"; },
         {{"a.txt", crlf({"1a2b", "x"})}}, {{"a.txt.modify", crlf({"1 2 ", ""})}}},
        {"take out divide by row", [](auto& s) { takeOut(s, "2-4", "1-1"); s.pageCode = "6"; s.divideMergeCode = "1"; s.rowsPerFile = "2"; },
         {{"a.txt", crlf({"a", "b", "c", "d", "e"})}},
         {{"a/divided file(00001).txt", crlf({"b", "c"})}, {"a/divided file(00002).txt", crlf({"d"})}}},
        {"take out divide by column", [](auto& s) { takeOut(s, "2-3", "2-4"); s.pageCode = "6"; s.divideMergeCode = "2"; s.columnsPerFile = "2"; },
         {{"a.txt", crlf({"xxxxx", "abcd", "ef"})}},
         {{"a/divided file(00001).txt", crlf({"bc", "f"})}, {"a/divided file(00002).txt", crlf({"d", ""})}}},
        {"take out divide by range-row", [](auto& s) { takeOut(s, "1-2,5-9", ""); s.pageCode = "6"; s.divideMergeCode = "3"; },
         {{"a.txt", crlf({"1", "2", "3", "4", "5", "6"})}},
         {{"a/divided file(00001).txt", crlf({"1", "2"})}, {"a/divided file(00002).txt", crlf({"5", "6"})}}},
        {"take out divide by range-column", [](auto& s) { takeOut(s, "", "3-5,8-9,20-21"); s.pageCode = "6"; s.divideMergeCode = "4"; },
         {{"a.txt", crlf({"abcdefghij", "abcd"})}},
         {{"a/divided file(00001).txt", crlf({"cde", "cd"})}, {"a/divided file(00002).txt", crlf({"hi", ""})},
          {"a/divided file(00003).txt", crlf({"", ""})}}},
        {"take out merge", [](auto& s) { takeOut(s, "2-2", "1-1"); s.pageCode = "6"; s.divideMergeCode = "5"; },
         {{"a.txt", three}, {"b.txt", crlf({"x", "yz"})}}, {{kMerge, crlf({"b", "y"})}}},
    };
}

} // namespace

// Compares the complete contents of the folder, not just the expected output. A stray extra file,
// a missing one or a changed input therefore fails the case as surely as wrong bytes do.
TEST(RunDispatch, EveryTableRowWritesWhereAndWhatItShould)
{
    for (const DispatchCase& c : dispatchCases()) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps the output of one case from being listed among the
        // files of the next.
        TaskFolder folder;
        // Written for every case, used or not. Its three lines show how the insert page places
        // them: appended as separate lines in the whole-file and take-out branches, but joined to
        // "abc" when they replace a selected row in place.
        folder.write("insert.txt", crlf({"a", "b", "c"}));
        qm::TaskSettings settings;
        settings.insertFilePath = folder.path("insert.txt");
        // Runs after the insert path is set, so a case could still override that path.
        c.set(settings);
        std::vector<std::string> inputs;
        // The map iterates in key order, so a.txt reaches the run before b.txt. The merge cases
        // rely on it: "whole merge" expects the line of a.txt first, then b1 and b2.
        for (const auto& [name, bytes] : c.inputs) {
            folder.write(name, bytes);
            inputs.push_back(name);
        }
        // Names are passed relative to the task folder, the same form as the keys of the maps
        // compared below.
        const auto result = folder.run(settings, inputs);
        EXPECT_TRUE(result.problems.empty()) << testing::PrintToString(result.problems);

        // Starting from the inputs demands that the run leaves their bytes untouched, even for
        // tasks called in place: their result goes to the ".modify" file.
        std::map<std::string, std::string> expected = c.inputs;
        expected["insert.txt"] = crlf({"a", "b", "c"});
        for (const auto& [name, bytes] : c.results)
            expected[name] = bytes;
        EXPECT_EQ(folder.files(), expected);
    }
}

// Progress is reported as pairs of file ordinal and total, ending with ordinal 0 as a reset. The
// merge folder is shown once per run however many files are merged.
TEST(RunDriver, CountsFilesAndShowsTheMergeOnceAfterTheLastFile)
{
    TaskFolder folder;
    folder.write("a.txt", "a\r\n");
    folder.write("b.txt", "b\r\n");
    qm::TaskSettings settings;
    settings.pageCode = "6";
    settings.divideMergeCode = "5";
    // The same path twice is merged twice.
    auto result = folder.run(settings, {"a.txt", "b.txt", "a.txt"});
    EXPECT_EQ(folder.read("data/outcome/merge/merge-application-file.txt"), "a\r\nb\r\na\r\n");
    // What is shown is the folder that holds the merge file, not the file itself.
    EXPECT_EQ(result.mergeShown, std::vector<std::string>{folder.path("data/outcome/merge")});
    EXPECT_EQ(result.progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}, {0, 3}}));
    // Listed files are counted, not distinct ones: a.txt appears twice and counts twice.
    EXPECT_EQ(result.summary.files, 3);

    // A list longer than the count: the progress stays in range, the merge is shown when the
    // ordinal reaches the count, and the file still receives every listed file.
    result = folder.run(settings, {"a.txt", "b.txt", "b.txt"}, 2);
    // The count is 2 for three listed files, so the third report repeats 2 of 2 instead of going
    // to 3 of 2.
    EXPECT_EQ(result.progress, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}, {2, 2}, {0, 2}}));
    EXPECT_EQ(result.mergeShown.size(), 1u);
    // Also shows that a run starts the merge file anew: the three lines left by the run above are
    // gone rather than extended.
    EXPECT_EQ(folder.read("data/outcome/merge/merge-application-file.txt"), "a\r\nb\r\nb\r\n");

    // An empty list writes nothing and still resets the progress.
    TaskFolder empty;
    // The settings still ask for a merge here, yet without inputs not even an empty merge file may
    // appear.
    result = empty.run(settings, {});
    EXPECT_TRUE(empty.files().empty());
    EXPECT_EQ(result.progress, (std::vector<std::pair<int, int>>{{0, 0}}));
}

// Uses each kind of line end once, plus a last line without one. The find text "o" occurs in lines
// one, two and four, so the result shows both the replacement and where lines were cut.
TEST(RunDriver, LineEndsFollowTheOption)
{
    TaskFolder folder;
    folder.write("a.txt", "one\ntwo\rthree\r\nfour");
    qm::TaskSettings settings;
    settings.pageCode = "4";
    settings.find1 = "o";
    settings.replace1 = "0";
    folder.run(settings, {"a.txt"});
    // By default a lone LF is ordinary data and stays inside its line, while a lone CR ends a line
    // just as CRLF does. Every line is written with CRLF, including the last, which had no end of
    // its own.
    EXPECT_EQ(folder.read("a.txt.modify"), "0ne\ntw0\r\nthree\r\nf0ur\r\n");
    // With the option on, LF ends a line too and is the end written for all four lines. The run
    // replaces the earlier a.txt.modify.
    folder.run(settings, {"a.txt"}, -1, true);
    EXPECT_EQ(folder.read("a.txt.modify"), "0ne\ntw0\nthree\nf0ur\n");
}

// A task that finds nothing must copy its input byte for byte, including NUL, a lone LF and bytes
// that are not valid UTF-8. CR is left out of the data because a lone one would end the line and
// be written back as CRLF.
TEST(RunDriver, EveryByteValuePassesThroughAnIdentityTask)
{
    TaskFolder folder;
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        if (b != '\r')
            bytes += static_cast<char>(b);
    bytes += "\r\n";
    // The second line holds the same bytes in falling order, so that each byte also meets other
    // neighbours.
    for (int b = 255; b >= 0; --b)
        if (b != '\r')
            bytes += static_cast<char>(b);
    bytes += "\r\n";
    folder.write("all.bin", bytes);
    qm::TaskSettings settings;
    settings.pageCode = "4";
    settings.find1 = "never matches";
    settings.replace1 = "x";
    // Takes the same bytes through the whole-file branch and then the range branch, which reach
    // the output by different settings.
    for (const char* range : {"1", "2"}) {
        settings.rangeMode = range;
        // Reaches past the end of both lines, which hold 255 bytes each. A range that a line is
        // too short for must leave that line unchanged.
        settings.columnRanges = "1-600";
        const auto result = folder.run(settings, {"all.bin"});
        EXPECT_TRUE(result.problems.empty());
        EXPECT_EQ(folder.read("all.bin.modify"), bytes) << "rangeMode " << range;
    }
}

// The whole-file calculation takes most lines from whole-line blocks and the rest one by one:
// both must give what CalcSteps gives for each line of a plain split, across many reads.
TEST(RunDriver, WholeFileCalculationAgreesWithLineByLine)
{
    // The fixed seed makes the generated text, and so any failure, repeatable.
    qm::test::TestRandom next(5);
    std::string text;
    while (text.size() < 700000) {
        // A number of up to five digits, about half of the time with one or two decimals.
        std::string line = std::to_string(next() % 100000) + (next() % 2 ? "." + std::to_string(next() % 100) : "");
        // The run of up to 79 letters follows the number without being part of it, and varies the
        // line length so that line ends fall at many different places in the reads.
        line.append(next() % 80, 'w');
        // The position is at least 1, so the LF never comes first in a line. After a previous line
        // ending in a lone CR it would otherwise form a CRLF and hide the case. It may split the
        // number or stand right before the line end, which with the option on gives an empty line.
        if (next() % 200 == 0)
            line.insert(1 + next() % line.size(), "\n"); // a lone LF (a line end with the option)
        if (next() % 300 == 0)
            line = "x" + line; // no number
        text += line;
        // About one line in 250 ends in a lone CR, which must cut the line in both modes. The next
        // line starts with a digit or an x, so the CR stays a lone one.
        text += next() % 250 == 0 ? "\r" : "\r\n";
    }
    // Covers the last line of a file that has no line end; the expected text still gives it one.
    text += "123.456 no line end";
    TaskFolder folder;
    folder.write("a.txt", text);
    qm::TaskSettings settings;
    settings.rangeMode = "1";
    settings.pageCode = "3";
    settings.calcSteps = "+5,*2,";
    settings.decimalPlaces = "2";
    // Built from the same settings as the run, so the expected text and the file differ only in
    // how the lines are found and fed to the calculation.
    const qm::CalcPlan plan(settings);
    // The same input is cut differently in the two passes: a lone LF is data in the first and a
    // line end in the second.
    for (const bool unixLines : {false, true}) {
        std::string expected, out;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = start, endLength = 0;
            // A deliberately simple split, one byte at a time, that shares nothing with the block
            // reading it is compared against.
            while (end < text.size() && text[end] != '\r' && !(unixLines && text[end] == '\n'))
                ++end;
            // A CRLF counts as one end of two bytes, since taking it as two ends would add an
            // empty line. The length stays 0 only at the end of the text, where the outer loop
            // stops as well, so each round moves forward.
            if (end < text.size())
                endLength = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1;
            out.clear();
            qm::CalcSteps(plan, std::string_view(text).substr(start, end - start), out);
            // The line end is added by hand because the calculation is given the line without it,
            // and it follows the mode rather than what the input had.
            expected += out + (unixLines ? "\n" : "\r\n");
            start = end + endLength;
        }
        const auto result = folder.run(settings, {"a.txt"}, -1, unixLines);
        EXPECT_TRUE(result.problems.empty());
        // Each pass reads the file its own run has just written under the same name, so the
        // comparison has to stay inside the loop.
        EXPECT_EQ(folder.read("a.txt.modify"), expected) << "unix lines " << unixLines;
    }
}
