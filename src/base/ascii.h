// ASCII case folding: only the letters A-Z and a-z change case; every other byte or unit
// (UTF-8 sequences included) stays as it is, so folding never alters a non-ASCII character and
// never depends on the locale.
#pragma once

#include <string_view>

namespace qm {

template <typename Char>
constexpr Char AsciiUpper(Char c)
{
    return c >= Char('a') && c <= Char('z') ? Char(c - Char('a' - 'A')) : c;
}

template <typename Char>
constexpr Char AsciiLower(Char c)
{
    return c >= Char('A') && c <= Char('Z') ? Char(c + Char('a' - 'A')) : c;
}

// Equal when folded.
bool EqualsNoCase(std::string_view a, std::string_view b);
// Ascending with letters folded and other bytes by their value; a text comes before every
// longer text that starts with it.
bool LessNoCase(std::string_view a, std::string_view b);
bool ContainsNoCase(std::string_view text, std::string_view part);

} // namespace qm
