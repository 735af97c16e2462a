/*
 * Pins down how numbers are read from the start of a text, rounded and written back as text. The
 * tests are mostly tables of an input and its result, compared exactly and without tolerance, so
 * even the last bit of a double counts. Reading and writing are tied together in one place: the
 * text written for a value, when read again, must equal what the rounding function gives for it.
 * The writing functions append to the string they are given.
 */
#include "engine/number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace qm {
namespace {

// Blanks, tabs and line feeds are skipped even between digits, so "1 2 3" is 123, and one sign may
// stand apart from its digits. Reading stops at the first character that cannot go on the number,
// and text without a number is 0. An exponent, marked by E or D, counts only if digits follow:
// "1e+" is 1.
TEST(LeadingNumber, ReadsTheNumberAtTheStart)
{
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"", 0},
        {"apples", 0},
        {"12 apples", 12},
        {"   42", 42},
        {"\t\n7", 7},
        {"-3", -3},
        {"+3", 3},
        {"- 3", -3},
        {"--3", 0},
        {"1 2 3", 123},
        {"1\t2.5", 12.5},
        {"3.14.15", 3.14},
        {".5", 0.5},
        {"5.", 5},
        {".", 0},
        {"+", 0},
        {"1e3", 1000},
        {"1E+3x", 1000},
        {"2.5e-1", 0.25},
        {"1D2", 100},
        {"1 e 2", 100},
        {"1e", 1},
        {"1e+", 1},
        {"1ex5", 1},
        {"12 Dogs", 12},
        {"c12", 0},
        {"0x1F", 0},
        {"&H1F", 31},
        {"&hff zz", 255},
        {"  &O17", 15},
        {"&O8", 0},
        {"&H", 0},
        {"&X12", 0},
        {"0000000000000000000000000.5", 0.5},
        {"123456789012345678901234567890", 1.2345678901234568e29},
        {"0.1", 0.1},
        {"1e-400", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LeadingNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(LeadingNumber, OutOfRangeIsInfiniteNeverNan)
{
    EXPECT_EQ(LeadingNumber("1e400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(LeadingNumber("-1e99999999999999999999"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(LeadingNumber(std::string(1000, '9')), std::numeric_limits<double>::infinity());
    // The 1 stands at decimal place 2001, so the value is 1e-2001 times 1e2000, or 0.1. Zeros and
    // exponent must be combined before the range is judged; either alone would give 0 or infinity.
    EXPECT_EQ(LeadingNumber("0." + std::string(2000, '0') + "1e2000"), 0.1);
    // Minus zero equals zero in a comparison, so the sign has to be asked for.
    EXPECT_TRUE(std::signbit(LeadingNumber("-0")));
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour)
{
    const double cases[][2] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.5, 0}, {1.5, 2}, {2.4, 2}, {2.6, 3}, {-3.5, -4}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundHalfEven(c[0]), c[1]) << c[0];
    // A value beyond the limit is held at the limit, and NaN becomes 0.
    EXPECT_EQ(ToWholeNumber(1e300), kWholeNumberLimit);
    EXPECT_EQ(ToWholeNumber(std::nan("")), 0);
}

// Rounding to 15 digits comes before the choice of form: 999999999999999.9 rounds up to 1E+15,
// while 999999999999999 stays plain. At the small end 0.0001 is plain and 0.00001 takes an
// exponent.
TEST(NumberText, FifteenDigitsAndExponentForm)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {16, "16"},
        {-13, "-13"},
        {0.5, "0.5"},
        {-0.25, "-0.25"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {123456.789, "123456.789"},
        {999999999999999, "999999999999999"},
        {1e15, "1E+15"},
        {1234567890123456, "1.23456789012346E+15"},
        {999999999999999.9, "1E+15"},
        {-1e20, "-1E+20"},
        {1.5e300, "1.5E+300"},
        {0.0001, "0.0001"},
        {0.00012345, "0.00012345"},
        {0.00001, "1E-05"},
        {-1.5e-7, "-1.5E-07"},
        {100.5, "100.5"},
    };
    for (const Case& c : cases) {
        // The x already there must survive.
        std::string out = "x";
        AppendNumberText(c.value, out);
        EXPECT_EQ(out, std::string("x") + c.text) << c.value;
        EXPECT_EQ(RoundToNumberText(c.value), LeadingNumber(c.text)) << c.text;
    }
}

// The double nearest 2.675 lies slightly below it, yet the result is 2.68, since the decimal value
// is what gets rounded. A result of zero loses its sign: -0.04 gives 0.0.
TEST(FixedDecimals, RoundsHalfAwayFromZeroOnTheDecimalValue)
{
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {16, 2, "16.00"},
        {0.25, 1, "0.3"},
        {-0.25, 1, "-0.3"},
        {0.35, 1, "0.4"},
        {2.675, 2, "2.68"},
        {1.005, 2, "1.01"},
        {0.04, 1, "0.0"},
        {-0.04, 1, "0.0"},
        {9.96, 1, "10.0"},
        {-99.95, 1, "-100.0"},
        {0.5, 3, "0.500"},
        {123.456, 14, "123.45600000000000"},
        {1e20, 2, "100000000000000000000.00"},
        {1.5e-7, 6, "0.000000"},
        {5e-7, 6, "0.000001"},
    };
    for (const Case& c : cases) {
        std::string out;
        AppendFixedDecimals(c.value, c.decimals, out);
        EXPECT_EQ(out, c.text) << c.value << " with " << c.decimals;
    }
}

} // namespace
} // namespace qm
