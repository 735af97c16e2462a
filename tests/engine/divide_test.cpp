// Part names, part folders and the divide variants' edge cases.
#include "engine/divide.h"

#include "runfixture.h"

using qmtest::crlf;
using qmtest::TaskFolder;

// A row number k counts from 1 and gives the number from + (k - 1) / rows per file, in whole
// numbers; an index b counts from 0 and is simply added. The width of the start text sets the zero
// padding but is no upper limit.
TEST(PartNames, FillTheNumberToTheWidthOfNumberFrom)
{
    struct Case {
        const char* templ;
        const char* from;
        const char* rowsPerFile;
        std::int64_t k;
        const char* byRow;
        std::int64_t b;
        const char* byIndex;
    };
    // With "00001" and 10 rows, row 11 gives 1 + 10 / 10 = 2, so "00002". With "01", index 100
    // gives 101, which outgrows the two digits. Slashes become "_", as do names that would be
    // empty or "..", so a name stays a single path component.
    const std::vector<Case> cases = {
        {"divided file(*).txt", "00001", "10", 1, "divided file(00001).txt", 0, "divided file(00001).txt"},
        {"divided file(*).txt", "00001", "10", 11, "divided file(00002).txt", 2, "divided file(00003).txt"},
        {"p*.txt", "1", "1", 12, "p12.txt", 8, "p9.txt"},
        {"p*.txt", "7", "1", 1, "p7.txt", 0, "p7.txt"},
        {"p*.txt", "01", "2.5", 5, "p03.txt", 100, "p101.txt"}, // 2.5 rounds to 2
        {"*-*", "x", "3", 4, "1-1", 0, "0-0"},                  // no digits: 0
        {"same.txt", "1", "1", 5, "same.txt", 3, "same.txt"},
        {"a/b/*", "1", "1", 1, "a_b_1", 0, "a_b_1"},
        {"..", "1", "1", 1, "__", 0, "__"},
        {"", "1", "1", 1, "_", 0, "_"},
    };
    for (const Case& c : cases) {
        qm::TaskSettings s;
        s.fileNameTemplate = c.templ;
        s.numberFrom = c.from;
        s.rowsPerFile = c.rowsPerFile;
        const qm::PartNames names(s);
        EXPECT_EQ(names.PartNameByRow(c.k), c.byRow) << c.templ << " " << c.k;
        EXPECT_EQ(names.PartNameByIndex(c.b), c.byIndex) << c.templ << " " << c.b;
    }
}

// Only a dot inside the last component counts, and not a leading one. "" means there is no part
// folder: "a" would give its own path, and "..txt" would give ".", the folder the file lies in.
TEST(PartFolder, IsThePathWithoutTheExtension)
{
    EXPECT_EQ(qm::PartFolderOf("/data/a.txt"), "/data/a");
    EXPECT_EQ(qm::PartFolderOf("/data/a.b.txt"), "/data/a.b");
    EXPECT_EQ(qm::PartFolderOf("/data.d/a"), "");
    EXPECT_EQ(qm::PartFolderOf("/data/.profile"), "");
    EXPECT_EQ(qm::PartFolderOf("/data/..txt"), "");
    EXPECT_EQ(qm::PartFolderOf("a.txt"), "a");
}

namespace {
// The settings shared by the tests below: names p1.txt, p2.txt and so on, with the kind of
// division chosen by the code. Rows or columns per file are left to the caller.
qm::TaskSettings divideTask(const char* code)
{
    qm::TaskSettings s;
    s.pageCode = "6";
    s.divideMergeCode = code;
    s.fileNameTemplate = "p*.txt";
    s.numberFrom = "1";
    return s;
}
// Both ends are included; a start above the end gives an empty list.
std::vector<std::string> numbers(int from, int to)
{
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i)
        out.push_back(std::to_string(i));
    return out;
}
} // namespace

TEST(Divide, ByRowGroupsRowsAndATemplateWithoutStarKeepsTheLastGroup)
{
    TaskFolder folder;
    folder.write("a.txt", crlf(numbers(1, 25)));
    qm::TaskSettings s = divideTask("1");
    s.rowsPerFile = "10";
    s.fileNameTemplate = "divided file(*).txt";
    s.numberFrom = "00001";
    folder.run(s, {"a.txt"});
    // 25 rows in groups of 10 make parts of 10, 10 and 5 rows.
    EXPECT_EQ(folder.read("a/divided file(00001).txt"), crlf(numbers(1, 10)));
    EXPECT_EQ(folder.read("a/divided file(00002).txt"), crlf(numbers(11, 20)));
    EXPECT_EQ(folder.read("a/divided file(00003).txt"), crlf(numbers(21, 25)));

    s.fileNameTemplate = "all.txt";
    folder.run(s, {"a.txt"});
    // Without a star all three groups get the same name, so each replaces the one before and rows
    // 21 to 25 remain.
    EXPECT_EQ(folder.read("a/all.txt"), crlf(numbers(21, 25)));

    // Mixed line ends and a last line without one.
    folder.write("b.txt", "1\r2\r\n3\n4\r\n5\r\n6\r7");
    // A fresh task, since the template and start number were changed above.
    s = divideTask("1");
    s.rowsPerFile = "2";
    folder.run(s, {"b.txt"});
    EXPECT_EQ(folder.read("b/p1.txt"), crlf({"1", "2"}));
    // A lone \n does not end a row, while \r and \r\n do. The text therefore has six rows, the
    // third being "3\n4", and two per file give three parts.
    EXPECT_EQ(folder.read("b/p2.txt"), crlf({"3\n4", "5"}));
    EXPECT_EQ(folder.read("b/p3.txt"), crlf({"6", "7"}));
    EXPECT_FALSE(folder.exists("b/p4.txt"));
}

TEST(Divide, ByColumnWithMorePartsThanAreOpenAtOnce)
{
    TaskFolder folder;
    std::string longLine;
    for (int i = 0; i < 150; ++i)
        longLine += static_cast<char>('a' + i % 26);
    // One character of two bytes at the very end shows whether columns are cut by character; a cut
    // by bytes would split the line into 152 columns.
    longLine += "\xc3\xa9"; // the 151st character, two bytes
    folder.write("a.txt", crlf({longLine, "xy"}));
    qm::TaskSettings s = divideTask("2");
    s.columnsPerFile = "2";
    folder.run(s, {"a.txt"});
    int parts = 0;
    // rfind from position 0 matches only at the start of the name, and each match adds 1.
    for (const auto& [name, bytes] : folder.files())
        parts += name.rfind("a/p", 0) == 0;
    // 151 characters at two per part need 75 full parts and one holding the last character.
    EXPECT_EQ(parts, 76);
    EXPECT_EQ(folder.read("a/p1.txt"), crlf({"ab", "xy"}));
    // Part 65 starts after 64 * 2 = 128 characters. The short second line has ended long before,
    // but still gives an empty row, so every part keeps the row count of the input.
    EXPECT_EQ(folder.read("a/p65.txt"), crlf({longLine.substr(128, 2), ""}));
    EXPECT_EQ(folder.read("a/p76.txt"), crlf({"\xc3\xa9", ""}));

    // The longest line counts characters, not bytes; a file without any still gets one part.
    folder.write("b.txt", crlf({"ab", "\xc3\xa9\xc3\xa9\xc3\xa9", "\xff\xfe"}));
    folder.write("e.txt", crlf({"", ""}));
    folder.run(s, {"b.txt", "e.txt"});
    // The middle line has three characters in six bytes. By characters that makes two parts, by
    // bytes it would make three. The invalid bytes of the last line fit into the first part.
    EXPECT_EQ(folder.read("b/p2.txt"), crlf({"", "\xc3\xa9", ""}));
    EXPECT_FALSE(folder.exists("b/p3.txt"));
    EXPECT_EQ(folder.read("e/p1.txt"), crlf({"", ""}));
    EXPECT_FALSE(folder.exists("e/p2.txt"));
}

TEST(Divide, InPlaceByRowSharesAPartAmongRowsOfOneName)
{
    TaskFolder folder;
    folder.write("a.txt", crlf({"ab1", "cd2", "ef3", "gh4"}));
    qm::TaskSettings s = divideTask("1");
    s.rangeMode = "2";
    s.rowRanges = "1-3";
    s.columnRanges = "1-2";
    s.rowsPerFile = "2";
    // In place, the unselected text is repeated in each part, and selected columns that belong to
    // another part are filled with spaces.
    folder.run(s, {"a.txt"});
    // Selected rows 1 and 2 belong to part 1, row 3 to part 2; every line appears once.
    EXPECT_EQ(folder.read("a/p1.txt"), crlf({"ab1", "cd2", "  3", "gh4"}));
    EXPECT_EQ(folder.read("a/p2.txt"), crlf({"  1", "  2", "ef3", "gh4"}));
    EXPECT_FALSE(folder.exists("a/p3.txt"));
}

TEST(Divide, ByRangeRowGivesATouchedRowToTheFirstRange)
{
    TaskFolder folder;
    folder.write("a.txt", crlf(numbers(1, 9)));
    qm::TaskSettings s = divideTask("3");
    s.rangeMode = "2";
    s.takeRangesOut = "1";
    s.rowRanges = "1-5,5-7,20-30";
    folder.run(s, {"a.txt"});
    // Row 5 lies in both of the first two ranges and goes to the first alone, so the second part
    // starts at row 6. The range 20-30 begins after the ninth row and has nothing to give.
    EXPECT_EQ(folder.read("a/p1.txt"), crlf(numbers(1, 5)));
    EXPECT_EQ(folder.read("a/p2.txt"), crlf(numbers(6, 7)));
    EXPECT_EQ(folder.read("a/p3.txt"), "");
}
