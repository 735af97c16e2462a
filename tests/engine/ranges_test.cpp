/*
 * Checks how a hand-typed range text becomes a list of ranges, and what that list then answers
 * about row numbers, which count from 1. Parsing keeps overlapping and descending ranges as
 * written; the row queries and counts give them their meaning. A blank text is a state of its own,
 * not an empty selection: RowSelected accepts a row for it while RowInRange refuses the same row.
 */
#include "engine/ranges.h"

#include "text/number.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace qm {
namespace {

// Commas and hyphens split alike, and the items are then paired from the left. So "1,2,3,4" reads
// as 1-2 and 3-4, while "-3-5" starts with an empty item that reads 0, pairs it with 3 and drops
// the 5.
TEST(RangeSpec, ReadsHandEditedTextsSanely)
{
    struct Case {
        const char* rangeText;
        std::vector<Range> ranges;
    };
    const std::int64_t big = kWholeNumberLimit;
    const Case cases[] = {
        {"1-1,100-200,1000-10000", {{1, 1}, {100, 200}, {1000, 10000}}},
        {"5-4", {{5, 4}}},
        {"1-5,", {{1, 5}}},                 // the odd last item is dropped
        {"7", {}},
        {"1-2-3", {{1, 2}}},
        {"1,2,3,4", {{1, 2}, {3, 4}}},
        {"9-3", {{9, 3}}},                  // kept as read; selects nothing
        {" 2 - 4 ", {{2, 4}}},
        {"a-b", {{0, 0}}},                  // garbage reads 0
        {"-3-5", {{0, 3}}},                 // no negatives: every "-" separates
        {"2.5-3.5", {{2, 4}}},              // halves to even
        {"1-1e30", {{1, big}}},
        {"1-99999999999999999999999", {{1, big}}},
        {"&H10-&H20", {{16, 32}}},
    };
    for (const Case& c : cases) {
        const RangeList list = ParseRangeSpec(c.rangeText);
        // "7" yields no range and still is not blank, so an empty ranges() alone does not identify
        // a blank text.
        EXPECT_FALSE(list.blank()) << c.rangeText;
        EXPECT_EQ(list.ranges(), c.ranges) << c.rangeText;
    }
    EXPECT_TRUE(ParseRangeSpec("").blank());
    EXPECT_TRUE(ParseRangeSpec(" \t ").blank());
    EXPECT_TRUE(ParseRangeSpec("").ranges().empty());
}

TEST(RangeSpec, RowTests)
{
    const RangeList rows = ParseRangeSpec("1-1,100-200");
    EXPECT_TRUE(RowInRange(rows, 1));
    EXPECT_FALSE(RowInRange(rows, 2));
    EXPECT_FALSE(RowInRange(rows, 99));
    EXPECT_TRUE(RowInRange(rows, 100));
    EXPECT_TRUE(RowInRange(rows, 150));
    EXPECT_TRUE(RowInRange(rows, 200));
    EXPECT_FALSE(RowInRange(rows, 201));

    // An end one below the start selects no row but marks an insertion point at the start, here
    // row 5. A wider descent, such as 12-10 below, marks nothing.
    const RangeList point = ParseRangeSpec("5-4");
    for (int row = 1; row <= 10; ++row) {
        EXPECT_FALSE(RowInRange(point, row)) << row;
        EXPECT_EQ(InsertionPointAt(point, row), row == 5) << row;
    }

    // Overlapping, unsorted and descending ranges.
    const RangeList mixed = ParseRangeSpec("20-30,1-5,3-8,12-10,40-39");
    for (int row = 0; row <= 45; ++row) {
        const bool expected = (row >= 1 && row <= 8) || (row >= 20 && row <= 30);
        EXPECT_EQ(RowInRange(mixed, row), expected) << row;
        EXPECT_EQ(InsertionPointAt(mixed, row), row == 40) << row;
    }

    const RangeList blank = ParseRangeSpec("");
    EXPECT_FALSE(RowInRange(blank, 1));
    EXPECT_TRUE(RowSelected(blank, 1));
    EXPECT_FALSE(RowSelected(rows, 2));
}

TEST(RangeSpec, LastSelectableRow)
{
    struct Case {
        const char* rangeText;
        std::int64_t last;
    };
    const Case cases[] = {
        {"1-1,100-200", 200},
        {"20-30,1-5,3-8", 30},   // unsorted: the highest last
        {"1-5,40-39", 5},        // an insertion point selects nothing
        {"1-5,9-3", 5},          // nor does a descending range
        {"5-4", 0},
        {"0-0", 0},              // there is no row 0
        {"1-1e30", kWholeNumberLimit},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseRangeSpec(c.rangeText).lastSelectableRow(), c.last) << c.rangeText;
    // Blank means no upper bound, unlike "5-4", whose last row is 0.
    EXPECT_EQ(ParseRangeSpec("").lastSelectableRow(), std::numeric_limits<std::int64_t>::max());
}

// Ranges count only as far as the file reaches: 2-4,8-20 in 10 rows gives 3 + 3 = 6. Shared rows
// count once per range, so 1-5,3-8 gives 5 + 6 = 11.
TEST(RangeSpec, SelectedRowCount)
{
    struct Case {
        const char* rangeText;
        std::int64_t fileRows;
        std::int64_t count;
    };
    const Case cases[] = {
        {"2-4,8-20", 10, 6},
        {"", 10, 0},
        {"5-4", 10, 0},
        {"9-3", 10, 0},            // descending: never a negative count
        {"11-20", 10, 0},
        {"1-5,3-8", 10, 11},       // added range by range
        {"0-3", 10, 3},            // there is no row 0
        {"1-1e30", 10, 10},
        {"1-3", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectedRowCount(ParseRangeSpec(c.rangeText), c.fileRows), c.count) << c.rangeText;
}

} // namespace
} // namespace qm
