/*
 * Drives the recent-document ring as plain data, with no menu or settings store. Tables of rings
 * built by ringOf feed RecentEntries, which reads the ring newest first, and RecordRecentFile,
 * which changes it in place. Results are compared as ordered lists, so a case fixes what the user
 * would see and not which slot holds what. Captions, the parsing of the stored start slot and the
 * lookup by path are checked alongside.
 */
#include "viewer/recentfiles.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using Entries = std::vector<std::string>;

// Slot order is not display order: files[first] is the newest entry, and reading wraps from slot 3
// to slot 0.
RecentRing ringOf(int first, std::array<std::string, 4> files)
{
    RecentRing r;
    r.FirstFile = first;
    r.files = std::move(files);
    return r;
}

TEST(RecentRing, EntriesFollowTheRingFromFirstFile)
{
    struct Case {
        RecentRing ring;
        Entries expected;
    };
    const Case cases[] = {
        {ringOf(0, {"", "", "", ""}), {}},
        {ringOf(2, {"c", "", "a", "b"}), {"a", "b", "c"}},   // slots 2, 3, 0; slot 1 empty
        {ringOf(3, {"b", "c", "d", "a"}), {"a", "b", "c", "d"}},
        {ringOf(0, {"a", "", "x", "y"}), {"a"}},             // ends at the first empty slot
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecentEntries(c.ring), c.expected);
    // Positions count from 0 and captions from 1, so position 2 shows as 3. Ampersands in the path
    // are doubled because a menu takes a single one as its shortcut mark.
    EXPECT_EQ(RecentCaption(2, "/d/a b.tsk"), "&3 /d/a b.tsk");
    EXPECT_EQ(RecentCaption(0, "/d/b & c&&.tsk"), "&1 /d/b && c&&&&.tsk");
}

TEST(RecentRing, ParseFirstFileKeepsTheRingInsideItsSlots)
{
    EXPECT_EQ(ParseFirstFile("2"), 2);
    EXPECT_EQ(ParseFirstFile(" 3 "), 3);
    EXPECT_EQ(ParseFirstFile(""), 0);
    // Four slots allow 0 to 3; a number outside them, like text that is no number, falls back to
    // slot 0.
    EXPECT_EQ(ParseFirstFile("7"), 0);
    EXPECT_EQ(ParseFirstFile("-1"), 0);
    EXPECT_EQ(ParseFirstFile("x"), 0);
}

TEST(RecentRing, Operations)
{
    // Each case starts from a ring, records `path` as opening or Save As does, and lists the result.
    struct Case {
        const char* what;
        RecentRing ring;
        std::string path;
        Entries expected;
    };
    const Case cases[] = {
        {"first document", ringOf(0, {"", "", "", ""}), "/a", {"/a"}},
        {"second document goes on top", ringOf(3, {"", "", "", "/a"}), "/b", {"/b", "/a"}},
        {"fifth replaces the oldest", ringOf(0, {"/d", "/c", "/b", "/a"}), "/e", {"/e", "/d", "/c", "/b"}},
        {"position 0 stays", ringOf(1, {"/d", "/a", "/b", "/c"}), "/a", {"/a", "/b", "/c", "/d"}},
        {"position 1 to the top", ringOf(0, {"/a", "/b", "/c", "/d"}), "/b", {"/b", "/a", "/c", "/d"}},
        {"position 2 to the top, fourth stays", ringOf(2, {"/c", "/d", "/a", "/b"}), "/c",
         {"/c", "/a", "/b", "/d"}},
        {"position 3 turns the ring", ringOf(1, {"/d", "/a", "/b", "/c"}), "/d", {"/d", "/a", "/b", "/c"}},
        {"position 2 of three", ringOf(1, {"", "/a", "/b", "/c"}), "/c", {"/c", "/a", "/b"}},
        {"letter case counts", ringOf(0, {"/a.tsk", "", "", ""}), "/A.tsk", {"/A.tsk", "/a.tsk"}},
        {"blanks change nothing", ringOf(0, {"/a", "", "", ""}), "   ", {"/a"}},
    };
    for (const Case& c : cases) {
        // Recording changes its argument, so it works on a copy of the const case.
        RecentRing ring = c.ring;
        RecordRecentFile(ring, c.path);
        EXPECT_EQ(RecentEntries(ring), c.expected) << c.what;
    }
}

TEST(RecentRing, FindRecentFile)
{
    const RecentRing ring = ringOf(2, {"/c", "", "/a", "/b"});
    EXPECT_EQ(FindRecentFile(ring, "/a"), 0);
    EXPECT_EQ(FindRecentFile(ring, "/c"), 2);
    // 5 is the answer for not found, outside the positions 0 to 3.
    EXPECT_EQ(FindRecentFile(ring, "/C"), 5);
    EXPECT_EQ(FindRecentFile(ring, ""), 5);
    // The "no history" entry of an empty list is no document.
    EXPECT_EQ(FindRecentFile(RecentRing{}, "history"), 5);
}

} // namespace
} // namespace qm
