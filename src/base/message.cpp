/*
 * Builds the quoted form in one pass over the bytes; byte 0x1B, for example, comes out as \x1B.
 */
#include "base/message.h"

namespace qm {

std::string Quoted(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char c : text) {
        // Where plain char is signed, bytes from 0x80 up are negative and would be escaped by the
        // comparison below.
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b != 0x7F) {
            out += c;
            continue;
        }
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        }
        }
    }
    out += '"';
    return out;
}

} // namespace qm
