/*
 * Drives Regex through tables of pattern, text and expected result, then through single cases for
 * errors, the match limit and byte offsets. A compiled object is used through Replace, Test,
 * Execute and AppendMatches. A bad pattern or a hit limit comes back as a RegexStatus, so a caller
 * has to look at the status as well as the output. Replace appends to the caller's string in its
 * three-argument form and returns a new string in its two-argument form. RegexReplaceAll at the
 * end does the same work in one call without a status.
 */
#include "text/regex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace {

// One row of ReplaceTable. The result leaves out the "keep:" prefix that the loop puts in front,
// and multiLine goes straight to the constructor.
struct ReplaceCase {
    const char* pattern;
    bool multiLine;
    const char* text;
    const char* replacement;
    const char* result;
};

TEST(Regex, ReplaceTable)
{
    // On "xab", x* takes "x" at 0, then matches empty at 1, 2 and 3, which gives "--a-b-". In the
    // long tidy row the first alternative that fits wins: ",-" is replaced by "," and the comma
    // after it stays, so "1-5,,-,7-9" becomes "1-5,,,7-9" although the fourth alternative could
    // have taken ",-," whole.
    const ReplaceCase cases[] = {
        // empty matches step one character on
        {"x*", false, "abc", "-", "-a-b-c-"},
        {"x*", false, "xab", "-", "--a-b-"},
        {"x*", false, "", "-", "-"},
        {"", false, "ab", "-", "-a-b-"},
        {"a*?", false, "aa", "-", "-a-a-"},
        {"\\b", false, "ab cd", "|", "|ab| |cd|"},
        // non-empty matches, left to right, no overlap
        {"aa", false, "aaa", "b", "ba"},
        {"\\d+", false, "tel 12 and 345", "#", "tel # and #"},
        {"a|ab", false, "abab", "x", "xbxb"},
        // anchors: whole text unless multi-line
        {"^a", false, "aa\na", "x", "xa\na"},
        {"a$", false, "a\na\n", "x", "a\na\n"},
        {"a$", false, "aa", "x", "ax"},
        {"^a", true, "aa\na\ra\r\na", "x", "xa\nx\rx\r\nx"},
        {"a$", true, "a\na\n", "x", "x\nx\n"},
        {"^", true, "a\nb", ">", ">a\n>b"},
        {"$", false, "ab", "!", "ab!"},
        // ECMAScript escapes and classes
        {"\\u0041", false, "ABA", "x", "xBx"},
        {"\\x41", false, "ABA", "x", "xBx"},
        {"[]", false, "ab", "x", "ab"},
        {"[^]", false, "ab", "x", "xx"},
        {"\\v", false, "a\vb\nc\fd", "_", "a_b\nc\fd"},
        {".", false, "a\nb", "_", "_\n_"},
        {"(a)|b", false, "ab", "[$1]", "[a][]"},
        {"\\1(a)", false, "aa", "x", "xx"},
        // characters, not bytes; a stray byte is a character of its own
        {"", false, "\xC3\xA9", "-", "-\xC3\xA9-"},
        {"", false, "\xFF" "a", "-", "-\xFF-a-"},
        {".", false, "\xC3\xA9\xFF", "x", "xx"},
        {"\xC3\xA9", false, "a\xC3\xA9\xC3", "e", "ae\xC3"},
        // the range tidy's fixed patterns
        {"-{2,}", true, "1--5,,,7", "-", "1-5,,,7"},
        {",-{1,}|-,{1,}|-,-{1,}|,-,{1,}", true, "1-5,,-,7-9", ",", "1-5,,,7-9"},
        {"^,|^-|,$|-$", true, "-3,4-", "", "3,4"},
        {"^0", true, "05-9", "1", "15-9"},
        {"\\f+|\\n+|\\r+|\\t+|\\v+", true, "1\t-\r\n5\f\v", "", "1-5"},
    };
    for (const auto& c : cases) {
        Regex re(c.pattern, c.multiLine);
        // The ASSERT leaves the whole test at the first pattern that does not compile, so later
        // rows are not run. The EXPECTs below let the loop go on.
        ASSERT_TRUE(re.ok()) << c.pattern << ": " << re.error();
        // The string starts non-empty because Replace must append. Clearing or overwriting it
        // would lose the prefix and fail the row.
        std::string out = "keep:";
        EXPECT_EQ(re.Replace(c.text, c.replacement, out), RegexStatus::Ok) << c.pattern;
        EXPECT_EQ(out, std::string("keep:") + c.result) << "pattern " << c.pattern << " on " << c.text;
    }
}

TEST(Regex, StrayBytesAreCharactersOfTheirOwn)
{
    struct Case {
        const char* pattern;
        const char* text;
        const char* result; // with "<$&>" for every match
    };
    // Some literals are split, as in "ab\xFF" "cd", because a hex escape takes every hex digit
    // that follows and would swallow the c and d. In the row with pattern "\xC3" the first C3 of
    // the text begins a valid two-byte character, so only the last one matches.
    const Case cases[] = {
        // a Windows-1252 name in a UTF-8 file stays one word
        {"[^ ]+", "J\xF6rg M\xFCller", "<J\xF6rg> <M\xFCller>"},
        {"\\S+", "a\xA9" "b c", "<a\xA9" "b> <c>"},
        {".", "\xC3\xA9\xFF\xC3", "<\xC3\xA9><\xFF><\xC3>"},
        {"r.g", "J\xF6rg r\xF6g", "J\xF6rg <r\xF6g>"},
        // a stray byte of the pattern matches that byte alone, never part of a character
        {"\xA9", "caf\xC3\xA9 \xA9", "caf\xC3\xA9 <\xA9>"},
        {"\xC3", "\xC3\xA9\xC3", "\xC3\xA9<\xC3>"},
        {"[\xE9\xF6]", "\xE9t\xC3\xA9 \xF6", "<\xE9>t\xC3\xA9 <\xF6>"},
        {"\xE9+", "\xE9\xE9x", "<\xE9\xE9>x"},
        // not a word character, and a truncated or overlong sequence is stray bytes one by one
        {"\\w+", "ab\xFF" "cd", "<ab>\xFF<cd>"},
        {".", "\xE2\x82", "<\xE2><\x82>"},
        {".", "\xC0\xAF", "<\xC0><\xAF>"},
        // the code points that stand for stray bytes do not turn a real character into a byte
        {"\xF4\x8F\xBE\xA9", "\xF4\x8F\xBE\xA9", "<\xF4\x8F\xBE\xA9>"},
    };
    for (const auto& c : cases) {
        Regex re(c.pattern);
        ASSERT_TRUE(re.ok()) << c.pattern << ": " << re.error();
        EXPECT_EQ(re.Replace(c.text, "<$&>"), c.result) << "pattern " << c.pattern << " on " << c.text;
    }
    // Groups, $` and $', and Execute's offsets are those of the text as given.
    Regex group("(\\S)(\\S)$");
    // Group 1 is FF and group 2 is FE, so $2$1 swaps them. The text before the match is "x " and
    // nothing follows it, hence the empty last part.
    EXPECT_EQ(group.Replace("x \xFF\xFE", "[$2$1|$`|$']"), "x [\xFE\xFF|x |]");
    Regex dot(".");
    std::vector<RegexMatch> m;
    // Offsets count bytes, not characters: a is at 0, FF at 1, the two-byte character at 2 and 3,
    // and b at 4.
    ASSERT_EQ(dot.Execute("a\xFF\xC3\xA9" "b", m), RegexStatus::Ok);
    // The size has to be asserted before the elements are indexed, since m[3] on a shorter vector
    // would be undefined.
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[1].FirstIndex, 1u);
    EXPECT_EQ(m[1].Value, "\xFF");
    EXPECT_EQ(m[2].FirstIndex, 2u);
    EXPECT_EQ(m[3].FirstIndex, 4u);
    EXPECT_TRUE(Regex("^\xF6$").Test("\xF6"));
    // The text is a two-byte character followed by a stray byte, so it is two characters and a
    // single dot cannot span it.
    EXPECT_FALSE(Regex("^.$").Test("\xC3\xB6\xF6"));
}

TEST(Regex, EscapedLettersFollowEcmaScript)
{
    // Each of the 52 letters escaped: the 17 with a meaning in ECMAScript-style patterns, and
    // every other one matching the letter itself, PCRE2's own escapes among them.
    struct Case {
        const char* pattern;
        const char* text;
        const char* result; // with "<$&>" for every match
    };
    // Empty matches show up as "<>", which is how \b and \B become visible. \cJ is the letter's
    // code modulo 32: J is 74, giving 10, the line feed. \k without a named group in the pattern
    // matches a plain k.
    const Case meaningful[] = {
        {"\\b", "ab cd", "<>ab<> <>cd<>"},
        {"\\B", "abc", "a<>b<>c"},
        {"\\cJ", "a\nb", "a<\n>b"},
        {"\\d", "a1", "a<1>"},
        {"\\D", "a1", "<a>1"},
        {"\\f", "a\fb", "a<\f>b"},
        {"\\k", "k", "<k>"},
        {"\\n", "a\nb", "a<\n>b"},
        {"\\r", "a\rb", "a<\r>b"},
        {"\\s", "a b", "a< >b"},
        {"\\S", " a ", " <a> "},
        {"\\t", "a\tb", "a<\t>b"},
        {"\\u0041", "AB", "<A>B"},
        {"\\v", "\x0b\n\f", "<\x0b>\n\f"},
        {"\\w", "-a", "-<a>"},
        {"\\W", "-a", "<->a"},
        {"\\x41", "AB", "<A>B"},
    };
    for (const auto& c : meaningful) {
        Regex re(c.pattern);
        ASSERT_TRUE(re.ok()) << c.pattern << ": " << re.error();
        EXPECT_EQ(re.Replace(c.text, "<$&>"), c.result) << c.pattern;
    }
    const std::string letters = "aeghijlmopqyzACEFGHIJKLMNOPQRTUVXYZ";
    // 35 letters here plus 17 rows above make 52. A letter moved from one list to the other keeps
    // the sum, while one that is simply dropped or added breaks it.
    ASSERT_EQ(letters.size() + std::size(meaningful), 52u);
    for (char letter : letters) {
        const std::string pattern = std::string("\\") + letter;
        Regex re(pattern);
        ASSERT_TRUE(re.ok()) << pattern << ": " << re.error();
        // A text with what the library's meanings would match: blanks, line ends, controls,
        // digits, other letters, and both ends of the text.
        const std::string text = std::string("-") + letter + " \t\x0b\f\r\n9_\x1b\x07\xC3\xA9" + letter;
        // Only the two places where the letter stands may be marked. If \A acted as a start
        // anchor, for example, an empty "<>" would appear before the dash.
        const std::string want = std::string("-<") + letter + "> \t\x0b\f\r\n9_\x1b\x07\xC3\xA9<" + letter + ">";
        EXPECT_EQ(re.Replace(text, "<$&>"), want) << pattern;
    }
    // The forms that take more than the letter.
    const Case forms[] = {
        {"\\Q.\\E", "Q.E QxE", "<Q.E> <QxE>"},
        {"\\c1", "\\c1 c1", "<\\c1> c1"},
        {"\\xg", "xg", "<xg>"},
        {"\\u00", "u00", "<u00>"},
        {"(?<n>a)\\k<n>", "aab", "<aa>b"},
        {"[\\b]", "a\bb", "a<\b>b"},
        {"[\\B\\q]", "Bq\\", "<B><q>\\"},
        {"[\\c1]", "\x11" "1", "<\x11>1"},
        {"a\\z", "a az", "a <az>"},
    };
    // In \Q.\E the dot keeps its meaning between two plain letters, so QxE matches as well as Q.E.
    // Inside a class \c also takes a digit: 1 is 0x31, modulo 32 that is 0x11, while outside a
    // class \c1 matches a backslash, c and 1.
    for (const auto& c : forms) {
        Regex re(c.pattern);
        ASSERT_TRUE(re.ok()) << c.pattern << ": " << re.error();
        EXPECT_EQ(re.Replace(c.text, "<$&>"), c.result) << c.pattern;
    }
}

TEST(Regex, ReplacementForms)
{
    struct Case {
        const char* pattern;
        const char* text;
        const char* replacement;
        const char* result;
    };
    // Two digits name a group only if the pattern has that many. With one group $10 is group 1
    // followed by a 0, giving "ab0c"; with eleven groups $11$10$1 gives "kja". A reference to a
    // group the pattern lacks stays as text, but a group that exists and took no part in the match
    // gives nothing.
    const Case cases[] = {
        {"(\\w+) (\\w+)", "ab cd", "$2 $1", "cd ab"},
        {"b", "abc", "[$&]", "a[b]c"},
        {"b", "abc", "[$`]", "a[a]c"},
        {"b", "abc", "[$']", "a[c]c"},
        {"b", "abc", "$$", "a$c"},
        {"b", "abc", "$", "a$c"},
        {"b", "abc", "$0", "a$0c"},
        {"b", "abc", "$1", "a$1c"},
        {"(b)", "abc", "$2", "a$2c"},
        {"(b)", "abc", "$10", "ab0c"},
        {"(b)", "abc", "$01", "abc"},
        {"(b)", "abc", "$x$", "a$x$c"},
        {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", "abcdefghijk", "$11$10$1", "kja"},
        {"(x)?b", "abc", "[$1]", "a[]c"},
    };
    for (const auto& c : cases) {
        Regex re(c.pattern);
        ASSERT_TRUE(re.ok()) << c.pattern;
        EXPECT_EQ(re.Replace(c.text, c.replacement), c.result) << c.pattern << " / " << c.replacement;
    }
}

TEST(Regex, InvalidPatternIsAValue)
{
    const char* bad[] = {"(", "a)", "[a", "a{2,1}", "*a", "(?<n>a)(?<n>b)", "\\v("};
    for (const char* p : bad) {
        Regex re(p);
        EXPECT_FALSE(re.ok()) << p;
        EXPECT_FALSE(re.error().empty()) << p;
        // The offset may equal the pattern's length, one past its last byte, so the bound is LE
        // and not LT.
        EXPECT_LE(re.errorOffset(), std::string(p).size()) << p;
        std::string out;
        // With an invalid pattern the text is still appended unchanged, so output is complete even
        // if the status is ignored.
        EXPECT_EQ(re.Replace("text", "x", out), RegexStatus::Invalid);
        EXPECT_EQ(out, "text");
        // Test returns false both for no match and for a failure, and the status tells them apart.
        // It starts as Ok so that the change to Invalid can be seen.
        RegexStatus st = RegexStatus::Ok;
        EXPECT_FALSE(re.Test("text", &st));
        EXPECT_EQ(st, RegexStatus::Invalid);
        std::vector<RegexMatch> m;
        EXPECT_EQ(re.Execute("text", m), RegexStatus::Invalid);
    }
    Regex re("ab(");
    // The error is placed where the pattern ends and the closing bracket was still expected: 3 for
    // a pattern of three bytes.
    EXPECT_EQ(re.errorOffset(), 3u);
    EXPECT_NE(re.error().find("parenthesis"), std::string::npos) << re.error();
    // The \v rewrite must not shift the reported offset.
    EXPECT_EQ(Regex("\\v\\v(").errorOffset(), 5u);
}

TEST(Regex, RunawayBacktrackingStopsAtTheLimit)
{
    // The nested quantifiers can split a run of n letters in 2^(n-1) ways, about 537 million for
    // 30, and the final b makes each of them fail at the $.
    Regex re("(a+)+$");
    ASSERT_TRUE(re.ok());
    const std::string line = std::string(30, 'a') + "b";
    std::string out = "x";
    EXPECT_EQ(re.Replace(line, "-", out), RegexStatus::Limit);
    // At the limit Replace appends the whole text unchanged behind what was already there.
    EXPECT_EQ(out, "x" + line);
    RegexStatus st = RegexStatus::Ok;
    EXPECT_FALSE(re.Test(line, &st));
    EXPECT_EQ(st, RegexStatus::Limit);
    // The stale entry shows that Execute empties the vector even when it fails.
    std::vector<RegexMatch> m{{0, "stale"}};
    EXPECT_EQ(re.Execute(line, m), RegexStatus::Limit);
    EXPECT_TRUE(m.empty());
    size_t count = 5;
    out = "x";
    // AppendMatches differs from Replace here: on a limit it leaves the output as it was and sets
    // the count to 0.
    EXPECT_EQ(re.AppendMatches("aa " + line, " ", out, count), RegexStatus::Limit);
    EXPECT_EQ(out, "x");
    EXPECT_EQ(count, 0u);
    // The object stays usable after a limit.
    EXPECT_EQ(re.Replace("aaa", "-"), "-");
}

TEST(Regex, TestAndExecute)
{
    Regex digits("\\d+");
    EXPECT_TRUE(digits.Test("tel 12"));
    EXPECT_FALSE(digits.Test("tel"));
    std::vector<RegexMatch> m;
    ASSERT_EQ(digits.Execute("tel 12 and 345", m), RegexStatus::Ok);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].FirstIndex, 4u);
    EXPECT_EQ(m[0].Value, "12");
    EXPECT_EQ(m[1].FirstIndex, 11u);
    EXPECT_EQ(m[1].Value, "345");

    // The separator follows each match, the last one included, so the output ends in ", ". The
    // count is set anew by each call, going from 9 to 2 and then to 0, and is not added up.
    std::string out = ">";
    size_t count = 9;
    ASSERT_EQ(digits.AppendMatches("tel 12 and 345", ", ", out, count), RegexStatus::Ok);
    EXPECT_EQ(out, ">12, 345, ");
    EXPECT_EQ(count, 2u);
    ASSERT_EQ(digits.AppendMatches("none", ", ", out, count), RegexStatus::Ok);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(out, ">12, 345, ");

    Regex empty("x*");
    // The vector still holds the two matches from above, so a size of 4 also shows that Execute
    // replaces its content: "x" at 0, then empty matches at 1, 2 and 3.
    ASSERT_EQ(empty.Execute("xab", m), RegexStatus::Ok);
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0].Value, "x");
    EXPECT_EQ(m[1].FirstIndex, 1u);
    EXPECT_EQ(m[1].Value, "");
    EXPECT_EQ(m[3].FirstIndex, 3u);
}

TEST(Regex, EveryByteSurvivesANoMatchReplace)
{
    std::string all;
    // The counter is an int because an 8-bit one could never reach 256. The first byte added is
    // NUL, so the text must be handled by its length and not as a C string.
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    Regex re("never matches");
    std::string out;
    EXPECT_EQ(re.Replace(all, "x", out), RegexStatus::Ok);
    EXPECT_EQ(out, all);
    // A pattern that matches around every character still keeps every byte.
    Regex dot(".");
    std::vector<RegexMatch> m;
    ASSERT_EQ(dot.Execute(all, m), RegexStatus::Ok);
    std::string joined;
    size_t last = 0;
    // The text is rebuilt from the gaps between matches and the matches themselves. The gaps
    // matter because the dot does not match a line feed, and a wrong offset or value would make
    // the result differ.
    for (const auto& x : m) {
        joined.append(all, last, x.FirstIndex - last);
        joined.append(x.Value);
        last = x.FirstIndex + x.Value.size();
    }
    joined.append(all, last);
    EXPECT_EQ(joined, all);
}

TEST(Regex, ReplaceAllForTheTidy)
{
    EXPECT_EQ(RegexReplaceAll("1--5,,,7", "-{2,}", "-"), "1-5,,,7");
    // Both commas go only if ^ and $ work at each line, so this function matches in multi-line
    // mode.
    EXPECT_EQ(RegexReplaceAll("a,\n,b", "^,|,$", ""), "a\nb");
    EXPECT_EQ(RegexReplaceAll("abc", "(", "x"), "abc");
}

} // namespace
} // namespace qm
