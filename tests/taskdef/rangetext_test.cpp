#include "taskdef/rangetext.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(RangeText, TidyThenCheck)
{
    struct Case { const char* typed; const char* tidied; const char* error; };   // error without "row range error:"
    const Case cases[] = {
        {"1-1,100-200,1000-10000", "1-1,100-200,1000-10000", nullptr},
        {"1--5,,,7", "1-5,7", nullptr},
        {"1,-5", "1,5", nullptr},
        {"-3,4-", "3,4", nullptr},
        {"1-5,,-,7-9", "1-5,7-9", nullptr},
        {",,,", "", nullptr},
        {"-", "", nullptr},
        {"", "", nullptr},
        {"0", "1", nullptr},
        {"0-5", "1-5", nullptr},
        {"05-9", "15-9", "15 was bigger than 9"},
        {"5-4", "5-4", nullptr},
        {"5-3", "5-3", "5 was bigger than 3"},
        {"1-10,5-20", "1-10,5-20", "10 was bigger than 5"},
        {"1-10,20-15", "1-10,20-15", "20 was bigger than 15"},
        {"1-2,3-4,2-9", "1-2,3-4,2-9", "3 was bigger than 2"},
        {"1-5,5-9", "1-5,5-9", nullptr},
        {"3,1", "3,1", "3 was bigger than 1"},
        // Pasted line breaks: "^" and "$" match beside them, then the breaks and tabs go.
        {"1-5\r\n,7-9\t", "1-57-9", "57 was bigger than 9"},
        {"4-9,\n0-3", "4-91-3", "4 was bigger than 3"},
        {"2-3\f\v", "2-3", nullptr},
        {"7a-9,x", "7a-9,x", "7a was bigger than x"},   // pasted letters: "7a" is 7, "x" is 0
        // Pasted blanks: pieces are read as the run reads them, blanks skipped.
        {"10- 20", "10- 20", nullptr},
        {"1 2-9", "1 2-9", "1 2 was bigger than 9"},
        {"1-99999999999999999999,5", "1-99999999999999999999,5", "99999999999999999999 was bigger than 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::string tidied = TidyRangeText(c.typed);
        EXPECT_EQ(tidied, c.tidied);
        const auto rowError = CheckRangeText(RangeBox::Row, tidied);
        const auto columnError = CheckRangeText(RangeBox::Column, tidied);
        if (c.error) {
            EXPECT_EQ(rowError, std::string("row range error:") + c.error);
            EXPECT_EQ(columnError, std::string("column range error:") + c.error);
        } else {
            EXPECT_EQ(rowError, std::nullopt);
            EXPECT_EQ(columnError, std::nullopt);
        }
    }
}

TEST(RangeText, ReportsTheFirstFailingPairInScanOrder)
{
    // i = 1 (the end 10) fails against j = 2 before i = 2 is looked at.
    EXPECT_EQ(CheckRangeText(RangeBox::Row, "1-10,3-2,1-1"), "row range error:10 was bigger than 3");
    // for one i, the nearest failing j is named
    EXPECT_EQ(CheckRangeText(RangeBox::Row, "9-9,8-7"), "row range error:9 was bigger than 8");
    // a long text is checked in one pass
    std::string longText;
    for (int i = 1; i <= 20000; ++i)
        longText += std::to_string(i) + "-" + std::to_string(i) + ",";
    longText += "1-1";
    EXPECT_EQ(CheckRangeText(RangeBox::Column, longText), "column range error:2 was bigger than 1");
}

TEST(RangeText, KeyFilterTakesDigitsDashCommaAndBackspace)
{
    for (char32_t ch : {U'0', U'5', U'9', U'-', U',', kBackspaceKey})
        EXPECT_EQ(RangeKeyFilter(RangeBox::Column, ch), KeyVerdict::Accept);
    for (char32_t ch : {U'a', U' ', U'.', U'+', char32_t(3), char32_t(22), char32_t(24), U'\t', U'é', U'١'})
        EXPECT_EQ(RangeKeyFilter(RangeBox::Row, ch), KeyVerdict::Swallow) << int(ch);
    EXPECT_EQ(RangeKeyFilter(RangeBox::Row, kEnterKey), KeyVerdict::FocusColumnBox);
    EXPECT_EQ(RangeKeyFilter(RangeBox::Column, kEnterKey), KeyVerdict::Swallow);
}

} // namespace
} // namespace qm
