#include "taskdef/taskeditstates.h"

#include <gtest/gtest.h>

#include <string>

namespace qm {
namespace {

// "e" available, "d" unavailable, one letter per control.
template <std::size_t N>
std::string letters(const std::array<bool, N>& on)
{
    std::string text;
    for (bool b : on)
        text += b ? 'e' : 'd';
    return text;
}

TEST(TaskEditStates, OpeningOffersOnlyTheRangeOptionsAndThePages)
{
    const TaskEditAvailability a = TaskEditAvailabilityFor({});
    EXPECT_FALSE(a.rangeBoxes);
    EXPECT_FALSE(a.takeRangesOut);
    EXPECT_EQ(letters(a.tabs), "eeeee");
    EXPECT_FALSE(a.calculateControls);
    EXPECT_FALSE(a.findControls);
    EXPECT_FALSE(a.insertControls);
    EXPECT_EQ(letters(a.insertActions), "dddddd");
    EXPECT_EQ(letters(a.divideActions), "ddddd");
    EXPECT_EQ(letters(a.divideBoxes), "ddddd");
}

TEST(TaskEditStates, AChosenPageTakesTheOtherPagesTabs)
{
    struct Case { bool TaskEditState::*page; const char* tabs; bool calc, find, insert; };
    const Case cases[] = {
        {&TaskEditState::calculate, "eeddd", true, false, false},
        {&TaskEditState::findReplace, "ededd", false, true, false},
        {&TaskEditState::insertFilter, "edded", false, false, true},
        {&TaskEditState::divideMerge, "eddde", false, false, false},
    };
    for (const Case& c : cases) {
        TaskEditState s;
        s.*c.page = true;
        const TaskEditAvailability a = TaskEditAvailabilityFor(s);
        SCOPED_TRACE(c.tabs);
        EXPECT_EQ(letters(a.tabs), c.tabs);
        EXPECT_EQ(a.calculateControls, c.calc);
        EXPECT_EQ(a.findControls, c.find);
        EXPECT_EQ(a.insertControls, c.insert);
        // The range tab is never affected by a page.
        EXPECT_FALSE(a.rangeBoxes);
    }
}

TEST(TaskEditStates, RangeOptionAndTakeOutRuleTheDivideActions)
{
    struct Case { bool select, takeOut, page; const char* actions; const char* boxes; };
    const Case cases[] = {
        {false, false, true, "eedde", "eeeee"},  // all range: no ranges to divide by
        {false, true, true, "eedde", "eeeee"},   // take-out checked but meaningless for all range
        {true, false, true, "dddde", "ddeee"},   // ranges kept in place: merging only
        {true, true, true, "eeeee", "eeeee"},    // ranges taken out: everything
        {true, true, false, "ddddd", "ddddd"},   // the page not chosen: nothing, take-out or not
        {false, false, false, "ddddd", "ddddd"},
    };
    for (const Case& c : cases) {
        TaskEditState s;
        s.selectByRowAndColumn = c.select;
        s.takeRangesOut = c.takeOut;
        s.divideMerge = c.page;
        const TaskEditAvailability a = TaskEditAvailabilityFor(s);
        SCOPED_TRACE(testing::Message() << c.select << c.takeOut << c.page);
        EXPECT_EQ(letters(a.divideActions), c.actions);
        EXPECT_EQ(letters(a.divideBoxes), c.boxes);
        EXPECT_EQ(a.rangeBoxes, c.select);
        EXPECT_EQ(a.takeRangesOut, c.select);
    }
}

TEST(TaskEditStates, ACheckedActionExcludesTheOthers)
{
    TaskEditState s;
    s.insertFilter = true;
    s.insertActions[3] = true;
    EXPECT_EQ(letters(TaskEditAvailabilityFor(s).insertActions), "dddedd");
    // Two checked (never by clicking): only the first stays on offer, so no third is stored.
    s.insertActions[1] = true;
    EXPECT_EQ(letters(TaskEditAvailabilityFor(s).insertActions), "dedddd");

    TaskEditState d;
    d.divideMerge = true;
    d.selectByRowAndColumn = true;
    d.takeRangesOut = true;
    d.divideActions[4] = true;
    TaskEditAvailability a = TaskEditAvailabilityFor(d);
    EXPECT_EQ(letters(a.divideActions), "dddde");
    // The rows and columns per file are not offered beside a checked merge.
    EXPECT_EQ(letters(a.divideBoxes), "ddeee");
    d.divideActions = {true, false, false, false, false};
    EXPECT_EQ(letters(TaskEditAvailabilityFor(d).divideBoxes), "edeee");

    // A checked range action whose rule no longer holds stays checked, unavailable, and still
    // excludes the others.
    d.divideActions = {false, false, true, false, false};
    d.takeRangesOut = false;
    a = TaskEditAvailabilityFor(d);
    EXPECT_EQ(letters(a.divideActions), "ddddd");
}

} // namespace
} // namespace qm
