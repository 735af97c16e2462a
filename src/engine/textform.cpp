/*
 * Puts text into the bytes a file's layout calls for. ConvertText decodes a line into UTF-8 when
 * the two encodings differ and passes it to TextInForm, which also serves text that is UTF-8 from
 * the start.
 */
#include "engine/textform.h"

namespace qm {

std::string_view MarkBytes(TextForm::Mark mark)
{
    switch (mark) {
    case TextForm::Mark::Utf8:
        return "\xEF\xBB\xBF";
    case TextForm::Mark::Utf16Le:
        return "\xFF\xFE";
    case TextForm::Mark::Utf16Be:
        return "\xFE\xFF";
    case TextForm::Mark::None:
        break;
    }
    return {};
}

bool TextInForm(std::string_view text, const TextForm& form, std::string& out, std::string& missing)
{
    if (!form.utf16())
        return form.encoding->fromUnicode(text, out, missing);
    // Read and written through UTF-8: a byte that is not part of a UTF-8 character has no form.
    const std::size_t valid = ValidUtf8Prefix(text);
    // Only the first byte without a form is reported, and `out` has not been touched yet.
    if (valid < text.size()) {
        missing.assign(1, text[valid]);
        return false;
    }
    out.append(text);
    return true;
}

bool ConvertText(std::string_view text, const TextForm& from, const TextForm& to, std::string& out,
                 std::string& missing)
{
    // Encodings are compared by address; pure ASCII text is copied without decoding.
    if (from.encoding == to.encoding || AllAscii(text.data(), text.size())) {
        out.append(text);
        return true;
    }
    std::string unicode;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t length = 1;
        const char32_t cp = from.encoding->decode(text, pos, length);
        // A stray byte goes in raw, for TextInForm to keep or refuse.
        if (cp == TextEncoding::kStray)
            unicode += text[pos];
        else
            AppendUtf8(cp, unicode);
        pos += length;
    }
    return TextInForm(unicode, to, out, missing);
}

} // namespace qm
