#include "engine/calc.h"

#include <gtest/gtest.h>

#include <string>

namespace qm {
namespace {

std::string Calc(const char* steps, const char* decimals, std::string_view text)
{
    std::string out;
    CalcSteps(CalcPlan(steps, decimals, "Left"), text, out);
    return out;
}

TEST(CalcSteps, StepsAndFormatting)
{
    struct Case {
        const char* steps;
        const char* decimals;
        const char* text;
        const char* result;
    };
    const Case cases[] = {
        {"+5,*2,", "2", "3", "16.00"},
        {"+5,*2", "0", "3", "8"},          // the last item is never applied
        {"+5", "0", "3", "3"},
        {"", "0", "3.7", "4"},
        {"", "0", "2.5", "2"},
        {"", "0", "3.5", "4"},
        {"+0.5,", "0", "2", "2"},
        {"", "1", "0.25", "0.3"},
        {"/4,", "1", "1", "0.3"},
        {"%3,", "0", "7.5", "2"},
        {"%4,", "0", "-7", "-3"},
        {"%2.5,", "0", "7", "1"},          // 2.5 rounds to 2
        {"-10,", "0", "-3", "-13"},
        {"+1,", "0", "12 apples", "13"},
        {"+1,", "0", "c12", "1"},
        {"+1,", "2", "apples", "1.00"},
        {"*2,", "0", "", "0"},
        {"^2,", "0", "-3", "9"},
        {"^0.5,", "3", "2", "1.414"},
        {"/3,*3,", "0", "1", "1"},
        {"/3,", "0", "1", "0"},
        {"/3,", "14", "1", "0.33333333333333"},
        {"+0.1,+0.2,", "2", "0", "0.30"},
        {"*1e10,*1e10,", "0", "1", "1E+20"},
        {"+1,", "0", "999999999999999", "1E+15"},
        {"*1,", "0", "1234567890123456789", "1.23456789012346E+18"},
        {"/100000,", "0", "1", "0"},
        // the current text between steps is the 15-digit text: 1/3 becomes 0.333333333333333
        {"/3,*3e15,", "0", "1", "999999999999999"},
        // steps without an operator: the previous result stays; the first one empties the text
        {"x,+1,", "0", "5", "1"},
        {"+1,x,*3,", "0", "5", "18"},
        {" +1,", "0", "5", "0"},
        // decimalPlaces: 15 or more writes 14; "00", empty and non-numbers round to a whole number
        {"", "15", "0.1", "0.10000000000000"},
        {"", "99999999999", "2", "2.00000000000000"},
        {"", "00", "2.5", "2"},
        {"", "", "2.5", "2"},
        {"", "abc", "3.5", "4"},
        {"", "2.6", "1", "1.000"},
        {"", "0", "-0.4", "0"},
        // fixed decimals of large numbers show the 15 digits of the text, not the double's
        {"+100,", "2", "40000000000000000", "40000000000000100.00"},
        {"", "2", "1e23", "100000000000000000000000.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Calc(c.steps, c.decimals, c.text), c.result)
            << "steps " << c.steps << " decimals " << c.decimals << " on " << c.text;
}

TEST(CalcSteps, UncomputableStepsKeepTheText)
{
    const char* cases[][2] = {
        {"/0,", "12"},
        {"/0,", "0"},
        {"%0,", "12"},
        {"%0.4,", "12"},                     // the operand rounds to 0
        {"^0.5,", "-4"},                     // no real result
        {"^-1,", "0"},
        {"*1e308,*10,", "10"},               // beyond the double range
        {"+1,", "1e400"},
        {"", "1e400"},
        {"%3,", "3000000000"},               // beyond 32 bits
        {"%3000000000,", "7"},
        {"+1,/0,+1,", "12 apples"},
    };
    for (const auto& c : cases) {
        std::string out = "[";
        EXPECT_FALSE(CalcSteps(CalcPlan(c[0], "2", "Left"), c[1], out)) << c[0] << " on " << c[1];
        EXPECT_EQ(out, std::string("[") + c[1]) << c[0] << " on " << c[1];
    }
    // A number next to the double limit whose 15-digit text would overflow.
    std::string out;
    EXPECT_FALSE(CalcSteps(CalcPlan("*1,", "0", "Left"), "1.7976931348623157e308", out));
    EXPECT_EQ(out, "1.7976931348623157e308");
}

TEST(CalcColumns, InPlaceAndTakenOutPadding)
{
    struct Case {
        const char* rangeText;
        const char* steps;
        const char* alignment;
        const char* line;
        const char* inPlace;
        const char* takenOut;
    };
    const Case cases[] = {
        {"3-5", "+1,", "Left", "ab12 cd", "ab13 cd", "13 "},
        {"3-5", "+1,", "Right", "ab12 cd", "ab 13cd", " 13"},
        {"3-5", "+1,", "right", "ab12 cd", "ab 13cd", " 13"},   // anything but "Left" pads before
        {"", "+1,", "Left", "12", "13", "13"},                  // whole line: no padding
        {"", "+1,", "Left", "12   ", "13", "13"},
        {"1-2,5-6", "*1000,", "Left", "12ab34cd", "12000ab34000cd", "1200034000"},  // results grow
        {"3-5", "+1,", "Left", "ab12", "ab12", ""},             // partial: untouched
        {"1-3,5-7", "+1,", "Right", "c12 9yz", "  1  10", "  1 10"},
        {"1-2,4-5", "/0,", "Left", "12 34", "12 34", "1234"},   // uncomputable: kept
        {"3-2", "+1,", "Left", "abcd", "ab1cd", "1"},           // insertion point: steps of ""
        {"2-3", "+1,", "Left", "\u00e94 x", "\u00e95 x", "5 "},
    };
    for (const Case& c : cases) {
        const CalcPlan plan(c.steps, "0", c.alignment);
        const ColumnSelection columns(c.rangeText);
        std::string inPlace, takenOut;
        CalcInPlace(plan, columns, c.line, inPlace);
        CalcTakenOut(plan, columns, c.line, takenOut);
        EXPECT_EQ(inPlace, c.inPlace) << c.rangeText << " " << c.steps << " on " << c.line;
        EXPECT_EQ(takenOut, c.takenOut) << c.rangeText << " " << c.steps << " on " << c.line;
    }
}

} // namespace
} // namespace qm
