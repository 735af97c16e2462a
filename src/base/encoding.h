// Text encodings of the files a task reads: the names a task may choose, how the characters of a
// byte string are told apart in each, and conversion between them and Unicode (UTF-8), done by
// the system's converter (iconv). Only encodings that write ASCII as ASCII are offered, so line
// ends, digits and the program's own marks are the same bytes in every one of them; UTF-16 files
// are recognised by their byte-order mark and read through UTF-8 (see lineio.h).
//
// A byte that does not begin a valid character of the encoding is a character of its own, as in
// UTF-8: stepping never loses or merges a byte.
#pragma once

#include "base/utf8.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class TextEncoding {
public:
    enum class Kind : std::uint8_t {
        Utf8,
        SingleByte, // every byte is one character (Windows-1252, ISO-8859-1, ...)
        MultiByte,  // characters of one to four bytes (GBK, GB18030, Big5, Shift_JIS, EUC-KR)
    };

    // The name shown and stored: "UTF-8", "Windows-1252", "GBK", ...
    const std::string& name() const { return m_name; }
    Kind kind() const { return m_kind; }
    bool isUtf8() const { return m_kind == Kind::Utf8; }

    // Byte length of the character starting at text[pos] (pos < text.size()): 1 to 4.
    std::size_t characterLength(std::string_view text, std::size_t pos) const
    {
        const auto c = static_cast<unsigned char>(text[pos]);
        if (c < 0x80 || m_kind == Kind::SingleByte)
            return 1;
        if (m_kind == Kind::Utf8)
            return CharacterLength(text, pos);
        return multiByteCharacterLength(text, pos);
    }

    // characterLength for a multi-byte encoding and a byte of 0x80 or more at text[pos]: most
    // characters are one or two bytes, told by a bit of an 8 KiB table.
    std::size_t multiByteCharacterLength(std::string_view text, std::size_t pos) const
    {
        if (pos + 1 >= text.size())
            return 1;
        const unsigned pair = static_cast<unsigned char>(text[pos]) * 256u + static_cast<unsigned char>(text[pos + 1]);
        if (m_pairBits[pair >> 6] >> (pair & 63) & 1)
            return 2;
        return m_hasLonger && m_pairs[pair] == kLead ? longerLength(text, pos) : 1;
    }

    // Whether `byte` can begin a character of more than one byte.
    bool mayLead(unsigned char byte) const { return m_kind != Kind::SingleByte && m_single[byte] == kLead; }
    // The most bytes a character of this encoding has.
    std::size_t longestCharacter() const { return m_longest; }

    // The number of characters in `text`.
    std::int64_t characterCount(std::string_view text) const;

    // The byte offset reached from byte `pos` of `text` after `count` characters, or
    // text.size() when fewer follow. ASCII runs are passed eight bytes a step.
    std::size_t advance(std::string_view text, std::size_t pos, std::int64_t count) const
    {
        return AdvanceCharactersBy(text, pos, count,
                                   [this](std::string_view t, std::size_t at) { return characterLength(t, at); });
    }

    // Whether `byte` is the first byte of a character wherever it stands in a valid text, so that
    // a find text starting with it cannot match inside a character. True for ASCII in every
    // encoding but those whose second bytes include ASCII (Shift_JIS, GBK, Big5, and UTF-8's
    // continuation bytes are not first bytes).
    bool alwaysStarts(unsigned char byte) const { return !m_continues[byte]; }

    // The Unicode code point of the character at text[pos] and its byte length; kStray with
    // length 1 for a byte that is not part of a valid character.
    static constexpr char32_t kStray = 0xFFFFFFFF;
    char32_t decode(std::string_view text, std::size_t pos, std::size_t& length) const;

    // Appends `utf8` written in this encoding. Bytes that are not part of a valid UTF-8 character
    // are kept as they are (a settings file may already hold this encoding's bytes). False when a
    // character has no form in this encoding: `missing` then holds that character (UTF-8).
    bool fromUnicode(std::string_view utf8, std::string& out, std::string& missing) const;

private:
    friend struct EncodingRegistry;
    TextEncoding(std::string name, std::string iconvName, Kind kind);
    std::size_t multiByteLength(std::string_view text, std::size_t pos) const;
    std::size_t longerLength(std::string_view text, std::size_t pos) const;
    void buildTables();

    std::string m_name;
    std::string m_iconvName;
    Kind m_kind;
    std::size_t m_longest = 1;
    bool m_continues[256] = {}; // may stand after the first byte of a character
    // Single-byte encodings: the code point of every byte. Multi-byte ones: of the one-byte
    // characters; kLead marks a byte that starts a longer character.
    static constexpr char32_t kLead = 0xFFFFFFFE;
    char32_t m_single[256] = {};
    // Multi-byte: the code point of each two-byte sequence (first byte * 256 + second), kStray
    // for none, kLead when the two bytes start a character of three or four.
    std::vector<char32_t> m_pairs;
    // Multi-byte: one bit per two-byte sequence, set where it is one character.
    std::vector<std::uint64_t> m_pairBits;
    bool m_hasLonger = false; // some two bytes begin a longer character (GB18030)
};

// UTF-8, the default.
const TextEncoding& Utf8Encoding();

// The encoding of a name as a task stores it or a user types it: the names of
// EncodingNames(), compared without regard to case, "-", "_" and blanks, and a few common other
// names ("latin1", "cp1252", "sjis", "cp936" ...). An empty name is UTF-8. Null when unknown.
const TextEncoding* FindEncoding(std::string_view name);

// The names a task may choose, UTF-8 first.
const std::vector<std::string>& EncodingNames();

// Converts UTF-16 text to UTF-8 and back, through iconv, for files that carry a UTF-16
// byte-order mark. A unit that is half of a surrogate pair with no other half becomes the
// three-byte form of that unit (as WTF-8 writes it), so that it comes back as it was; a last odd
// byte of a file is written as C1 followed by the byte.
class Utf16Decoder {
public:
    explicit Utf16Decoder(bool bigEndian);
    ~Utf16Decoder();
    Utf16Decoder(const Utf16Decoder&) = delete;
    Utf16Decoder& operator=(const Utf16Decoder&) = delete;

    // Converts the units of [in, in + size) to `out`, which needs room for size * 3 / 2 + 8
    // bytes. Without `last`, a unit or pair cut at the end is left for the next call with the
    // bytes that follow it; `consumed` tells how many bytes were taken. Returns the bytes written.
    std::size_t decode(const char* in, std::size_t size, bool last, char* out, std::size_t& consumed);
    void reset();

private:
    void* m_cd;
    bool m_bigEndian;
};

class Utf16Encoder {
public:
    explicit Utf16Encoder(bool bigEndian);
    ~Utf16Encoder();
    Utf16Encoder(const Utf16Encoder&) = delete;
    Utf16Encoder& operator=(const Utf16Encoder&) = delete;

    // Appends [in, in + size) in UTF-16 to `out`. A UTF-8 character cut at the end is kept for
    // the next call. False when the text holds a byte that UTF-16 cannot carry (a stray byte
    // that none of the decoder's forms explains); nothing more is converted then.
    bool encode(const char* in, std::size_t size, std::string& out);
    // Whether everything given was converted (no character left cut at the end).
    bool complete() const { return m_carried == 0; }
    void reset();

private:
    void* m_cd;
    bool m_bigEndian;
    char m_carry[4];
    std::size_t m_carried = 0;
};

} // namespace qm
