/*
 * Pins down case handling that touches only the 26 ASCII letters, and a file type table whose
 * lookup ignores case. The second test walks FileTypeExtensions itself, so an entry added to the
 * table is checked for lookup and for its chooser pattern without a change here.
 */
#include "base/ascii.h"
#include "base/filetypes.h"

#include <gtest/gtest.h>

#include <string>

namespace qm {
namespace {

TEST(AsciiFold, OnlyAsciiLettersChangeCase)
{
    EXPECT_EQ(AsciiUpper('a'), 'A');
    EXPECT_EQ(AsciiUpper('z'), 'Z');
    // The neighbours of the letter ranges: "{" follows "z", "@" comes before "A" and "[" follows
    // "Z", so a range one too wide fails here.
    EXPECT_EQ(AsciiUpper('{'), '{');
    EXPECT_EQ(AsciiLower('@'), '@');
    EXPECT_EQ(AsciiLower('['), '[');
    EXPECT_EQ(AsciiUpper(u'\u00E9'), u'\u00E9'); // é stays é
    EXPECT_EQ(AsciiUpper(u'q'), u'Q');
    // Where char is signed this byte is negative, and it must still come back unchanged.
    EXPECT_EQ(AsciiLower('\xC3'), '\xC3');

    const struct {
        std::string_view a, b;
        bool equal, less;
    } cases[] = {
        {"Show Html", "show HTML", true, false},
        {"", "", true, false},
        {"abc", "abcd", false, true},
        {"ABD", "abc", false, false},
        {"a_b", "aBb", false, true},       // letters fold to lower case: "_" sorts before them
        {"z", "\xC3\xA9", false, true},     // bytes above ASCII after every ASCII byte
        {"\xC3\xA9", "\xC3\x89", false, false}, // é and É are not ASCII letters
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EqualsNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(LessNoCase(c.a, c.b), c.less) << c.a << " / " << c.b;
    }
    EXPECT_TRUE(ContainsNoCase("/Pages/INDEX.Htm.txt", ".hTM"));
    EXPECT_TRUE(ContainsNoCase("x", ""));
    EXPECT_FALSE(ContainsNoCase(".ht", ".htm"));
}

TEST(FileTypes, EachTypeIsKnownByItsSuffixInEitherCaseAndOfferedByItsChooserGroup)
{
    for (const FileType& type : FileTypeExtensions) {
        std::string upper;
        for (char c : type.suffix)
            upper += AsciiUpper(c);
        // Addresses are compared, so the lookup must return the table's own element, and two
        // entries sharing a suffix would fail.
        EXPECT_EQ(FileTypeOf("/d/a" + std::string(type.suffix)), &type) << type.suffix;
        EXPECT_EQ(FileTypeOf("a" + upper), &type) << upper;
        if (type.group != FileGroup::None) {
            // The added spaces let the first and last pattern match as whole words too.
            const std::string patterns = " " + FileGroupPatterns(type.group) + " ";
            EXPECT_NE(patterns.find(" *" + std::string(type.suffix) + " *" + upper + " "), std::string::npos)
                << patterns;
        }
    }
    // Only the last four characters count.
    EXPECT_EQ(FileTypeOf("xhtml")->image, 10);
    EXPECT_EQ(FileTypeOf("TXT"), nullptr);
    EXPECT_EQ(FileTypeOf("a.txt.bak"), nullptr);
    EXPECT_EQ(FileTypeOf(""), nullptr);
    EXPECT_EQ(FileGroupPatterns(FileGroup::Archive), "*.zip *.ZIP *.exe *.EXE *.chm *.CHM");
}

} // namespace
} // namespace qm
