/*
 * Checks how a selection of columns, given as a range text such as "3-5,7-9", is applied to one
 * line: taken out, blanked, treated in place, or treated and taken out; and how a line is cut into
 * blocks of equal width. Columns count characters, not bytes. Small wrappers turn each appending
 * call into a returned string, and Bracket makes visible which pieces a treatment was handed.
 * Tables fix the edge cases, and random lines are then compared with a plain model that picks
 * character by character.
 */
#include "engine/columns.h"
#include "base/utf8.h"

#include "../support/random.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace {

// Shows what the mechanism handed to the treatment: <text|width>, or <text|W> for a whole line.
void Bracket(std::string_view text, const ColumnPiece& piece, std::string& out)
{
    // The width printed is the one the piece reports, not a count of the text, so the tables check
    // both: a two-character piece holding one accented letter must still say 2.
    out += '<';
    out.append(text);
    out += '|';
    out += piece.wholeLine ? std::string("W") : std::to_string(piece.width);
    out += '>';
}

std::string InPlace(const ColumnSelection& columns, std::string_view line)
{
    std::string out = "keep:"; // results are appended, never assigned
    TreatColumnsInPlace(columns, line, out, Bracket);
    // Cuts off the five characters of "keep:". Had the treatment assigned to the output, the
    // prefix would be gone and real text would be cut instead, failing the comparison.
    return out.substr(5);
}

std::string TakenOut(const ColumnSelection& columns, std::string_view line)
{
    std::string out;
    TreatColumnsTakenOut(columns, line, out, Bracket);
    return out;
}

std::string Take(const ColumnSelection& columns, std::string_view line)
{
    std::string out;
    TakeColumnsOut(columns, line, out);
    return out;
}

std::string Blanked(const ColumnSelection& columns, std::string_view line)
{
    std::string out;
    BlankColumns(columns, line, out);
    return out;
}

// The four operations differ on a range that runs past the line's end. For 3-5 on "abcd", taking
// out gives the "cd" that is there, while blanking and both treatments skip the range entirely.
TEST(Columns, SelectionTreatmentsAndTakeOut)
{
    struct Case {
        const char* rangeText;
        std::string line;
        const char* take;
        const char* blank;
        const char* inPlace;
        const char* takenOut;
    };
    // Treating in place goes by column order and hands over no character twice: 3-8,1-5 gives
    // abcde, then only fgh. Taking out follows the written order with full ranges: cdefgh, then
    // abcde. A last column one below the first is an insertion point before the first, so 3-2
    // lands between b and c; on a line of four characters, 5-4 does nothing.
    const Case cases[] = {
        {"", "abc", "abc", "   ", "<abc|W>", "<abc|W>"},
        {"3-5", "abcdefg", "cde", "ab   fg", "ab<cde|3>fg", "<cde|3>"},
        {"3-5", "abcd", "cd", "abcd", "abcd", ""},               // partial
        {"3-5", "ab", "", "ab", "ab", ""},                       // outside
        {"3-5", "", "", "", "", ""},
        {"1-2,5-6", "abcdefgh", "abef", "  cd  gh", "<ab|2>cd<ef|2>gh", "<ab|2><ef|2>"},
        {"2-3", "abcd", "bc", "a  d", "a<bc|2>d", "<bc|2>"},
        {"1-4", "abcd", "abcd", "    ", "<abcd|4>", "<abcd|4>"},
        // insertion points
        {"3-2", "abcd", "", "abcd", "ab<|0>cd", "<|0>"},
        {"5-4", "abcd", "", "abcd", "abcd", ""},
        {"1-0", "abcd", "", "abcd", "<|0>abcd", "<|0>"},
        {"3-2,3-4", "abcdef", "cd", "ab  ef", "ab<|0><cd|2>ef", "<|0><cd|2>"},
        {"3-4,3-2", "abcdef", "cd", "ab  ef", "ab<|0><cd|2>ef", "<cd|2><|0>"},
        {"1-2,3-2", "abcdef", "ab", "  cdef", "<ab|2><|0>cdef", "<ab|2><|0>"},
        {"2-3,3-2", "abcdef", "bc", "a  def", "a<bc|2>def", "<bc|2><|0>"},
        // overlapping, unordered, descending and hand-edited ranges keep every other character
        {"1-5,5-9", "abcdefghij", "abcdeefghi", "         j", "<abcde|5><fghi|4>j", "<abcde|5><efghi|5>"},
        {"3-8,1-5", "abcdefghij", "cdefghabcde", "        ij", "<abcde|5><fgh|3>ij", "<cdefgh|6><abcde|5>"},
        {"2-3,1-5", "abcdefg", "bcabcde", "     fg", "<abcde|5>fg", "<bc|2><abcde|5>"},
        {"5-6,1-2", "abcdefgh", "efab", "  cd  gh", "<ab|2>cd<ef|2>gh", "<ef|2><ab|2>"},
        {"5-2", "abcdefgh", "", "abcdefgh", "abcdefgh", ""},
        {"0-3", "abcdef", "abc", "   def", "<abc|3>def", "<abc|3>"},
        {"0-0", "abcdef", "", "abcdef", "abcdef", ""},
        {"2-1e30", "abc", "bc", "abc", "abc", ""},
        {"x-y", "abc", "", "abc", "abc", ""},
        // characters, not bytes: UTF-8 sequences are one column, stray bytes one column each
        {"2-3", "a\u00f1b\u20acc", "\u00f1b", "a  \u20acc", "a<\u00f1b|2>\u20acc", "<\u00f1b|2>"},
        {"4-5", "a\u00f1b\u20acc", "\u20acc", "a\u00f1b  ", "a\u00f1b<\u20acc|2>", "<\u20acc|2>"},
        {"2-2", "x\U0001F600y", "\U0001F600", "x y", "x<\U0001F600|1>y", "<\U0001F600|1>"},
        {"2-3", "a\xff" "b\xe2\x82" "c", "\xff" "b", "a  \xe2\x82" "c", "a<\xff" "b|2>\xe2\x82" "c", "<\xff" "b|2>"},
        {"4-5", "a\xff" "b\xe2\x82" "c", "\xe2\x82", "a\xff" "b  c", "a\xff" "b<\xe2\x82|2>c", "<\xe2\x82|2>"},
        {"2-2", "a\xc0\x80", "\xc0", "a \x80", "a<\xc0|1>\x80", "<\xc0|1>"},             // overlong
        {"2-4", "a\xed\xa0\x80z", "\xed\xa0\x80", "a   z", "a<\xed\xa0\x80|3>z", "<\xed\xa0\x80|3>"}, // surrogate
        {"17-18", "abcdefghijklmnop\u00e9 xyz", "\u00e9 ", "abcdefghijklmnop  xyz",
         "abcdefghijklmnop<\u00e9 |2>xyz", "<\u00e9 |2>"},
    };
    for (const Case& c : cases) {
        const ColumnSelection columns(c.rangeText);
        SCOPED_TRACE(std::string("columns ") + c.rangeText + " line " + c.line);
        EXPECT_EQ(Take(columns, c.line), c.take);
        EXPECT_EQ(Blanked(columns, c.line), c.blank);
        EXPECT_EQ(InPlace(columns, c.line), c.inPlace);
        EXPECT_EQ(TakenOut(columns, c.line), c.takenOut);
    }
}

TEST(Columns, EveryByteValueSurvives)
{
    std::string line;
    // In ascending order a lead byte is followed by a higher byte, not by a continuation byte, so
    // no two of these join and each of the 256 counts as one character.
    for (int b = 0; b < 256; ++b)
        line += char(b);
    line += "\xe2\x82\xac\xf0\x9f"; // a whole sequence, then a cut one
    const std::int64_t count = CharacterCount(line);
    // The whole sequence adds one character and the cut one adds two, one for each stray byte:
    // 259.
    EXPECT_EQ(count, 256 + 1 + 2);
    auto identity = [](std::string_view text, const ColumnPiece&, std::string& out) { out.append(text); };

    // Mixes an insertion point, two ranges that overlap in columns 129 to 140, and one that runs
    // past the end and is skipped. With a treatment that changes nothing, the line must come back
    // byte for byte.
    const ColumnSelection some("1-2,3-2,100-140,129-200,250-9999");
    std::string out;
    TreatColumnsInPlace(some, line, out, identity);
    EXPECT_EQ(out, line);

    const ColumnSelection all("1-" + std::to_string(count));
    out.clear();
    TreatColumnsTakenOut(all, line, out, identity);
    EXPECT_EQ(out, line);
    out.clear();
    // The second range ends five columns past the line, which taking out allows: it gives what is
    // there, so the two ranges together still yield the whole line.
    TakeColumnsOut(ColumnSelection("1-10,11-" + std::to_string(count + 5)), line, out);
    EXPECT_EQ(out, line);
}

TEST(Columns, AgreeWithCharacterByCharacterSelection)
{
    // Random lines of ASCII, UTF-8 and stray bytes against random ascending range texts, checked
    // against a plain per-character selection.
    qm::test::TestRandom rng(3);
    const char* pieces[] = {"a", "b", " ", "\u00e9", "\u20ac", "\U0001F600", "\xff", "\x80", "\xe2\x82", "7"};
    for (int round = 0; round < 3000; ++round) {
        std::string line;
        const int length = int(rng() % 40);
        // Even rounds draw from the first three pieces only, which makes pure ASCII lines; odd
        // rounds draw from all ten.
        for (int i = 0; i < length; ++i)
            line += pieces[rng() % (round % 2 ? 10 : 3)];
        std::vector<std::string> chars;
        // The line is split after it is put together, not piece by piece, because neighbours can
        // join: E2 82 followed by 80 is one character.
        for (std::size_t pos = 0; pos < line.size();) {
            const std::size_t len = CharacterLength(line, pos);
            chars.push_back(line.substr(pos, len));
            pos += len;
        }
        const std::int64_t count = std::int64_t(chars.size());
        std::string rangeText;
        std::vector<Range> ranges;
        std::int64_t next = 1;
        const int rangeCount = int(rng() % 5);
        for (int r = 0; r < rangeCount; ++r) {
            const std::int64_t first = next + std::int64_t(rng() % 8);
            // May be one below first, which makes an insertion point. With next at 1, draws of 2
            // and 4 give first 3 and last 6, and the following range starts at 7 or later.
            const std::int64_t last = first - 1 + std::int64_t(rng() % 10);
            ranges.push_back({first, last});
            rangeText += (rangeText.empty() ? "" : ",") + std::to_string(first) + "-" + std::to_string(last);
            next = std::max(first, last + 1);
        }
        // An empty range text selects the whole line, which the model below does not cover.
        if (ranges.empty())
            continue;
        // Characters from to to, counted from 1 and clipped at the line's end; empty when to is
        // below from, as for an insertion point.
        auto text = [&](std::int64_t from, std::int64_t to) {
            std::string t;
            for (std::int64_t c = from; c <= to && c <= count; ++c)
                t += chars[std::size_t(c - 1)];
            return t;
        };
        std::string take, inPlace, takenOut;
        std::int64_t done = 0;
        for (const Range& r : ranges) {
            // Both ends must be tested: on four characters the insertion point 5-4 has its last
            // column inside the line but its first outside, and is not treated.
            const bool usable = r.first <= count && r.last <= count;
            if (r.first <= count)
                take += text(r.first, r.last);
            if (usable) {
                const std::string piece = "<" + text(r.first, r.last) + ">";
                inPlace += text(done + 1, r.first - 1) + piece;
                takenOut += piece;
                // Works for an insertion point too: after 3-2, done is 2, so copying goes on at
                // column 3 and nothing is lost or doubled.
                done = r.last;
            }
        }
        // Copies the rest of the line, including the characters of ranges that were skipped, since
        // those did not move done.
        inPlace += text(done + 1, count);

        const ColumnSelection columns(rangeText);
        auto mark = [](std::string_view t, const ColumnPiece&, std::string& out) { out += "<" + std::string(t) + ">"; };
        std::string out;
        TakeColumnsOut(columns, line, out);
        ASSERT_EQ(out, take) << rangeText << " on " << line;
        // Needed before each call, because the functions append to what is already there.
        out.clear();
        TreatColumnsInPlace(columns, line, out, mark);
        ASSERT_EQ(out, inPlace) << rangeText << " on " << line;
        out.clear();
        TreatColumnsTakenOut(columns, line, out, mark);
        ASSERT_EQ(out, takenOut) << rangeText << " on " << line;
    }
}

TEST(Columns, OneSelectionServesManyLines)
{
    // Scratch space is reused: a long line after a short one and back again.
    const ColumnSelection columns("2-3,6-7");
    EXPECT_EQ(Take(columns, "abcdefgh"), "bcfg");
    EXPECT_EQ(Take(columns, "a\u00e9\u00e9de\u00e9\u00e9h"), "\u00e9\u00e9\u00e9\u00e9");
    EXPECT_EQ(Take(columns, "ab"), "b");
    // Repeats the first line after a shorter one, so that anything left over from "ab" would show.
    EXPECT_EQ(Take(columns, "abcdefgh"), "bcfg");
}

TEST(Columns, Blocks)
{
    struct Case {
        const char* line;
        std::int64_t block;
        std::int64_t width;
        const char* piece;
    };
    // Blocks count from 0, so block 2 of width 3 covers columns 7 to 9 and finds only the g. The
    // last case has a block and a width whose product does not fit in 64 bits; it must give
    // nothing, as must a width of 0 or a negative block.
    const Case cases[] = {
        {"abcdefg", 0, 3, "abc"}, {"abcdefg", 1, 3, "def"}, {"abcdefg", 2, 3, "g"}, {"abcdefg", 3, 3, ""},
        {"ab", 0, 3, "ab"},       {"ab", 1, 3, ""},         {"", 0, 3, ""},
        {"\u00f1a\u00f1a\u00f1", 1, 2, "\u00f1a"},          {"\u00f1a\u00f1a\u00f1", 2, 2, "\u00f1"},
        {"abc", 0, 0, ""},        {"abc", -1, 2, ""},       {"abc", 1LL << 61, 1LL << 61, ""},
    };
    for (const Case& c : cases) {
        std::string out;
        ForEachColumnBlock(c.line, c.block, 1, c.width, [&](std::int64_t, std::string_view piece) { out.append(piece); });
        EXPECT_EQ(out, c.piece) << c.line << " block " << c.block << " width " << c.width;
    }
    // Many blocks of one line in one pass, past its end too.
    std::string out;
    // Asks for four blocks from block 1 on. Block 4 lies past the eight characters, and the
    // callback must still be called for it, with an empty piece.
    ForEachColumnBlock("\u00f1a\u00f1a\u00f1xyz", 1, 4, 2, [&](std::int64_t b, std::string_view piece) {
        out += std::to_string(b) + "<" + std::string(piece) + ">";
    });
    EXPECT_EQ(out, "1<\u00f1a>2<\u00f1x>3<yz>4<>");
}

} // namespace
} // namespace qm
