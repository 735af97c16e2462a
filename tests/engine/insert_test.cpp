/*
 * Checks that an insertion puts the given text in place of each usable column range and copies the
 * rest of the line.
 */
#include "engine/insert.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(InsertInPlace, ReplacesUsableRangesWithTheText)
{
    struct Case {
        const char* rangeText;
        const char* line;
        const char* inserted;
        const char* result;
    };
    // The reversed range 3-2 replaces nothing and inserts before column 3; 3-5 runs past "abcd"
    // and changes nothing. Columns count characters, so 2-2 covers both bytes of the accented
    // letter.
    const Case cases[] = {
        {"", "abcdef", "XY", "XY"},
        {"1-3", "abcdef", "XY", "XYdef"},
        {"1-2,5-6", "abcdefgh", "XYZ", "XYZcdXYZgh"},
        {"3-2", "abcd", "XY", "abXYcd"},
        {"3-5", "abcd", "XY", "abcd"},
        {"1-2", "abcd", "", "cd"},
        {"2-2", "a\u00e9c", "\u20ac", "a\u20acc"},
    };
    for (const Case& c : cases) {
        std::string out;
        InsertInPlace(ColumnSelection(c.rangeText), c.line, c.inserted, out);
        EXPECT_EQ(out, c.result) << c.rangeText << " on " << c.line;
    }
}

} // namespace
} // namespace qm
