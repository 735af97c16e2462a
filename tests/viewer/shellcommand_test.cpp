/*
 * Checks the decisions behind opening the shown file, without starting anything. ChooseOpenWay
 * picks between nothing, the desktop and the chosen program from two strings, and
 * ChosenProgramCommand then builds the command for the last of these.
 */
#include "viewer/shellcommand.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(ShellCommand, WhichWayTheShownFileGoes)
{
    struct Case {
        const char* shown;
        const char* chosen;
        OpenWay way;
    };
    // An empty shown file wins over any program. A chosen program applies to the text names here,
    // while the .mp3 goes to the desktop even when one is set.
    const Case cases[] = {
        {"", "/usr/bin/viewer", OpenWay::Nothing},
        {"", "", OpenWay::Nothing},
        {"/m/a.mp3", "/usr/bin/viewer", OpenWay::Desktop},
        {"/m/a.txt", "", OpenWay::Desktop},
        {"/m/a.txt", "/usr/bin/viewer", OpenWay::ChosenProgram},
        {"/m/a.jpeg", "/usr/bin/viewer", OpenWay::ChosenProgram},   // four characters: text
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseOpenWay(c.shown, c.chosen), c.way) << c.shown << " / " << c.chosen;
}

TEST(ShellCommand, TheFileIsOneArgumentWhateverItHolds)
{
    // Quotes, substitutions, wildcards, a leading dash and a tab must arrive unchanged, with no
    // quoting added.
    const std::string nasty[] = {
        "/x y/a.txt", "/d/it's \"quoted\".txt", "/d/$(rm -rf ~); `id` | x & y > z.txt",
        "/d/*.txt", "-n", "/d/tab\there",
    };
    for (const std::string& file : nasty) {
        const ProgramCommand cmd = ChosenProgramCommand("/opt/My Viewer/bin/view er", file);
        EXPECT_EQ(cmd.program, "/opt/My Viewer/bin/view er");
        ASSERT_EQ(cmd.arguments.size(), 1u);
        EXPECT_EQ(cmd.arguments[0], file);
    }
    EXPECT_EQ(FeedbackMailLink(), "mailto:feedback@quillmere.org?subject=Quillmere%20Feedback");
}

} // namespace
} // namespace qm
