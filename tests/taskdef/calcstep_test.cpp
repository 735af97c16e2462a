/*
 * Checks how an operator button extends the calculate steps and which keys each numbered box lets
 * through. ComposeCalcStep returns a message or nothing and appends to the string passed in, so
 * the expectations build on one another and their order counts.
 */
#include "taskdef/calcstep.h"

#include "taskdef/rangetext.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(CalcStep, ButtonsAppendOperatorOperandAndComma)
{
    std::string steps;
    EXPECT_EQ(ComposeCalcStep(0, "5", steps), std::nullopt);
    EXPECT_EQ(ComposeCalcStep(2, "2", steps), std::nullopt);
    EXPECT_EQ(steps, "+5,*2,");
    EXPECT_EQ(ComposeCalcStep(0, "5", steps), std::nullopt);
    EXPECT_EQ(ComposeCalcStep(1, "1.5", steps), std::nullopt);
    EXPECT_EQ(ComposeCalcStep(3, ".", steps), std::nullopt);
    EXPECT_EQ(ComposeCalcStep(4, "2", steps), std::nullopt);
    EXPECT_EQ(steps, "+5,*2,+5,-1.5,/.,^2,");
    // An empty operand is refused with a message, and the steps must come out unchanged.
    EXPECT_EQ(ComposeCalcStep(5, "", steps), "Please input a number in the textbox");
    EXPECT_EQ(steps, "+5,*2,+5,-1.5,/.,^2,");
    EXPECT_EQ(ComposeCalcStep(5, "3", steps), std::nullopt);
    EXPECT_EQ(steps, "+5,*2,+5,-1.5,/.,^2,%3,");
}

TEST(CalcStep, KeyFilters)
{
    for (int box = 0; box <= 7; ++box) {
        SCOPED_TRACE(box);
        EXPECT_TRUE(CalcKeyAccepted(box, U'0'));
        EXPECT_TRUE(CalcKeyAccepted(box, U'9'));
        EXPECT_TRUE(CalcKeyAccepted(box, kBackspaceKey));
        // Box 0 takes digits alone, while boxes 1 to 7 take a point too.
        EXPECT_EQ(CalcKeyAccepted(box, U'.'), box != 0);
        for (char32_t ch : {U'a', U'-', U'+', U',', U' ', char32_t(22), kEnterKey})
            EXPECT_FALSE(CalcKeyAccepted(box, ch));
    }
}

} // namespace
} // namespace qm
