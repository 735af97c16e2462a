/*
 * Counts characters and finds where valid UTF-8 ends, stepping over ASCII runs in bulk and over
 * other bytes with CharacterLength.
 */
#include "base/utf8.h"


namespace qm {

std::int64_t CharacterCount(std::string_view text)
{
    return CountCharactersBy(text, [](std::string_view t, std::size_t at) { return CharacterLength(t, at); });
}

std::size_t ValidUtf8PrefixSlow(std::string_view text)
{
    const std::size_t n = text.size();
    std::size_t pos = AsciiPrefix(text.data(), n);
    while (pos < n) {
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            pos += AsciiPrefix(text.data() + pos, n - pos);
            continue;
        }
        // From 0x80 up, a length of 1 means an invalid sequence, since valid ones take 2 to 4
        // bytes.
        const std::size_t len = CharacterLength(text, pos);
        if (len == 1)
            return pos;
        pos += len;
    }
    return n;
}

} // namespace qm
