/*
 * Runs a regular-expression line filter over small tables of texts and compares the returned
 * status and the text appended to the output. A filter is built from settings and a mode, then
 * called on a whole line, on column ranges with the rest of the line kept, or on the ranges alone.
 * An invalid pattern or a match that runs too long passes the text through unchanged, so only the
 * status tells of the failure.
 */
#include "engine/filter.h"

#include "engine/columns.h"
#include "taskdef/tasksettings.h"

#include <gtest/gtest.h>

#include <string>

namespace qm {
namespace {

TaskSettings filterSettings(std::string pattern, std::string replacement = "")
{
    TaskSettings s;
    s.pageCode = "5";
    s.filterPattern = std::move(pattern);
    s.filterReplacement = std::move(replacement);
    return s;
}

TEST(RegexFilter, Modes)
{
    struct Case {
        const char* pattern;
        const char* replacement;
        FilterMode mode;
        const char* text;
        const char* result;
    };
    // Output puts a space after each match, so "tel 12 and 345" gives "12 345 "; without a match
    // it keeps the text whole. In "ab" the pattern x* matches the empty text at positions 0, 1 and
    // 2, hence three spaces.
    const Case cases[] = {
        {"\\d+", "", FilterMode::Output, "tel 12 and 345", "12 345 "},
        {"\\d+", "", FilterMode::Output, "no digits", "no digits"},
        {"x*", "", FilterMode::Output, "ab", "   "},   // empty matches are matches too
        {"^.*$", "", FilterMode::Delete, "the whole line", ""},
        {"\\d", "", FilterMode::Delete, "a1b22c", "abc"},
        {"\\d+", "<$&>", FilterMode::Replace, "a1b22c", "a<1>b<22>c"},
        {"(\\w+)@(\\w+)", "$2 at $1", FilterMode::Replace, "me@host", "host at me"},
        {"^a", "x", FilterMode::Replace, "aa\na", "xa\na"},  // ^ is the start of the text only
        {"\\d+", "#", FilterMode::Delete, "ignores the replacement 7", "ignores the replacement "},
    };
    for (const auto& c : cases) {
        RegexLineFilter filter(filterSettings(c.pattern, c.replacement), c.mode);
        ASSERT_TRUE(filter.ok()) << c.pattern;
        std::string out = ">";
        EXPECT_EQ(filter.RegexFilter(c.text, out), RegexStatus::Ok);
        EXPECT_EQ(out, std::string(">") + c.result) << c.pattern << " on " << c.text;
    }
}

TEST(RegexFilter, InvalidPatternAndRunawayKeepTheText)
{
    RegexLineFilter bad(filterSettings("(a"), FilterMode::Delete);
    EXPECT_FALSE(bad.ok());
    EXPECT_FALSE(bad.error().empty());
    std::string out;
    EXPECT_EQ(bad.RegexFilter("a line", out), RegexStatus::Invalid);
    EXPECT_EQ(out, "a line");
    // Columns 2-3 of "a line" are the space and the l. The range 20-30 starts past the end of the
    // line and adds nothing to the taken-out text.
    const ColumnSelection columns("2-3,20-30");
    out.clear();
    EXPECT_EQ(bad.RegexFilterInPlace(columns, "a line", out), RegexStatus::Invalid);
    EXPECT_EQ(out, "a line");
    out.clear();
    EXPECT_EQ(bad.RegexFilterTakenOut(columns, "a line", out), RegexStatus::Invalid);
    EXPECT_EQ(out, " l");
    out.clear();
    EXPECT_EQ(bad.RegexFilterTakenOut(columns, "a", out), RegexStatus::Invalid);
    EXPECT_EQ(out, "");

    // The nested repeats can divide thirty letters in about 2^29 ways, and the b at the end makes
    // them all fail, so the matcher reaches its limit. The later "aaa" must succeed: one runaway
    // line does not disable the filter.
    const std::string line = std::string(30, 'a') + "b";
    for (FilterMode mode : {FilterMode::Replace, FilterMode::Delete, FilterMode::Output}) {
        RegexLineFilter runaway(filterSettings("(a+)+$", "x"), mode);
        out = "kept:";
        EXPECT_EQ(runaway.RegexFilter(line, out), RegexStatus::Limit);
        EXPECT_EQ(out, "kept:" + line);
        out.clear();
        EXPECT_EQ(runaway.RegexFilter("aaa", out), RegexStatus::Ok);
    }
}

TEST(RegexFilter, EveryByteSurvivesANoMatch)
{
    // The text holds NUL and bytes that are not valid UTF-8, so stopping at a NUL or converting
    // before copying would show.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    for (FilterMode mode : {FilterMode::Replace, FilterMode::Delete, FilterMode::Output}) {
        std::string out;
        RegexLineFilter(filterSettings("never matches", "x"), mode).RegexFilter(all, out);
        EXPECT_EQ(out, all);
    }
}

} // namespace
} // namespace qm

namespace qm {
namespace {

TEST(RegexFilter, ColumnForms)
{
    struct Case {
        const char* columns;
        FilterMode mode;
        const char* line;
        const char* inPlace;
        const char* takenOut;
    };
    // With 1-2,5-6 on "1ab2c3", Replace turns "1a" into "<1>a" and "c3" into "<c><3>". In place,
    // "b2" stays between them although its 2 would match; taken out, it is dropped. The range 3-5
    // does not fit into four characters and is not used.
    const Case cases[] = {
        {"", FilterMode::Output, "a1b22", "1 22 ", "1 22 "},
        {"3-5", FilterMode::Delete, "a1b2", "a1b2", ""},
        {"1-2,5-6", FilterMode::Replace, "1ab2c3", "<1>ab2<c><3>", "<1>a<c><3>"},
        {"1-2,5-6", FilterMode::Output, "1ab2c3", "1 b2c 3 ", "1 c 3 "},
        {"1-2,5-6", FilterMode::Output, "ab2dc3", "ab2dc 3 ", "abc 3 "}, // a range without a match
        {"2-3", FilterMode::Delete, "a12b", "ab", ""},
    };
    for (const auto& c : cases) {
        RegexLineFilter filter(filterSettings("\\d+|c", "<$&>"), c.mode);
        const ColumnSelection columns(c.columns);
        std::string out;
        EXPECT_EQ(filter.RegexFilterInPlace(columns, c.line, out), RegexStatus::Ok);
        EXPECT_EQ(out, c.inPlace) << c.columns << " on " << c.line;
        out.clear();
        EXPECT_EQ(filter.RegexFilterTakenOut(columns, c.line, out), RegexStatus::Ok);
        EXPECT_EQ(out, c.takenOut) << c.columns << " on " << c.line;
    }
}

TEST(RegexFilter, ColumnFormsReportTheLimitAndKeepThatRange)
{
    // The first range covers the thirty-one runaway characters, the second the "aa" behind them.
    // The first is kept, the second still becomes "x", and its success must not hide the Limit
    // status.
    const ColumnSelection columns("1-31,32-33");
    const std::string runaway = std::string(30, 'a') + "b";
    RegexLineFilter filter(filterSettings("(a+)+$", "x"), FilterMode::Replace);
    std::string out;
    EXPECT_EQ(filter.RegexFilterInPlace(columns, runaway + "aa", out), RegexStatus::Limit);
    EXPECT_EQ(out, runaway + "x");
    out.clear();
    EXPECT_EQ(filter.RegexFilterTakenOut(columns, runaway + "aa", out), RegexStatus::Limit);
    EXPECT_EQ(out, runaway + "x");
}

} // namespace
} // namespace qm
