/*
 * Checks how path strings are cut into folder and main name, which image number their ending
 * selects, and when they count as absolute. Each row of the table goes through all three splitting
 * helpers, so one name has to give matching answers whichever separator it uses. The tests share
 * no state.
 */
#include "workspace/paths.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(PathHelpers, MainNameFolderAndImageForBothSeparators)
{
    struct Case { const char* name; const char* main; const char* folder; int image; };
    const Case cases[] = {
        {"C:\\data\\report.2010.txt", "report.2010", "C:\\data\\", 11},
        {"/data/report.2010.txt", "report.2010", "/data/", 11},
        {"C:\\data.old\\notes", "notes", "C:\\data.old\\", 0},
        {"/data.old/notes", "notes", "/data.old/", 0},
        {"notes.txt", "", "", 11},            // no separator: no main name
        {"C:\\a.b\\c", "c", "C:\\a.b\\", 0},
        {"C:\\a\\b.", "b", "C:\\a\\", 0},     // trailing dot
        {"C:\\a\\", "", "C:\\a\\", 0},        // trailing separator
        {"/home/u\\mixed/x.html", "x", "/home/u\\mixed/", 10},
        {"C:/win\\x.HTM", "x", "C:/win\\", 10},
        {"/x.log", "x", "/", 0},
        {"/p/x.BMP", "x", "/p/", 1},
        {"/p/x.zip", "x", "/p/", 2},
        {"/p/x.exe", "x", "/p/", 3},
        {"/p/x.chm", "x", "/p/", 4},
        {"/p/x.jpg", "x", "/p/", 5},
        {"/p/x.gif", "x", "/p/", 6},
        {"/p/x.mp3", "x", "/p/", 7},
        {"/p/x.mid", "x", "/p/", 8},
        {"/p/x.wav", "x", "/p/", 9},
        {"/p/x.jpeg", "x", "/p/", 0},
        {"txt", "", "", 0},                   // shorter than a suffix
        {"", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetMainName(c.name), c.main);
        EXPECT_EQ(GetFilePath(c.name), c.folder);
        EXPECT_EQ(Imagen(c.name), c.image);
    }
}

TEST(PathHelpers, StoredPathIsAbsoluteOnlyWithLeadingSlashOrColon)
{
    EXPECT_TRUE(IsAbsoluteStoredPath("/home/a.txt"));
    EXPECT_TRUE(IsAbsoluteStoredPath("D:\\other\\b.csv"));
    // A colon at any position is enough, not just one after a drive letter.
    EXPECT_TRUE(IsAbsoluteStoredPath("sub/odd:name"));
    EXPECT_FALSE(IsAbsoluteStoredPath("a.txt"));
    EXPECT_FALSE(IsAbsoluteStoredPath("sub\\a.txt"));
    EXPECT_FALSE(IsAbsoluteStoredPath(""));
}

} // namespace
} // namespace qm
