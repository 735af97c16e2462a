#include "engine/replace.h"

#include "engine/columns.h"
#include "taskdef/tasksettings.h"

#include "../support/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace qm {
namespace {

TaskSettings pairs(std::string f1, std::string r1, std::string f2 = "", std::string r2 = "",
                   std::string f3 = "", std::string r3 = "", std::string f4 = "",
                   std::string r4 = "")
{
    TaskSettings s;
    s.pageCode = "4";
    s.find1 = std::move(f1);
    s.replace1 = std::move(r1);
    s.find2 = std::move(f2);
    s.replace2 = std::move(r2);
    s.find3 = std::move(f3);
    s.replace3 = std::move(r3);
    s.find4 = std::move(f4);
    s.replace4 = std::move(r4);
    return s;
}

std::string Replaced(const TaskSettings& settings, std::string_view text)
{
    std::string out;
    PairReplacer(settings).ReplacePairs(text, out);
    return out;
}

TEST(ReplacePairs, Table)
{
    struct Case {
        TaskSettings settings;
        const char* text;
        const char* result;
    };
    const Case cases[] = {
        {pairs("a", "b", "b", "c"), "abcab", "ccccc"},         // each pair on the one before
        {pairs("b", "c", "a", "b"), "abcab", "bccbc"},         // order matters
        {pairs("aa", "b"), "aaa", "ba"},                       // no overlap, left to right
        {pairs("a", "aa"), "aba", "aabaa"},                    // replaced text not rescanned
        {pairs("ab", ""), "aabbab", "ab"},                     // removal, no rescan
        {pairs("", "x", "", "y"), "some line", "some line"},   // empty find texts change nothing
        {pairs("", "x", "o", "0"), "foo", "f00"},
        {pairs("A", "x"), "aA", "ax"},                         // case-sensitive
        {pairs(" x", "_"), "a x  x x", "a_ __"},               // rare-byte search with a space
        {pairs("xyz", "1"), "xy", "xy"},                       // longer than the text
        {pairs("xyz", "1"), "", ""},
        {pairs("e\xCC\x81", "\xC3\xA9"), "caf" "e\xCC\x81", "caf\xC3\xA9"},
        {pairs("a\nb", "-"), "a\nb a\rb", "- a\rb"},           // a lone LF inside a line
        {pairs("1", "2", "2", "3", "3", "4", "4", "5"), "1234", "5555"},
    };
    for (const auto& c : cases) {
        PairReplacer replacer(c.settings);
        std::string out = ">";
        replacer.ReplacePairs(c.text, out);
        EXPECT_EQ(out, std::string(">") + c.result) << c.text;
        // The replacer is reused line after line: a second call must not see the first.
        out.clear();
        replacer.ReplacePairs(c.text, out);
        EXPECT_EQ(out, c.result) << c.text;
    }
}

TEST(ReplacePairs, EveryByteSurvivesANoMatch)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(Replaced(pairs("never", "x", "\x01\x03", "y"), all), all);
    EXPECT_TRUE(PairReplacer(pairs("", "x")).changesNothing());
    EXPECT_FALSE(PairReplacer(pairs("", "x", "a", "")).changesNothing());
}

// The searcher scans sixteen positions at a time with an overlapping last block; compare it with
// a plain scan over texts of every length around those block edges.
TEST(ReplacePairs, MatchesAPlainScan)
{
    const auto plain = [](std::string text, const std::string& find, const std::string& with) {
        std::string out;
        size_t last = 0;
        for (size_t at = text.find(find); at != std::string::npos; at = text.find(find, last)) {
            out.append(text, last, at - last);
            out += with;
            last = at + find.size();
        }
        return out + text.substr(last);
    };
    qm::test::TestRandom next(7);
    const char* finds[] = {"a", "ab", "aa", "aba", "ba a", "abcab", "b ", "aaaaaaaaaaaaaaaaab"};
    for (int round = 0; round < 3000; ++round) {
        std::string text(next() % 70, ' ');
        for (char& c : text)
            c = "ab c"[next() % 4];
        const std::string find = finds[round % 8];
        const std::string with = round % 3 ? "<>" : "";
        EXPECT_EQ(Replaced(pairs(find, with), text), plain(text, find, with))
            << "find '" << find << "' in '" << text << "'";
    }
}

// Random pairs over a small alphabet, so that pairs interact (one pair's replacement makes or
// breaks another's occurrence), checked against replacing pair after pair with plain scans.
TEST(ReplacePairs, AllPairsMatchPairAfterPair)
{
    const auto plain = [](std::string text, const std::string& find, const std::string& with) {
        if (find.empty())
            return text;
        std::string out;
        size_t last = 0;
        for (size_t at = text.find(find); at != std::string::npos; at = text.find(find, last)) {
            out.append(text, last, at - last);
            out += with;
            last = at + find.size();
        }
        return out + text.substr(last);
    };
    qm::test::TestRandom next(11);
    const auto word = [&](const char* alphabet, size_t alphabetSize, size_t maxLength) {
        std::string w(next() % (maxLength + 1), ' ');
        for (char& c : w)
            c = alphabet[next() % alphabetSize];
        return w;
    };
    for (int round = 0; round < 4000; ++round) {
        std::string f[4], r[4];
        for (int k = 0; k < 4; ++k) {
            f[k] = word("abc", 3, 3);
            r[k] = next() % 2 ? word("XYZ", 3, 3) : word("abcX", 4, 3);
        }
        const std::string text = word("abc X", 5, 150);
        std::string expected = text;
        for (int k = 0; k < 4; ++k)
            expected = plain(expected, f[k], r[k]);
        const TaskSettings s = pairs(f[0], r[0], f[1], r[1], f[2], r[2], f[3], r[3]);
        PairReplacer replacer(s);
        std::string out;
        SCOPED_TRACE("text '" + text + "' pairs " + f[0] + ">" + r[0] + " " + f[1] + ">" + r[1] +
                     " " + f[2] + ">" + r[2] + " " + f[3] + ">" + r[3]);
        replacer.ReplacePairs(text, out);
        ASSERT_EQ(out, expected) << "text '" << text << "' pairs " << f[0] << ">" << r[0] << " "
                                 << f[1] << ">" << r[1] << " " << f[2] << ">" << r[2] << " "
                                 << f[3] << ">" << r[3];
    }
}

// The form that changes its text where it stands, on long texts whose many candidates fill the
// searcher's list more than once, with pairs that keep lengths (overwritten in the text or in a
// buffer) and pairs that change them, in every order; checked against plain pair after pair.
TEST(ReplacePairs, WhereItStandsMatchesPairAfterPair)
{
    const auto plain = [](std::string text, const std::string& find, const std::string& with) {
        if (find.empty())
            return text;
        std::string out;
        size_t last = 0;
        for (size_t at = text.find(find); at != std::string::npos; at = text.find(find, last)) {
            out.append(text, last, at - last);
            out += with;
            last = at + find.size();
        }
        return out + text.substr(last);
    };
    qm::test::TestRandom next(23);
    const auto word = [&](const char* alphabet, size_t alphabetSize, size_t minLength, size_t maxLength) {
        std::string w(minLength + next() % (maxLength - minLength + 1), ' ');
        for (char& c : w)
            c = alphabet[next() % alphabetSize];
        return w;
    };
    for (int round = 0; round < 1500; ++round) {
        std::string f[4], r[4];
        for (int k = 0; k < 4; ++k) {
            f[k] = word("abc", 3, 0, 4);
            // Half of the pairs keep the length of their find text.
            r[k] = next() % 2 ? word("abcXY", 5, f[k].size(), f[k].size()) : word("abcX", 4, 0, 5);
        }
        std::string text = word(round % 4 ? "abc X\n" : "a", round % 4 ? 6 : 1, 0, 2500);
        std::string expected = text;
        for (int k = 0; k < 4; ++k)
            expected = plain(expected, f[k], r[k]);
        PairReplacer replacer(pairs(f[0], r[0], f[1], r[1], f[2], r[2], f[3], r[3]));
        SCOPED_TRACE("text of " + std::to_string(text.size()) + " pairs " + f[0] + ">" + r[0] + " " +
                     f[1] + ">" + r[1] + " " + f[2] + ">" + r[2] + " " + f[3] + ">" + r[3]);
        std::string out;
        replacer.ReplacePairs(text, out);
        ASSERT_EQ(out, expected);
        ASSERT_EQ(std::string(replacer.ReplacePairs(std::span<char>(text.data(), text.size()))), expected);
    }
}

// A find text of stray bytes matches where characters of the text it scans start and end; what
// the pair wrote before (here a lead byte in front of a continuation byte) does not change that,
// in either form.
TEST(ReplacePairs, CharacterBoundariesAreThoseOfTheTextScanned)
{
    const struct {
        TaskSettings settings;
        std::string text, result;
    } cases[] = {
        {pairs("\xBE", "\xC2"), "\xBE\xBE]\xBE", "\xC2\xC2]\xC2"},
        {pairs("\xBE", "\xC2"), "\xC2\xBE\xBE", "\xC2\xBE\xC2"}, // the first is inside a character
        {pairs("\xA9\xA9", "\xC3\xC3"), "\xA9\xA9\xA9\xA9", "\xC3\xC3\xC3\xC3"},
        {pairs("\xBE", "\xE2\x82"), "\xBE\xBE\xBE", "\xE2\x82\xE2\x82\xE2\x82"},
    };
    for (const auto& c : cases) {
        PairReplacer replacer(c.settings);
        std::string out;
        replacer.ReplacePairs(c.text, out);
        EXPECT_EQ(out, c.result) << testing::PrintToString(c.text);
        std::string writable = c.text;
        EXPECT_EQ(std::string(replacer.ReplacePairs(std::span<char>(writable.data(), writable.size()))), c.result)
            << testing::PrintToString(c.text);
    }
}

// A line handed over in pieces of any size gives, in pieces, what the whole line gives.
TEST(ReplacePairs, AStreamedLineGivesTheWholeLinesResult)
{
    qm::test::TestRandom next(41);
    // Of whole characters (a find text of a stray byte is checked against the whole line).
    const auto word = [&](std::vector<std::string> tokens, size_t minLength, size_t maxLength) {
        std::string w;
        for (size_t n = minLength + next() % (maxLength - minLength + 1); n > 0; --n)
            w += tokens[next() % tokens.size()];
        return w;
    };
    for (int round = 0; round < 400; ++round) {
        std::string f[4], r[4];
        for (int k = 0; k < 4; ++k) {
            f[k] = word({"a", "b", "\xC3\xA9"}, 0, 4);
            r[k] = word({"a", "b", "X", "\xC3\xA9"}, 0, 5);
        }
        PairReplacer replacer(pairs(f[0], r[0], f[1], r[1], f[2], r[2], f[3], r[3]));
        ASSERT_TRUE(replacer.streams());
        const std::string text = word({"a", "b", "c", "\xC3\xA9", "\xC3"}, 0, 2500);
        std::string expected;
        const size_t count = replacer.ReplacePairs(text, expected);
        PairReplacer::Stream stream(replacer);
        std::string got;
        const PairReplacer::Stream::Emit emit = [&](std::string_view bytes) { got += bytes; };
        for (size_t at = 0; at < text.size();) {
            const size_t n = std::min<size_t>(text.size() - at, next() % 3 ? next() % 8 : next() % 700);
            stream.feed(std::string_view(text).substr(at, n), emit);
            at += n;
        }
        ASSERT_EQ(stream.finish(emit), count) << round;
        ASSERT_EQ(got, expected) << round;
    }
}

TEST(ReplacePairs, ABlockOfLinesGivesThePerLineResults)
{
    const char* lines[] = {"a1b", "", "1\n1", "ab\xFF", "ba1ab", "11"};
    TaskSettings s = pairs("a", "b\r\n", "b", "1", "1\n", "x", "11", "c");
    EXPECT_FALSE(PairReplacer(s).worksOnWholeBlocks()); // "1\n" could reach over a line end
    s.find3 = "1";
    PairReplacer replacer(s);
    ASSERT_TRUE(replacer.worksOnWholeBlocks());
    std::string block, perLine;
    for (const char* line : lines) {
        block += line;
        block += "\r\n";
        replacer.ReplacePairs(line, perLine);
        perLine += "\r\n";
    }
    std::string out;
    replacer.ReplacePairs(block, out);
    EXPECT_EQ(out, perLine);
}

// Every form counts the replacements it makes alike: a block of lines as many as its lines one
// by one (pairs that keep or change lengths, one pair or several), and a pair that puts back what
// it finds makes none.
TEST(ReplacePairs, EveryFormCountsItsReplacements)
{
    unsigned seed = 5;
    const auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    const auto word = [&](const char* alphabet, size_t maxLength) {
        std::string w(next() % (maxLength + 1), ' ');
        for (char& c : w)
            c = alphabet[next() % std::strlen(alphabet)];
        return w;
    };
    for (int round = 0; round < 400; ++round) {
        std::string f[4], r[4];
        for (int k = 0; k < 1 + round % 4; ++k) {
            do
                f[k] = word("abc", 3);
            while (f[k].empty());
            r[k] = next() % 2 ? std::string(f[k].size(), 'Y') : word("abcX", 5);
        }
        PairReplacer replacer(pairs(f[0], r[0], f[1], r[1], f[2], r[2], f[3], r[3]));
        std::string block, perLine, out;
        size_t expected = 0;
        for (int i = static_cast<int>(next() % 200); i > 0; --i) {
            const std::string line = word("abc X\n", 1 + next() % 90);
            block += line + "\r\n";
            expected += replacer.ReplacePairs(line, perLine);
            perLine += "\r\n";
        }
        SCOPED_TRACE("round " + std::to_string(round));
        size_t counted = 999;
        ASSERT_EQ(std::string(replacer.ReplacePairs(std::span<char>(block.data(), block.size()), counted)), perLine);
        ASSERT_EQ(counted, expected);
    }
    std::string out;
    EXPECT_EQ(PairReplacer(pairs("a", "b", "b", "c")).ReplacePairs("ab a", out), 5u); // 2, then 3 on the result
    EXPECT_EQ(PairReplacer(pairs("a", "a")).ReplacePairs("aaa", out), 0u);
    EXPECT_EQ(PairReplacer(pairs("ab", "x")).ReplaceInPlace(ColumnSelection("1-2,4-5"), "abcab", out), 2u);
    EXPECT_EQ(PairReplacer(pairs("ab", "x")).ReplaceTakenOut(ColumnSelection("4-5"), "abcab", out), 1u);
}

} // namespace
} // namespace qm

namespace qm {
namespace {

TEST(ReplacePairs, ColumnForms)
{
    struct Case {
        const char* columns;
        const char* line;
        const char* inPlace;
        const char* takenOut;
    };
    // find1 a -> xyz, find2 e -> E
    const Case cases[] = {
        {"", "abcae", "xyzbcxyzE", "xyzbcxyzE"},          // blank: the whole line
        {"3-5", "abca", "abca", ""},                      // too short: unchanged / empty
        {"1-2,5-6", "abcdaf", "xyzbcdxyzf", "xyzbxyzf"}, // lengthened first range
        {"2-3", "aaaa", "axyzxyza", "xyzxyz"},
        {"5-6,1-1", "abcdea", "xyzbcdExyz", "Exyzxyz"},      // taken out in the order written
        {"1-1,9-12", "aea", "xyzea", "xyz"},              // an unusable range adds nothing
        {"2-2", "\xC3\xA9" "a\xFF", "\xC3\xA9xyz\xFF", "xyz"}, // columns are characters
    };
    PairReplacer replacer(pairs("a", "xyz", "e", "E"));
    for (const auto& c : cases) {
        const ColumnSelection columns(c.columns);
        std::string out;
        replacer.ReplaceInPlace(columns, c.line, out);
        EXPECT_EQ(out, c.inPlace) << c.columns << " on " << c.line;
        out.clear();
        replacer.ReplaceTakenOut(columns, c.line, out);
        EXPECT_EQ(out, c.takenOut) << c.columns << " on " << c.line;
    }
}

} // namespace
} // namespace qm
