#include "viewer/find.h"

#include "base/ascii.h"

#include "../support/fifoguard.h"
#include "../support/tempdir.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// A pane stand-in: the text and its selection start, moved as the window moves it.
struct Pane {
    std::u16string text;
    std::int64_t selStart = 0;

    FindStepResult step(FindState& st)
    {
        FindStepResult r = FindStep(st, text, selStart, [](char16_t c) { return AsciiUpper(c); });
        if (r.found)
            selStart = r.position;
        return r;
    }
};

FindState freshSearch(std::u16string what, int direction = 1, int matchCase = 0)
{
    FindState st;
    st.FindText = std::move(what);
    st.FindDirection = static_cast<std::int16_t>(direction);
    st.MatchCase = matchCase;
    st.FindRestart = true;   // the dialog was just shown
    return st;
}

TEST(FindStep, ForwardStepsThroughMatchesAndStopsAtTheEnd)
{
    Pane pane{u"abcb", 0};
    FindState st = freshSearch(u"b");
    EXPECT_EQ(pane.step(st).position, 1);
    EXPECT_EQ(pane.step(st).position, 3);
    const FindStepResult third = pane.step(st);
    EXPECT_FALSE(third.found);
    EXPECT_EQ(pane.selStart, 3);      // the selection stays
    EXPECT_EQ(st.LastFindPos, 3);
    EXPECT_FALSE(st.FindRestart);
    EXPECT_FALSE(pane.step(st).found);   // no wrap-around
}

TEST(FindStep, MatchCase)
{
    struct Case {
        std::u16string text, needle;
        int matchCase;
        std::int64_t expected;
    };
    const Case cases[] = {
        {u"abcb", u"B", 0, 1},
        {u"aBcb", u"b", 1, 3},
        {u"aBcB", u"b", 1, -1},
        {u"xYz", u"yZ", 0, 1},
    };
    for (const Case& c : cases) {
        Pane pane{c.text, 0};
        FindState st = freshSearch(c.needle, 1, c.matchCase);
        EXPECT_EQ(pane.step(st).position, c.expected) << std::string(c.needle.begin(), c.needle.end());
    }
}

TEST(FindStep, BackwardSkipsTheCharacterBeforeTheCaret)
{
    // After the forward match at 3, backward selects 1.
    Pane pane{u"abcb", 3};
    FindState st = freshSearch(u"b", 0);
    st.LastFindPos = 3;
    st.FindRestart = false;
    EXPECT_EQ(pane.step(st).position, 1);
    EXPECT_FALSE(pane.step(st).found);   // start 1 + skip: candidates from 0; no b at 0
    EXPECT_EQ(pane.selStart, 1);

    // A fresh backward search from the end: position 3 is not a candidate (start - 2 = 2).
    Pane end{u"abcb", 4};
    FindState fresh = freshSearch(u"b", 0);
    EXPECT_EQ(end.step(fresh).position, 1);

    // Below 2 there is no candidate at all.
    Pane nearStart{u"bb", 1};
    FindState none = freshSearch(u"b", 0);
    EXPECT_FALSE(nearStart.step(none).found);
}

TEST(FindStep, RestartLetsAForwardStepMatchAtTheCaret)
{
    Pane pane{u"xbb", 1};
    FindState st;
    st.FindText = u"b";
    ResetFindAfterLoad(st);      // LastFindPos 1, restart on: the caret's own match counts
    EXPECT_EQ(pane.step(st).position, 1);
    EXPECT_EQ(pane.step(st).position, 2);

    // Without restart and with the caret where the last step left it, the step moves on.
    Pane moved{u"bxb", 0};
    FindState skip = freshSearch(u"b");
    skip.FindRestart = false;
    skip.LastFindPos = 0;
    EXPECT_EQ(moved.step(skip).position, 2);
}

TEST(FindStep, NeedleLongerThanTheRestIsNotFound)
{
    Pane pane{u"abc", 0};
    FindState st = freshSearch(u"bcd");
    EXPECT_FALSE(pane.step(st).found);
    FindState back = freshSearch(u"bcd", 0);
    pane.selStart = 3;
    EXPECT_FALSE(pane.step(back).found);
}

TEST(SearchFile, ExactCaseAcrossBlocksAndMissingFiles)
{
    const test::TempDir dir;
    dir.write("big.txt", std::string((1 << 16) - 2, 'a') + "xyz" + std::string(100, 'a') + "Upper");
    const std::string path = dir.path("big.txt");
    EXPECT_TRUE(SearchFile(path, "xyz"));     // straddles the first block boundary
    EXPECT_TRUE(SearchFile(path, "Upper"));
    EXPECT_FALSE(SearchFile(path, "upper"));
    EXPECT_FALSE(SearchFile(path, "xyzz"));
    EXPECT_FALSE(SearchFile(dir.path("missing.txt"), "a"));
    EXPECT_FALSE(SearchFile(dir.folder(), "a"));   // a folder is no file
    const test::FifoGuard pipe(dir.path("pipe.txt"));
    ASSERT_TRUE(pipe.made());
    EXPECT_FALSE(SearchFile(pipe.path(), "a"));    // passed over, never opened
    EXPECT_FALSE(pipe.readerSeen());
}

} // namespace
} // namespace qm
