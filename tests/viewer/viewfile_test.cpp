/*
 * Checks the parts of the viewer that need no window: sorting paths into non-text and HTML,
 * stripping tags, choosing the temporary file and formatting the caret panel. HtmlStripper is
 * tested on strings through strip(), and HtmlToText then does the same work from file to file.
 * Tests that touch the disk use the ScratchFolder fixture, which gives each of them a folder of
 * its own.
 */
#include "viewer/viewfile.h"

#include "../support/tempdir.h"
#include "base/fileio.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace qm {
namespace {

namespace fs = std::filesystem;

TEST(ViewFile, NonTextUsesTheLastFourCharactersAndHtmlTheWholePath)
{
    struct Case {
        const char* path;
        bool nonText, html;
    };
    // "/d/photo.jpeg" ends in the four characters "jpeg", without a dot, and so is not matched,
    // while "zip" is shorter than four. "/d/x.htm.mp3" is both: its ending is non-text and ".htm"
    // occurs inside the path.
    const Case cases[] = {
        {"/d/a.zip", true, false},   {"/d/PHOTO.Jpg", true, false}, {"/d/photo.jpeg", false, false},
        {"/d/a.wav", true, false},   {"/d/page.htm", false, true},  {"/d/page.HTML", false, true},
        {"/d/page.htm.txt", false, true}, {"/d/a.txt", false, false}, {"zip", false, false},
        {"/d/x.htm.mp3", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsNonTextPath(c.path), c.nonText) << c.path;
        EXPECT_EQ(IsHtmlPath(c.path), c.html) << c.path;
    }
    EXPECT_EQ(NonTextDescription("/d/a.zip", "old"), "File name: /d/a.zip\n\nremark: old");
    EXPECT_EQ(NonTextDescription("/d/a.zip", ""), "File name: /d/a.zip\n\nremark: ");
}

// Feeds the input in pieces of block bytes, which must be above 0 or the loop would not advance.
// One stripper serves all pieces, as it has to remember an open tag or a CR from one to the next;
// finish() then completes the last line.
std::string strip(const std::string& in, std::size_t block)
{
    HtmlStripper s;
    std::string out;
    for (std::size_t i = 0; i < in.size(); i += block)
        s.feed(std::string_view(in).substr(i, block), out);
    s.finish(out);
    return out;
}

TEST(HtmlStripper, TagsAcrossLinesAndLineEnds)
{
    struct Case {
        std::string in, out;
    };
    // In the script case everything from "<" up to the next ">" is dropped, so "< 2;</script>"
    // vanishes and "var a = 1 " remains. Text without a final line end gains CR LF, but empty
    // input stays empty.
    const Case cases[] = {
        {"abc<a\r\nhref=x>rest\r\n", "abc\r\nrest\r\n"},
        {"abc<a\nhref=x>rest", "abc\r\nrest\r\n"},          // LF lines, no final line end
        {"a > b &amp; c\r", "a  b &amp; c\r\n"},              // stray ">" dropped, entity kept
        {"<p\r\n\r\nclass=x>t\r\n", "\r\n\r\nt\r\n"},        // lines wholly inside a tag stay as lines
        {"x\r\n<b>\r\n", "x\r\n\r\n"},
        {"<script>var a = 1 < 2;</script>", "var a = 1 \r\n"}, // no knowledge of scripts
        {"", ""},
    };
    for (const Case& c : cases)
        for (std::size_t block : {std::size_t(1), std::size_t(2), std::size_t(4096)})
            EXPECT_EQ(strip(c.in, block), c.out) << c.in << " block " << block;
}

class ScratchFolder : public ::testing::Test {
protected:
    test::TempDir m_temp;
    // Initialized from m_temp, so it must be declared after it.
    const fs::path m_dir = fs::path(m_temp.folder()).parent_path();
};

TEST_F(ScratchFolder, HtmlToTextWritesTheStrippedCopy)
{
    const std::string src = (m_dir / "p.html").string();
    std::ofstream(src, std::ios::binary) << "<html>\r\n<b>Hi</b> there\r\n</html>";
    const std::string target = (m_dir / "out.tmp").string();
    std::ofstream(target, std::ios::binary) << "older and much longer content that must go";
    std::string error;
    ASSERT_TRUE(HtmlToText(src, target, error)) << error;
    std::string got;
    ASSERT_TRUE(ReadWholeFile(target, got, error));
    // The first line is only a tag and leaves an empty line; the last, "</html>", leaves another
    // and gains the CR LF it lacked. Nothing of the longer old content may remain behind it.
    EXPECT_EQ(got, "\r\nHi there\r\n\r\n");

    EXPECT_FALSE(HtmlToText((m_dir / "missing.html").string(), target, error));
    EXPECT_NE(error.find("missing.html"), std::string::npos);
}

TEST_F(ScratchFolder, HtmlToTextNeverWritesThroughALink)
{
    const std::string src = (m_dir / "p.html").string();
    std::ofstream(src, std::ios::binary) << "<b>x</b>";
    const std::string victim = (m_dir / "victim.txt").string();
    std::ofstream(victim, std::ios::binary) << "precious";
    const std::string link = (m_dir / "zendaloft.tmp").string();
    fs::create_symlink(victim, link);
    std::string error;
    // The call must fail and not follow the link, or the user's file behind it would be
    // overwritten.
    EXPECT_FALSE(HtmlToText(src, link, error));
    std::string kept;
    ASSERT_TRUE(ReadWholeFile(victim, kept, error));
    EXPECT_EQ(kept, "precious");
}

TEST_F(ScratchFolder, TempHtmlFileLivesInAPrivateFolder)
{
    std::string error;
    const std::string path = TempHtmlFilePath(m_dir.string(), error);
    ASSERT_FALSE(path.empty()) << error;
    EXPECT_EQ(fs::path(path).filename(), "zendaloft.tmp");
    struct stat st {};
    // lstat does not follow links, so a link to a folder would fail the S_ISDIR check.
    ASSERT_EQ(::lstat(fs::path(path).parent_path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Masking with 0777 leaves the permission bits: full access for the owner and none for others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(TempHtmlFilePath(m_dir.string(), error), path);   // the same folder next time

    // A link planted under the usual name is passed over for a fresh folder.
    fs::remove_all(fs::path(path).parent_path());
    const fs::path elsewhere = m_dir / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directory_symlink(elsewhere, fs::path(path).parent_path());
    const std::string other = TempHtmlFilePath(m_dir.string(), error);
    ASSERT_FALSE(other.empty()) << error;
    EXPECT_NE(fs::path(other).parent_path(), fs::path(path).parent_path());
    // The replacement folder must again lie directly in the given one, not behind the link.
    EXPECT_EQ(fs::path(other).parent_path().parent_path(), m_dir);
}

TEST(CursorPanel, ThousandsSeparators)
{
    EXPECT_EQ(CursorPanelText(1, 1, ","), "row: 1  column:1");
    EXPECT_EQ(CursorPanelText(12, 1235, ","), "row: 12  column:1,235");
    EXPECT_EQ(FormatThousands(1234567, "."), "1.234.567");
    // The separator is a string and may take several bytes. The expected literal is split because
    // the hex escape would otherwise take in the zeros after it.
    EXPECT_EQ(FormatThousands(100000, "\xE2\x80\xAF"), "100\xE2\x80\xAF" "000");
    EXPECT_EQ(FormatThousands(999, ","), "999");
}

} // namespace
} // namespace qm
