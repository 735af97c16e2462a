// UTF-8 stepping: how long a character is, how many characters a text holds. A byte that does not
// start a valid sequence counts as one character of its own, so stepping never loses a byte.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace qm {

// The number of leading bytes of [p, p + n) below 0x80, eight at a time.
inline std::size_t AsciiPrefix(const char* p, std::size_t n)
{
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kHigh = 0x8080808080808080ull;
        while (i + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            if (w & kHigh)
                return i + std::size_t(std::countr_zero(w & kHigh) >> 3);
            i += 8;
        }
    }
    while (i < n && static_cast<unsigned char>(p[i]) < 0x80)
        ++i;
    return i;
}

// Whether every byte of [p, p + n) is below 0x80. The bytes are OR-ed together without a
// branch per step, the last step overlapping the one before instead of a loop over the last
// few bytes: most lines are ASCII through and through, and short.
inline bool AllAscii(const char* p, std::size_t n)
{
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    const auto word = [p](std::size_t at) {
        std::uint64_t w;
        std::memcpy(&w, p + at, 8);
        return w;
    };
#ifdef __SSE2__
    if (n >= 16) {
        __m128i acc = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16));
        for (std::size_t i = 0; i + 16 <= n; i += 16)
            acc = _mm_or_si128(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
        return _mm_movemask_epi8(acc) == 0;
    }
#else
    if (n >= 16) {
        std::uint64_t acc = word(n - 8);
        for (std::size_t i = 0; i + 8 <= n; i += 8)
            acc |= word(i);
        return (acc & kHigh) == 0;
    }
#endif
    if (n >= 8)
        return ((word(0) | word(n - 8)) & kHigh) == 0;
    unsigned acc = 0;
    for (std::size_t i = 0; i < n; ++i)
        acc |= static_cast<unsigned char>(p[i]);
    return acc < 0x80;
}

inline bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Byte length of the character starting at text[pos] (1 to 4; pos < text.size()): a whole valid
// UTF-8 sequence, else 1, so a byte that is not part of a valid character is a character of its own.
inline std::size_t CharacterLength(std::string_view text, std::size_t pos)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text.data()) + pos;
    const std::size_t avail = text.size() - pos;
    const unsigned char c0 = s[0];
    if (c0 < 0xC2)
        return 1; // ASCII, a stray continuation byte, or an overlong lead
    if (c0 < 0xE0)
        return avail >= 2 && IsContinuation(s[1]) ? 2 : 1;
    if (c0 < 0xF0) {
        if (avail < 3)
            return 1;
        const unsigned char lo = c0 == 0xE0 ? 0xA0 : 0x80; // no overlongs
        const unsigned char hi = c0 == 0xED ? 0x9F : 0xBF; // no surrogates
        return s[1] >= lo && s[1] <= hi && IsContinuation(s[2]) ? 3 : 1;
    }
    if (c0 < 0xF5) {
        if (avail < 4)
            return 1;
        const unsigned char lo = c0 == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = c0 == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
        return s[1] >= lo && s[1] <= hi && IsContinuation(s[2]) && IsContinuation(s[3]) ? 4 : 1;
    }
    return 1;
}

// The length of the longest start of `text` that is valid UTF-8: text.size() for a valid text.
std::size_t ValidUtf8PrefixSlow(std::string_view text);
inline std::size_t ValidUtf8Prefix(std::string_view text)
{
    return AllAscii(text.data(), text.size()) ? text.size() : ValidUtf8PrefixSlow(text);
}

// The byte offset reached from byte `pos` of `text` after `count` characters, or text.size()
// when fewer follow; `length(text, pos)` is the byte length of the character at `pos`, a byte of
// 0x80 or more there. ASCII runs are passed eight bytes a step. Every encoding steps this way.
template <typename Length>
inline std::size_t AdvanceCharactersBy(std::string_view text, std::size_t pos, std::int64_t count, Length&& length)
{
    const std::size_t n = text.size();
    while (count > 0 && pos < n) {
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            const std::size_t want = count < std::int64_t(n - pos) ? std::size_t(count) : n - pos;
            const std::size_t run = AsciiPrefix(text.data() + pos, want);
            pos += run;
            count -= std::int64_t(run);
        } else {
            pos += length(text, pos);
            --count;
        }
    }
    return pos;
}

// The number of characters in `text`, with `length` as for AdvanceCharactersBy.
template <typename Length>
inline std::int64_t CountCharactersBy(std::string_view text, Length&& length)
{
    const std::size_t n = text.size();
    std::size_t pos = 0;
    std::int64_t chars = 0;
    while (pos < n) {
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            const std::size_t run = AsciiPrefix(text.data() + pos, n - pos);
            pos += run;
            chars += std::int64_t(run);
            continue;
        }
        pos += length(text, pos);
        ++chars;
    }
    return chars;
}

// The byte offset reached from byte `pos` of `text` after `count` UTF-8 characters.
inline std::size_t AdvanceCharacters(std::string_view text, std::size_t pos, std::int64_t count)
{
    return AdvanceCharactersBy(text, pos, count, [](std::string_view t, std::size_t at) { return CharacterLength(t, at); });
}

// Appends the UTF-8 form of a code point (below 0x110000).
inline void AppendUtf8(char32_t cp, std::string& out)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The number of characters in `text`.
std::int64_t CharacterCount(std::string_view text);

} // namespace qm
