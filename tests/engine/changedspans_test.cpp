// SPDX-License-Identifier: MIT
// The changed characters a preview highlights in a line before and after.
#include "engine/changedspans.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Each place found is checked on both sides by its byte offset and by the text cut out there, so a
// place that starts or ends one character off is caught. A number counts as one unit: 123 against
// 133 gives the place 123, not just the 2.
TEST(ChangedPlaces, MarkWhatChangedAndNoMore)
{
    struct Case {
        const char* name;
        std::string before;
        std::string after;
        // Decides where characters begin. D6 D0 and D6 D1 differ in their second byte only, yet
        // read as GBK the place starts at offset 0 and takes both bytes.
        const char* encoding;
        // Each place as its text on both sides, "^" before the text for an empty place.
        std::vector<std::pair<std::size_t, std::string>> beforePlaces;
        // Needs as many entries as beforePlaces: the count of places is compared with that list
        // alone, while the loop indexes both.
        std::vector<std::pair<std::size_t, std::string>> afterPlaces;
    };
    const std::vector<Case> cases = {
        {"equal lines", "same", "same", "UTF-8", {}, {}},
        {"two replacements", "a lorem b lorem", "a LOREM b LOREM", "UTF-8", {{2, "lorem"}, {10, "lorem"}},
         {{2, "LOREM"}, {10, "LOREM"}}},
        {"a number calculated", "12 abc", "34.00 abc", "UTF-8", {{0, "12"}}, {{0, "34.00"}}},
        {"a number is never cut", "123 x", "133 x", "UTF-8", {{0, "123"}}, {{0, "133"}}},
        {"decimals too", "price 12.5;", "price 12.7;", "UTF-8", {{6, "12.5"}}, {{6, "12.7"}}},
        {"text inserted in a word", "abc", "abXYZc", "UTF-8", {{2, ""}}, {{2, "XYZ"}}},
        {"text inserted in front", "line", ">> line", "UTF-8", {{0, ""}}, {{0, ">> "}}},
        {"text deleted", "a 1 b", "a  b", "UTF-8", {{2, "1"}}, {{2, ""}}},
        {"a whole UTF-8 character", "caf\xC3\xA9 au lait", "cafe au lait", "UTF-8", {{3, "\xC3\xA9"}}, {{3, "e"}}},
        {"a whole GBK character, lead bytes alike", "\xD6\xD0 x", "\xD6\xD1 x", "GBK", {{0, "\xD6\xD0"}},
         {{0, "\xD6\xD1"}}},
        {"everything new", "abc", "", "UTF-8", {{0, "abc"}}, {{0, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto places = qm::FindChangedPlaces(c.before, c.after, *qm::FindEncoding(c.encoding));
        // An ASSERT, so that a wrong count ends the test before the loop indexes past the expected
        // places.
        ASSERT_EQ(places.size(), c.beforePlaces.size());
        for (std::size_t i = 0; i < places.size(); ++i) {
            EXPECT_EQ(places[i].before.offset, c.beforePlaces[i].first);
            EXPECT_EQ(c.before.substr(places[i].before.offset, places[i].before.size), c.beforePlaces[i].second);
            EXPECT_EQ(places[i].after.offset, c.afterPlaces[i].first);
            EXPECT_EQ(c.after.substr(places[i].after.offset, places[i].after.size), c.afterPlaces[i].second);
        }
    }
}
