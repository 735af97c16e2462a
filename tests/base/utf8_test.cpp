/*
 * Checks how UTF-8 text is measured and stepped through, broken sequences included. A fixed table
 * pins the length of the first character and the number of characters; random texts then compare
 * AdvanceCharacters with a plain loop over CharacterLength, which thereby serves as the reference.
 */
#include "base/utf8.h"

#include "../support/random.h"

#include <gtest/gtest.h>

#include <string>

namespace qm {
namespace {

TEST(Utf8, AValidSequenceIsOneCharacterAndEveryOtherByteOneOfItsOwn)
{
    const struct {
        std::string_view text;
        std::size_t firstLength;
        std::int64_t characters;
    } cases[] = {
        {"a", 1, 1},
        {"\u00f1x", 2, 2},
        {"\u20ac", 3, 1},
        {"\U0001F600", 4, 1},
        {"\U0010FFFF", 4, 1},
        {"\xc0\x80", 1, 2},             // overlong
        {"\xe0\x80\x80", 1, 3},         // overlong
        {"\xed\xa0\x80", 1, 3},         // a surrogate
        {"\xf4\x90\x80\x80", 1, 4},     // above U+10FFFF
        {"\xe2\x82", 1, 2},             // cut short
        {"\x80\xbf", 1, 2},             // stray continuation bytes
        {"\xff\xfe", 1, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CharacterLength(c.text, 0), c.firstLength) << c.text;
        EXPECT_EQ(CharacterCount(c.text), c.characters) << c.text;
    }
    EXPECT_EQ(CharacterCount(""), 0);
    // 1000 + 1 + 20 characters, although the text has 1022 bytes: the two-byte character between
    // the ASCII runs counts once.
    EXPECT_EQ(CharacterCount(std::string(1000, 'x') + "\u00e9" + std::string(20, 'y')), 1021);
}

TEST(Utf8, AdvanceCharactersAgreesWithSteppingOneAtATime)
{
    qm::test::TestRandom rng(5);
    // Pieces can join up: "\xe2\x82" followed by "\x80" forms one valid three-byte character.
    const char* pieces[] = {"abcdefghijk", "x", "\u00e9", "\u20ac", "\U0001F600", "\xff", "\x80", "\xe2\x82"};
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        for (int i = int(rng() % 12); i > 0; --i)
            text += pieces[rng() % 8];
        // The remainder can equal the size, so starting at the very end is tried too.
        const std::size_t from = text.empty() ? 0 : rng() % (text.size() + 1);
        // Start on a character boundary, as every caller does.
        std::size_t pos = 0;
        while (pos < from)
            pos += CharacterLength(text, pos);
        // Counts run from -2 to 27; for zero and below the loop does not step, so the position
        // must come back unchanged.
        const std::int64_t count = std::int64_t(rng() % 30) - 2;
        std::size_t expected = pos;
        for (std::int64_t k = 0; k < count && expected < text.size(); ++k)
            expected += CharacterLength(text, expected);
        ASSERT_EQ(AdvanceCharacters(text, pos, count), expected) << text << " from " << pos << " by " << count;
    }
    EXPECT_EQ(AdvanceCharacters("abc", 3, 5), 3u);
    // A huge count must stop at the end of the text and not overflow when combined with the
    // position.
    EXPECT_EQ(AdvanceCharacters("abc", 0, INT64_MAX), 3u);
}

} // namespace
} // namespace qm
