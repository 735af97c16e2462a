// How the text of an input file is laid out: its line ends and its encoding, as the run reads it
// and writes its results (see lineio.h for the rules).
#pragma once

#include "base/encoding.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

enum class LineEnds : std::uint8_t {
    Auto, // as each file has them
    CrLf, // CR LF or a lone CR end a line; results get CR LF
    Lf,   // an LF ends a line too; results get LF
};

// How a file's text is laid out, as the reader found it when opening the file; a writer given
// it writes its results the same way.
struct TextForm {
    enum class Mark : std::uint8_t { None, Utf8, Utf16Le, Utf16Be };

    bool lfLines = false; // lines end with LF (else CR LF)
    Mark mark = Mark::None;
    // What the lines handed out are in: the file's encoding, UTF-8 for a UTF-16 file.
    const TextEncoding* encoding = &Utf8Encoding();

    bool utf16() const { return mark == Mark::Utf16Le || mark == Mark::Utf16Be; }
    // The encoding's name as a problem report gives it: "UTF-16" for a UTF-16 file.
    std::string encodingName() const { return utf16() ? "UTF-16" : encoding->name(); }
};

// The byte-order mark's bytes.
std::string_view MarkBytes(TextForm::Mark mark);

// Appends a text of the settings (Unicode, as the editor takes it) as it stands in a file of
// `form`: in the file's encoding, bytes that are no UTF-8 kept as they are. False when a
// character has no form there (a UTF-16 file has none for such bytes): `missing` holds it.
bool TextInForm(std::string_view text, const TextForm& form, std::string& out, std::string& missing);

// Appends a line read from a file of `from` as it stands in a file of `to`: as it is when both
// hand out the same encoding, else through Unicode (bytes that are no character of `from`
// kept). False as TextInForm.
bool ConvertText(std::string_view text, const TextForm& from, const TextForm& to, std::string& out,
                 std::string& missing);

} // namespace qm
