#include "base/utf8.h"

namespace qm {

std::int64_t CharacterCount(std::string_view text)
{
    const std::size_t n = text.size();
    std::size_t pos = AsciiPrefix(text.data(), n);
    std::int64_t chars = std::int64_t(pos);
    while (pos < n) {
        const unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c < 0x80) {
            const std::size_t run = AsciiPrefix(text.data() + pos, n - pos);
            pos += run;
            chars += std::int64_t(run);
            continue;
        }
        pos += CharacterLength(text, pos);
        ++chars;
    }
    return chars;
}

} // namespace qm
