// The viewer's rules that need no window: which files are described instead of shown, which
// are stripped of HTML tags, the tag stripping itself, the private scratch file it writes, and
// the text of the row and column panel.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

// True for a file described in the pane instead of shown: one of the FileTypeExtensions that are
// not text (the NonTextExtensions: pictures, archives, programs, help files, sound).
bool IsNonTextPath(std::string_view path);
// True when the path contains ".htm" anywhere, letters folded (page.htm.txt qualifies).
bool IsHtmlPath(std::string_view path);
// "File name: " path LF LF "remark: " remark.
std::string NonTextDescription(std::string_view path, std::string_view remark);

// Drops every character from "<" to the next ">" (both included), the state carrying over from
// one block to the next, and ends every source line with CR LF. Source lines end at CR LF, a
// lone CR or LF; the copy has as many lines as the source. Fed in blocks of any size.
class HtmlStripper {
public:
    // Appends the output for `input` to `out`.
    void feed(std::string_view input, std::string& out);
    // Ends the last line when it had no line end of its own.
    void finish(std::string& out);

private:
    bool m_inTag = false;
    bool m_pendingCr = false;   // a CR seen at the end of a block; an LF that follows belongs to it
    bool m_lineOpen = false;    // the current source line has at least one character
};

// Writes the tag-stripped copy of `source` to `target`, replacing it. `target` is opened without
// following a link. On failure returns false and sets `error` to a message naming the file.
bool HtmlToText(const std::string& source, const std::string& target, std::string& error);

// The scratch file for stripped HTML: "zendaloft.tmp" in a folder of the system's temporary
// folder that only this user may enter (created with mode 0700; one that belongs to another user
// or is a link is never used). `tempFolder` empty means $TMPDIR, else /tmp. Returns an empty
// text and sets `error` when no such folder can be made.
std::string TempHtmlFilePath(std::string tempFolder, std::string& error);

// "##,###": decimal digits with `separator` between groups of three, no leading zeros; 0 is "0".
std::string FormatThousands(std::int64_t value, std::string_view separator);
// "row: " row "  column:" column, both with thousands separators.
std::string CursorPanelText(std::int64_t row, std::int64_t column, std::string_view separator);

} // namespace qm
