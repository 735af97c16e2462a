// The file types the program knows by their suffix: the tree's picture of each, whether the
// viewer shows it as text or describes it, and the groups the file choosers offer.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace qm {

enum class FileGroup { Text, Archive, Multimedia, None };

struct FileType {
    std::string_view suffix; // lower case, as a chooser's pattern lists it
    int image;               // the tree picture, 1..11
    bool text;               // shown in the pane; every other type is described there
    FileGroup group;         // where the file choosers list it
};

// The suffix that marks HTML: the viewer strips the tags of a file whose name holds it anywhere.
inline constexpr std::string_view kHtmlSuffix = ".htm";

// A name is of a type when its last four characters equal the last four of the type's suffix,
// letters folded: "x.html" and "xhtml" are both HTML, "x.TXT" is text. In each group the
// choosers' order.
inline constexpr std::array<FileType, 12> FileTypeExtensions = {{
    {".txt", 11, true, FileGroup::Text},
    {kHtmlSuffix, 10, true, FileGroup::Text},
    {".html", 10, true, FileGroup::Text},
    {".zip", 2, false, FileGroup::Archive},
    {".exe", 3, false, FileGroup::Archive},
    {".chm", 4, false, FileGroup::Archive},
    {".mp3", 7, false, FileGroup::Multimedia},
    {".mid", 8, false, FileGroup::Multimedia},
    {".jpg", 5, false, FileGroup::Multimedia},
    {".gif", 6, false, FileGroup::Multimedia},
    {".bmp", 1, false, FileGroup::Multimedia},
    {".wav", 9, false, FileGroup::None},
}};

// The type of `name`, or nullptr for a name of no known type.
const FileType* FileTypeOf(std::string_view name);

// A file chooser's patterns for the types of `group`, each suffix in lower and then upper case,
// since file names here are case-sensitive: "*.txt *.TXT *.htm *.HTM *.html *.HTML".
std::string FileGroupPatterns(FileGroup group);

} // namespace qm
