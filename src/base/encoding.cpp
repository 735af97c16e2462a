/*
 * Measures, decodes and writes text in a fixed list of encodings, with iconv as the authority on
 * the code pages. Each encoding is built once, on first request: iconv is asked about single bytes
 * and byte pairs, and from then on lengths and code points are mostly table lookups, with iconv
 * opened again only for longer characters and for writing. UTF-16 goes through a separate decoder
 * and encoder that take a text in pieces. They share two private byte forms, for a lone surrogate
 * half and for an odd last byte, so that such input can be written back.
 */
#include "base/encoding.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <mutex>

namespace qm {

namespace {

// One iconv conversion descriptor, closed when done.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (ok())
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_cd; }

    // Converts exactly [in, in + size) from a fresh state. Returns 0, or the errno of the
    // failure: EILSEQ (not valid), EINVAL (an incomplete character at the end), E2BIG.
    int convert(const char* in, std::size_t size, char* out, std::size_t room, std::size_t& written)
    {
        // Brings the descriptor back to its initial state, so that nothing of an earlier failed or
        // cut conversion reaches this one.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* inp = const_cast<char*>(in);
        char* outp = out;
        std::size_t left = size, outLeft = room;
        int err = 0;
        // The second call, without input, writes out what iconv may still hold back, which would
        // otherwise be missing from a successful result.
        if (iconv(m_cd, &inp, &left, &outp, &outLeft) == static_cast<std::size_t>(-1))
            err = errno;
        else if (iconv(m_cd, nullptr, nullptr, &outp, &outLeft) == static_cast<std::size_t>(-1))
            err = errno;
        written = room - outLeft;
        return err;
    }

private:
    iconv_t m_cd;
};

// The code point of exactly one character of `in`, through `toUtf32`; kStray when the bytes are
// not one whole valid character, TextEncoding's kLead (passed in) when they are its beginning.
char32_t DecodeOne(Converter& toUtf32, const char* in, std::size_t size, char32_t incomplete)
{
    // Room for four code points: bytes that make two characters convert without E2BIG and are
    // turned down below by their size, 8 instead of 4.
    char out[16];
    std::size_t written = 0;
    const int err = toUtf32.convert(in, size, out, sizeof out, written);
    if (err == EINVAL)
        return incomplete;
    if (err != 0 || written != 4)
        return TextEncoding::kStray;
    std::uint32_t cp;
    std::memcpy(&cp, out, 4);
    return cp;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TextEncoding::TextEncoding(std::string name, std::string iconvName, Kind kind)
    : m_name(std::move(name)), m_iconvName(std::move(iconvName)), m_kind(kind)
{
}

std::int64_t TextEncoding::characterCount(std::string_view text) const
{
    if (m_kind == Kind::SingleByte)
        return std::int64_t(text.size());
    if (m_kind == Kind::Utf8)
        return CharacterCount(text);
    return CountCharactersBy(text, [this](std::string_view t, std::size_t at) { return multiByteLength(t, at); });
}

// Needs pos inside the text. The result is at least 1, also for a stray byte or a lead byte that
// ends the text, so a loop stepping by it moves on.
std::size_t TextEncoding::multiByteLength(std::string_view text, std::size_t pos) const
{
    if (static_cast<unsigned char>(text[pos]) < 0x80)
        return 1;
    const auto c = static_cast<unsigned char>(text[pos]);
    if (m_single[c] != kLead || pos + 1 >= text.size())
        return 1;
    const char32_t cp = m_pairs[c * 256u + static_cast<unsigned char>(text[pos + 1])];
    if (cp == kStray)
        return 1;
    if (cp == kLead)
        return longerLength(text, pos);
    return 2;
}

// Three- and four-byte characters (GB18030's four-byte ones) are rare: each is asked of iconv.
std::size_t TextEncoding::longerLength(std::string_view text, std::size_t pos) const
{
    Converter toUtf32("UTF-32LE", m_iconvName.c_str());
    // Three bytes are tried before four: kLead means that the character goes on. A text that ends
    // before the character is complete gives 1, as a stray does.
    for (std::size_t len = 3; len <= 4 && pos + len <= text.size(); ++len) {
        const char32_t cp = DecodeOne(toUtf32, text.data() + pos, len, kLead);
        if (cp == kStray)
            return 1;
        if (cp != kLead)
            return len;
    }
    return 1;
}

// Needs pos inside the text and sets length to the bytes taken. A byte that belongs to no whole
// character gives kStray with length 1, so the caller can step over it.
char32_t TextEncoding::decode(std::string_view text, std::size_t pos, std::size_t& length) const
{
    const auto c = static_cast<unsigned char>(text[pos]);
    length = 1;
    if (c < 0x80)
        return c;
    if (m_kind == Kind::Utf8) {
        length = CharacterLength(text, pos);
        if (length == 1)
            return kStray;
        const auto* s = reinterpret_cast<const unsigned char*>(text.data()) + pos;
        if (length == 2)
            return char32_t(s[0] & 0x1F) << 6 | (s[1] & 0x3F);
        // For E2 82 AC: 0x2000 from the first byte, 0x80 from the second and 0x2C from the third
        // make U+20AC.
        if (length == 3)
            return char32_t(s[0] & 0x0F) << 12 | char32_t(s[1] & 0x3F) << 6 | (s[2] & 0x3F);
        return char32_t(s[0] & 0x07) << 18 | char32_t(s[1] & 0x3F) << 12 | char32_t(s[2] & 0x3F) << 6
            | (s[3] & 0x3F);
    }
    if (m_kind == Kind::SingleByte || m_single[c] != kLead)
        return m_single[c];
    length = multiByteLength(text, pos);
    if (length == 1)
        return kStray;
    if (length == 2)
        return m_pairs[c * 256u + static_cast<unsigned char>(text[pos + 1])];
    Converter toUtf32("UTF-32LE", m_iconvName.c_str());
    return DecodeOne(toUtf32, text.data() + pos, length, kStray);
}

// Appends to out. On failure out keeps what was converted before, and missing holds the character
// without a form in this encoding, or the whole text when iconv offers no converter.
bool TextEncoding::fromUnicode(std::string_view utf8, std::string& out, std::string& missing) const
{
    if (m_kind == Kind::Utf8 || AllAscii(utf8.data(), utf8.size())) {
        out.append(utf8);
        return true;
    }
    Converter fromUtf8(m_iconvName.c_str(), "UTF-8");
    if (!fromUtf8.ok()) {
        missing.assign(utf8);
        return false;
    }
    const std::size_t n = utf8.size();
    std::size_t pos = 0;
    char buf[16];
    while (pos < n) {
        const auto c = static_cast<unsigned char>(utf8[pos]);
        if (c < 0x80) {
            const std::size_t run = AsciiPrefix(utf8.data() + pos, n - pos);
            out.append(utf8.data() + pos, run);
            pos += run;
            continue;
        }
        const std::size_t len = CharacterLength(utf8, pos);
        if (len == 1) {
            out += static_cast<char>(c); // already a byte of the file's own
        } else {
            std::size_t written = 0;
            // Each character is converted alone, which lets missing name exactly the one that
            // failed. An empty result counts as a failure too, since the character would otherwise
            // vanish silently.
            if (fromUtf8.convert(utf8.data() + pos, len, buf, sizeof buf, written) != 0 || written == 0) {
                missing.assign(utf8.substr(pos, len));
                return false;
            }
            out.append(buf, written);
        }
        pos += len;
    }
    return true;
}

// Runs once, inside the registry's call_once and before the encoding is handed out, so the const
// methods can read the tables without a lock.
void TextEncoding::buildTables()
{
    if (m_kind == Kind::Utf8) {
        for (int b = 0x80; b < 0xC0; ++b)
            m_continues[b] = true;
        // C0 and C1 could only start overlong forms and bytes from F5 up would pass U+10FFFF, so
        // they lead nothing.
        for (int b = 0xC2; b < 0xF5; ++b)
            m_single[b] = kLead;
        m_longest = 4;
        return;
    }
    Converter toUtf32("UTF-32LE", m_iconvName.c_str());
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        m_single[b] = b < 0x80 ? char32_t(b) : DecodeOne(toUtf32, &byte, 1, kLead);
    }
    if (m_kind == Kind::SingleByte) {
        // No second byte follows in this kind, so a byte that iconv calls incomplete is a stray
        // one.
        for (char32_t& cp : m_single)
            if (cp == kLead)
                cp = kStray;
        return;
    }
    m_pairs.assign(65536, kStray);
    m_pairBits.assign(65536 / 64, 0);
    for (int b = 0x80; b < 256; ++b) {
        if (m_single[b] != kLead)
            continue;
        // All 256 values are tried, as a second byte may lie in the ASCII range. Third and fourth
        // bytes are not probed here; longerLength asks for them when needed.
        for (int t = 0; t < 256; ++t) {
            const char bytes[2] = {static_cast<char>(b), static_cast<char>(t)};
            const char32_t cp = DecodeOne(toUtf32, bytes, 2, kLead);
            const unsigned pair = b * 256u + unsigned(t);
            m_pairs[pair] = cp;
            if (cp != kStray)
                m_continues[t] = true;
            // One bit per pair, set only for a complete two-byte character. In GBK, D6 D0 (U+4E2D)
            // is pair 54992: bit 16 of word 859.
            if (cp != kStray && cp != kLead)
                m_pairBits[pair >> 6] |= std::uint64_t(1) << (pair & 63);
            if (cp == kLead)
                m_hasLonger = true;
            // A pair that goes on is taken to reach 4 bytes, the most that longerLength tries.
            m_longest = std::max<std::size_t>(m_longest, cp == kLead ? 4 : cp == kStray ? 1 : 2);
        }
    }
}

// ---------------------------------------------------------------------------------------------

struct EncodingRegistry {
    struct Entry {
        const char* name;
        const char* iconvName;
        TextEncoding::Kind kind;
        const char* aliases; // more names, separated by "|"
    };
    // Windows' own code pages where a name is also used for one (Shift_JIS as Windows writes
    // it maps 5C to the backslash, not to the yen sign of the standard's table).
    static constexpr Entry kEntries[] = {
        {"UTF-8", "UTF-8", TextEncoding::Kind::Utf8, "utf8|cp65001"},
        {"Windows-1252", "CP1252", TextEncoding::Kind::SingleByte, "cp1252|ansi"},
        {"ISO-8859-1", "ISO-8859-1", TextEncoding::Kind::SingleByte, "latin1|iso88591|l1"},
        {"ISO-8859-15", "ISO-8859-15", TextEncoding::Kind::SingleByte, "latin9|iso885915"},
        {"Windows-1251", "CP1251", TextEncoding::Kind::SingleByte, "cp1251"},
        {"GBK", "GBK", TextEncoding::Kind::MultiByte, "cp936|windows936"},
        {"GB18030", "GB18030", TextEncoding::Kind::MultiByte, ""},
        {"Big5", "CP950", TextEncoding::Kind::MultiByte, "cp950|big5"},
        {"Shift_JIS", "CP932", TextEncoding::Kind::MultiByte, "sjis|cp932|windows31j|mskanji"},
        {"EUC-KR", "CP949", TextEncoding::Kind::MultiByte, "cp949|uhc|ksc5601"},
    };
    static constexpr std::size_t kCount = sizeof kEntries / sizeof kEntries[0];

    std::once_flag once[kCount];
    std::unique_ptr<TextEncoding> encodings[kCount];

    static EncodingRegistry& get()
    {
        static EncodingRegistry registry;
        return registry;
    }

    // Threads asking at the same time wait until the tables are complete. If building throws, the
    // flag stays unset and the next call starts again.
    const TextEncoding& at(std::size_t i)
    {
        std::call_once(once[i], [&] {
            const Entry& e = kEntries[i];
            encodings[i].reset(new TextEncoding(e.name, e.iconvName, e.kind));
            encodings[i]->buildTables();
        });
        return *encodings[i];
    }
};

namespace {

// A name folded for comparison: lower case, without "-", "_" and blanks.
std::string Folded(std::string_view name)
{
    std::string out;
    for (char c : name) {
        if (c == '-' || c == '_' || c == ' ' || c == '\t')
            continue;
        out += c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    return out;
}

} // namespace

const TextEncoding& Utf8Encoding()
{
    // Index 0 must stay the UTF-8 entry of kEntries.
    return EncodingRegistry::get().at(0);
}

const TextEncoding* FindEncoding(std::string_view name)
{
    const std::string wanted = Folded(name);
    if (wanted.empty())
        return &Utf8Encoding();
    for (std::size_t i = 0; i < EncodingRegistry::kCount; ++i) {
        const EncodingRegistry::Entry& e = EncodingRegistry::kEntries[i];
        bool match = Folded(e.name) == wanted || Folded(e.iconvName) == wanted;
        std::string_view aliases = e.aliases;
        while (!match && !aliases.empty()) {
            const std::size_t bar = aliases.find('|');
            // Aliases are compared as written, so they must be stored already folded: lower case,
            // without hyphen, underscore or blank.
            match = aliases.substr(0, bar) == wanted;
            aliases = bar == std::string_view::npos ? std::string_view() : aliases.substr(bar + 1);
        }
        if (match)
            return &EncodingRegistry::get().at(i);
    }
    return nullptr;
}

const std::vector<std::string>& EncodingNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const EncodingRegistry::Entry& e : EncodingRegistry::kEntries)
            v.emplace_back(e.name);
        return v;
    }();
    return names;
}

// ---------------------------------------------------------------------------------------------
// UTF-16

namespace {

inline std::uint16_t Unit(const char* p, bool bigEndian)
{
    const auto a = static_cast<unsigned char>(p[0]), b = static_cast<unsigned char>(p[1]);
    return bigEndian ? std::uint16_t(a << 8 | b) : std::uint16_t(b << 8 | a);
}

inline void PutUnit(std::uint16_t unit, bool bigEndian, std::string& out)
{
    const char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
}

} // namespace

Utf16Decoder::Utf16Decoder(bool bigEndian)
    : m_cd(iconv_open("UTF-8", bigEndian ? "UTF-16BE" : "UTF-16LE")), m_bigEndian(bigEndian)
{
}

Utf16Decoder::~Utf16Decoder()
{
    if (m_cd != reinterpret_cast<void*>(-1))
        iconv_close(static_cast<iconv_t>(m_cd));
}

void Utf16Decoder::reset()
{
    if (m_cd != reinterpret_cast<void*>(-1))
        iconv(static_cast<iconv_t>(m_cd), nullptr, nullptr, nullptr, nullptr);
}

namespace {

// The three-byte form of a unit that is half of a surrogate pair.
inline char* PutLoneUnit(std::uint16_t unit, char* out)
{
    *out++ = static_cast<char>(0xE0 | (unit >> 12));
    *out++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (unit & 0x3F));
    // For 0xD83D the three bytes are ED A0 BD, which Utf16Encoder::encode turns back into the same
    // unit.
    return out;
}

} // namespace

// The buffer out must hold size + size / 2 + 8 bytes, as a two-byte unit becomes at most three
// bytes. Unless last is set, a unit or pair cut at the end is not consumed, and the caller has to
// pass those bytes again in front of the next piece.
std::size_t Utf16Decoder::decode(const char* in, std::size_t size, bool last, char* out, std::size_t& consumed)
{
    char* outp = out;
    char* inp = const_cast<char*>(in);
    std::size_t left = size;
    if (m_cd == reinterpret_cast<void*>(-1)) {
        consumed = 0;
        return 0;
    }
    const auto cd = static_cast<iconv_t>(m_cd);
    const std::size_t room = size + size / 2 + 8;
    while (left > 0) {
        std::size_t outLeft = room - static_cast<std::size_t>(outp - out);
        if (iconv(cd, &inp, &left, &outp, &outLeft) != static_cast<std::size_t>(-1))
            break;
        // iconv has moved inp and outp up to the offending unit. A surrogate half without its
        // partner is written in its own form and skipped, and iconv goes on behind it.
        if (errno == EILSEQ && left >= 2) {
            outp = PutLoneUnit(Unit(inp, m_bigEndian), outp);
            inp += 2;
            left -= 2;
            continue;
        }
        break; // EINVAL: a unit or a surrogate pair cut at the end
    }
    if (last) {
        // Whole units left over are lone halves, a last odd byte has its own form.
        for (; left >= 2; inp += 2, left -= 2)
            outp = PutLoneUnit(Unit(inp, m_bigEndian), outp);
        // C1 never occurs in valid UTF-8, so it can mark the odd byte, which follows as it is: 41
        // becomes C1 41.
        if (left == 1) {
            *outp++ = '\xC1';
            *outp++ = *inp++;
            left = 0;
        }
    }
    consumed = size - left;
    return static_cast<std::size_t>(outp - out);
}

Utf16Encoder::Utf16Encoder(bool bigEndian)
    : m_cd(iconv_open(bigEndian ? "UTF-16BE" : "UTF-16LE", "UTF-8")), m_bigEndian(bigEndian)
{
}

Utf16Encoder::~Utf16Encoder()
{
    if (m_cd != reinterpret_cast<void*>(-1))
        iconv_close(static_cast<iconv_t>(m_cd));
}

void Utf16Encoder::reset()
{
    // Bytes carried over from one text would otherwise be joined to the front of the next.
    m_carried = 0;
    if (m_cd != reinterpret_cast<void*>(-1))
        iconv(static_cast<iconv_t>(m_cd), nullptr, nullptr, nullptr, nullptr);
}

// Appends to out. Returns false when no converter is open or at bytes that are neither UTF-8 nor
// one of the decoder's own forms; units written before them stay in out. A character cut at the
// end is no failure.
bool Utf16Encoder::encode(const char* in, std::size_t size, std::string& out)
{
    if (m_cd == reinterpret_cast<void*>(-1))
        return false;
    std::string joined;
    // The cut character goes in front of the new bytes. The string joined is declared outside this
    // block because the loop below reads from it through in.
    if (m_carried > 0) {
        joined.assign(m_carry, m_carried);
        joined.append(in, size);
        in = joined.data();
        size = joined.size();
        m_carried = 0;
    }
    const auto cd = static_cast<iconv_t>(m_cd);
    const std::size_t base = out.size();
    // No input byte makes more than two output bytes, ASCII being the widest case, so out need not
    // grow within the loop and outp stays valid.
    out.resize(base + size * 2 + 8);
    char* outStart = out.data() + base;
    char* outp = outStart;
    char* inp = const_cast<char*>(in);
    std::size_t left = size;
    bool ok = true;
    while (left > 0) {
        std::size_t outLeft = out.size() - std::size_t(outp - out.data());
        if (iconv(cd, &inp, &left, &outp, &outLeft) != static_cast<std::size_t>(-1))
            break;
        const auto c0 = static_cast<unsigned char>(inp[0]);
        if (errno == EINVAL) {
            // A character cut at the end: kept for the next call.
            std::memcpy(m_carry, inp, left);
            m_carried = left;
            break;
        }
        const std::size_t at = std::size_t(outp - out.data());
        std::string units;
        // After ED, a second byte of A0 to BF means the surrogate range D800 to DFFF; with 80 to
        // 9F it is an ordinary character. ED A0 BD gives 0xD000 + 0x800 + 0x3D = 0xD83D.
        if (c0 == 0xED && left >= 3 && (static_cast<unsigned char>(inp[1]) & 0xE0) == 0xA0
            && IsContinuation(static_cast<unsigned char>(inp[2]))) {
            // The three-byte form of a lone half of a surrogate pair, as the decoder wrote it.
            PutUnit(std::uint16_t(0xD000 | (inp[1] & 0x3F) << 6 | (inp[2] & 0x3F)), m_bigEndian, units);
            inp += 3;
            left -= 3;
        } else if (c0 == 0xC1 && left >= 2) {
            units += inp[1]; // the last odd byte of a file
            inp += 2;
            left -= 2;
        } else if ((c0 == 0xED && left < 3) || (c0 == 0xC1 && left < 2)) {
            // The decoder's own forms can be cut between two calls as well, and iconv may report
            // their start as invalid rather than incomplete, so they are carried here too.
            std::memcpy(m_carry, inp, left);
            m_carried = left;
            break;
        } else {
            ok = false;
            break;
        }
        std::memcpy(out.data() + at, units.data(), units.size());
        outp = out.data() + at + units.size();
    }
    out.resize(std::size_t(outp - out.data()));
    return ok;
}

} // namespace qm
