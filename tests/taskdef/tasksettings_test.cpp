/*
 * Checks the text forms of a task's settings and file list, and the file names made from task
 * names. The settings format goes by position: 31 lines, each ended by CR LF, and one more when an
 * encoding is chosen. Most tests format a value, parse it back and compare the whole struct, so a
 * field lost or moved on either way shows up.
 */
#include "taskdef/tasksettings.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(TaskSettings, DefaultsWriteTheThirtyOneLinesInOrder)
{
    TaskSettings s;
    s.pageCode = "3";
    s.calcSteps = "+5,";
    s.dateTimeText = "18/12/2026";
    const std::string expected = "1\r\n\r\n\r\n0\r\n3\r\n0\r\nLeft\r\nNo\r\nNo\r\n+5,\r\n"
                                 "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n0\r\n18/12/2026\r\n"
                                 "\r\n\r\n\r\n\r\n\r\n0\r\n\r\n\r\ndivided file(*).txt\r\n00001\r\n99999\r\n";
    EXPECT_EQ(FormatTaskSettings(s), expected);
    TaskSettings back;
    std::string error;
    ASSERT_TRUE(ParseTaskSettings(expected, back, "x.ttp", error)) << error;
    EXPECT_EQ(back, s);
}

TEST(TaskSettings, AnyValueRoundTrips)
{
    // Values with line breaks would spill into the next setting if written raw, and values that
    // hold % sequences must come back as they were, not decoded. The explicit length 8 keeps the
    // NUL inside the string, where a plain literal would stop after "nul".
    const std::vector<std::string> values = {
        "", "plain", "a\r\nb", "a\nb", "a\rb", "\r\n", "%QM-ESC%", "%QM-ESC%plain", "%0A",
        "100%", "%QM-ESC%a\nb%25", std::string("nul\0byte", 8), "\xff\xfe",
    };
    for (const std::string& v : values) {
        TaskSettings s;
        s.find4 = v;
        s.replace4 = v + "x";
        TaskSettings back;
        std::string error;
        ASSERT_TRUE(ParseTaskSettings(FormatTaskSettings(s), back, "x.ttp", error)) << error;
        EXPECT_EQ(back.find4, v);
        EXPECT_EQ(back.replace4, v + "x");
        EXPECT_EQ(back, s);
    }
}

TEST(TaskSettings, AFirstValueThatStartsWithAByteOrderMarkIsNotTakenForTheFilesOwn)
{
    TaskSettings s;
    // The literal is split because a hex escape takes in every hex digit that follows it, so
    // "\xBF1" would be read as one escape.
    s.rangeMode = "\xEF\xBB\xBF" "1";
    const std::string text = FormatTaskSettings(s);
    EXPECT_NE(text.substr(0, 3), "\xEF\xBB\xBF");
    TaskSettings back;
    std::string error;
    ASSERT_TRUE(ParseTaskSettings(text, back, "x.ttp", error)) << error;
    EXPECT_EQ(back, s);
}

TEST(TaskSettings, ShortFilesAreRefused)
{
    for (const std::string text : {"", "1\r\n", "1\r\n2\r\n3"}) {
        TaskSettings s;
        std::string error;
        EXPECT_FALSE(ParseTaskSettings(text, s, "t.ttp", error));
        EXPECT_NE(error.find("t.ttp"), std::string::npos);
    }
}

TEST(TaskFileList, LinesEndWithCrLfAndReadBack)
{
    const TaskFileList files = {"/data/a.txt", "/data/b c.txt", ""};
    EXPECT_EQ(FormatTaskFileList(files), "/data/a.txt\r\n/data/b c.txt\r\n\r\n");
    EXPECT_EQ(ParseTaskFileList(FormatTaskFileList(files)), files);
    // A lone LF or CR ends a line too, and a last line without an ending still counts.
    EXPECT_EQ(ParseTaskFileList("a\nb\rc"), (TaskFileList{"a", "b", "c"}));
}

TEST(TaskSettings, TheEncodingIsTheLineAfterTheThirtyOne)
{
    TaskSettings s;
    s.pageCode = "4";
    const std::string plain = FormatTaskSettings(s);
    TaskSettings back;
    std::string error;
    ASSERT_TRUE(ParseTaskSettings(plain, back, "x.ttp", error)) << error;
    EXPECT_EQ(back.encoding, ""); // 31 lines: UTF-8

    s.encoding = "Windows-1252";
    const std::string chosen = FormatTaskSettings(s);
    EXPECT_EQ(chosen, plain + "Windows-1252\r\n");
    ASSERT_TRUE(ParseTaskSettings(chosen, back, "x.ttp", error)) << error;
    EXPECT_EQ(back, s);
    // Lines after the encoding are passed over, so longer files still load.
    ASSERT_TRUE(ParseTaskSettings(chosen + "later\r\nlines\r\n", back, "x.ttp", error)) << error;
    EXPECT_EQ(back.encoding, "Windows-1252");
}

TEST(TaskFiles, AByteOrderMarkAtTheStartIsNotText)
{
    const std::string bom = "\xEF\xBB\xBF";
    TaskSettings s;
    s.rangeMode = "2";
    s.pageCode = "4";
    TaskSettings back;
    std::string error;
    ASSERT_TRUE(ParseTaskSettings(bom + FormatTaskSettings(s), back, "x.ttp", error)) << error;
    EXPECT_EQ(back, s);
    EXPECT_EQ(ParseTaskFileList(bom + "/data/a.txt\r\n/data/b.txt\r\n"), (TaskFileList{"/data/a.txt", "/data/b.txt"}));
    // Only at the start: one further on is part of its line, and a file of a mark alone is empty.
    EXPECT_EQ(ParseTaskFileList("a\r\n" + bom + "b\r\n"), (TaskFileList{"a", bom + "b"}));
    EXPECT_EQ(ParseTaskFileList(bom), TaskFileList{});
}

TEST(SafeFileName, NeverLeavesTheFolder)
{
    EXPECT_EQ(SafeFileName("My Batch Task"), "My Batch Task");
    // Each slash becomes "_", which leaves a single name with no folders in it; the dots may stay.
    EXPECT_EQ(SafeFileName("../../etc/passwd"), ".._.._etc_passwd");
    EXPECT_EQ(SafeFileName("."), "_");
    EXPECT_EQ(SafeFileName(".."), "__");
    // A NUL would end the name early when it reaches the system.
    EXPECT_EQ(SafeFileName(std::string("a\0b/\0", 5)), "a_b__");
    EXPECT_EQ(TaskFileStem("/d", "a/b"), "/d/task/a_b");
}

} // namespace
} // namespace qm
