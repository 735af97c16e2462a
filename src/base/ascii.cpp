/*
 * Compares and searches byte strings with ASCII letters folded, byte by byte and without making
 * folded copies.
 */
#include "base/ascii.h"

#include <algorithm>

namespace qm {

namespace {

bool sameFolded(char a, char b)
{
    return AsciiLower(a) == AsciiLower(b);
}

} // namespace

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), sameFolded);
}

bool LessNoCase(std::string_view a, std::string_view b)
{
    // Compared as unsigned, so that bytes from 0x80 up sort after ASCII also where char is signed.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(AsciiLower(x)) < static_cast<unsigned char>(AsciiLower(y));
    });
}

bool ContainsNoCase(std::string_view text, std::string_view part)
{
    return std::search(text.begin(), text.end(), part.begin(), part.end(), sameFolded) != text.end();
}

} // namespace qm
