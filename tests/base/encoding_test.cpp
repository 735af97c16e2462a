/*
 * Checks character stepping, decoding and conversion of text encodings against bytes written out
 * by hand. Enc looks an encoding up by name, and the table-driven tests run their samples through
 * the object it returns. UTF-16 stands apart: a decoder and an encoder carry it to a UTF-8-like
 * form and back, piece by piece. Lone surrogates and an odd last byte have forms of their own
 * there, so that the round trip gives back the same bytes.
 */
#include "base/encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace {

// ASSERT macros need a function returning void, so an unknown name is recorded as a failure and
// UTF-8 stands in, which keeps the reference valid.
const TextEncoding& Enc(const char* name)
{
    const TextEncoding* e = FindEncoding(name);
    EXPECT_NE(e, nullptr) << name;
    return e ? *e : Utf8Encoding();
}

TEST(Encoding, NamesAndOtherNames)
{
    EXPECT_EQ(EncodingNames().front(), "UTF-8");
    for (const std::string& name : EncodingNames())
        EXPECT_EQ(Enc(name.c_str()).name(), name);
    // An empty name means UTF-8. The others differ in case, swap or drop a dash or underscore, or
    // are aliases.
    const char* other[][2] = {{"", "UTF-8"},           {"utf8", "UTF-8"},        {"windows-1252", "Windows-1252"},
                              {"CP1252", "Windows-1252"}, {"latin1", "ISO-8859-1"}, {"gb18030", "GB18030"},
                              {"cp936", "GBK"},           {"SJIS", "Shift_JIS"},    {"shift-jis", "Shift_JIS"},
                              {"big5", "Big5"},           {"euckr", "EUC-KR"},      {"Windows_1251", "Windows-1251"}};
    for (const auto& o : other)
        EXPECT_EQ(Enc(o[0]).name(), o[1]) << o[0];
    EXPECT_EQ(FindEncoding("EBCDIC"), nullptr);
    EXPECT_EQ(FindEncoding("UTF-16"), nullptr); // recognised by its byte-order mark, not chosen
}

// Each encoding's characters from known bytes: the lengths stepping finds, and the code points.
TEST(Encoding, CharactersOfEachEncoding)
{
    struct Case {
        const char* encoding;
        std::string bytes;
        std::vector<std::size_t> lengths;
        std::vector<char32_t> codePoints; // kStray for a byte of its own
    };
    const char32_t S = TextEncoding::kStray;
    // A byte that completes no character counts as one of length 1. In the UTF-8 row the lone A9
    // and the cut-off E2 82 give three strays. In the GB18030 row 81 30 81 30 is one character,
    // but the final 81 30 lacks two bytes, so 81 is stray and 30 is read as "0".
    const Case cases[] = {
        {"UTF-8", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xA9\xE2\x82", {1, 2, 3, 4, 1, 1, 1},
         {'a', 0xE9, 0x20AC, 0x1F600, S, S, S}},
        {"Windows-1252", "a\x80\xE9\x81", {1, 1, 1, 1}, {'a', 0x20AC, 0xE9, S}},
        {"ISO-8859-15", "\xA4\xE9", {1, 1}, {0x20AC, 0xE9}},
        {"Windows-1251", "\xC0\xFF", {1, 1}, {0x410, 0x44F}},
        // GBK: second bytes may be ASCII (81 40); a lead without a second byte stands alone
        {"GBK", "\xD6\xD0\xCE\xC4" "a\x81\x40\x80\x81", {2, 2, 1, 2, 1, 1}, {0x4E2D, 0x6587, 'a', 0x4E02, 0x20AC, S}},
        {"GB18030", "\xD6\xD0\x81\x30\x81\x30\x81\x30", {2, 4, 1, 1}, {0x4E2D, 0x80, S, '0'}},
        {"Big5", "\xA4\xA4\xA4\x40z", {2, 2, 1}, {0x4E2D, 0x4E00, 'z'}},
        // Shift_JIS as Windows writes it: 5C is the backslash; B1 a one-byte katakana
        {"Shift_JIS", "\x83\x41\xB1\\\x82\xA0", {2, 1, 1, 2}, {0x30A2, 0xFF71, '\\', 0x3042}},
        {"EUC-KR", "\xB0\xA1" "a\xFF", {2, 1, 1}, {0xAC00, 'a', S}},
    };
    for (const Case& c : cases) {
        const TextEncoding& e = Enc(c.encoding);
        std::vector<std::size_t> lengths;
        std::vector<char32_t> codePoints;
        for (std::size_t pos = 0; pos < c.bytes.size();) {
            // Length and decoding are asked for separately and must agree, or a caller stepping by
            // one would misplace what the other reads.
            const std::size_t len = e.characterLength(c.bytes, pos);
            std::size_t decoded = 0;
            codePoints.push_back(e.decode(c.bytes, pos, decoded));
            EXPECT_EQ(decoded, len) << c.encoding << " at " << pos;
            lengths.push_back(len);
            // The length must be at least 1 even for a stray byte, or this loop would not end.
            pos += len;
        }
        EXPECT_EQ(lengths, c.lengths) << c.encoding;
        EXPECT_EQ(codePoints, c.codePoints) << c.encoding;
        EXPECT_EQ(e.characterCount(c.bytes), std::int64_t(c.lengths.size())) << c.encoding;
    }
}

TEST(Encoding, WhichBytesAlwaysStartACharacter)
{
    // The answer is yes only for a byte that cannot be a later part of a character. In UTF-8 that
    // rules out 80 to BF, so A9 fails and the lead byte C3 passes.
    EXPECT_TRUE(Enc("UTF-8").alwaysStarts('@'));
    EXPECT_FALSE(Enc("UTF-8").alwaysStarts(0xA9));
    EXPECT_TRUE(Enc("UTF-8").alwaysStarts(0xC3));
    EXPECT_TRUE(Enc("Windows-1252").alwaysStarts(0xA9));
    EXPECT_FALSE(Enc("Shift_JIS").alwaysStarts('@')); // 83 40 is one character
    // 41 lies within the range of GBK second bytes, which starts at 40; the carriage return lies
    // below it.
    EXPECT_FALSE(Enc("GBK").alwaysStarts('A'));
    EXPECT_TRUE(Enc("GBK").alwaysStarts('\r'));
    EXPECT_TRUE(Enc("EUC-KR").alwaysStarts('@'));
    EXPECT_TRUE(Enc("Big5").alwaysStarts('0'));
}

TEST(Encoding, UnicodeTextIntoAnEncoding)
{
    struct Case {
        const char* encoding;
        std::string utf8;
        bool ok;
        std::string result; // the bytes, or the character that has no form
    };
    const Case cases[] = {
        {"Windows-1252", "EUR \xE2\x82\xAC caf\xC3\xA9", true, "EUR \x80 caf\xE9"},
        {"Windows-1252", "\xE4\xB8\xAD", false, "\xE4\xB8\xAD"},
        {"Windows-1252", "a\xE9" "b", true, "a\xE9" "b"}, // already the file's own byte
        {"ISO-8859-1", "\xE2\x82\xAC", false, "\xE2\x82\xAC"},
        {"GBK", "\xE4\xB8\xAD\xE6\x96\x87", true, "\xD6\xD0\xCE\xC4"},
        {"Shift_JIS", "\\\xE3\x82\xA2", true, "\\\x83\x41"},
        {"EUC-KR", "\xEA\xB0\x80", true, "\xB0\xA1"},
        {"UTF-8", "\xFF", true, "\xFF"},
    };
    for (const Case& c : cases) {
        // The "<" already in the output must survive: fromUnicode appends and does not clear.
        std::string out = "<", missing;
        EXPECT_EQ(Enc(c.encoding).fromUnicode(c.utf8, out, missing), c.ok) << c.encoding;
        // On failure only the missing character is compared; what the output then holds is left
        // open.
        EXPECT_EQ(c.ok ? out : missing, c.ok ? "<" + c.result : c.result) << c.encoding;
    }
}

// Writes each unit as two bytes in the order asked for: 20AC becomes 20 AC big-endian and AC 20
// little-endian.
std::string Utf16(std::u16string units, bool bigEndian)
{
    std::string out;
    for (char16_t u : units) {
        const char hi = char(u >> 8), lo = char(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

TEST(Encoding, Utf16RoundTripsEveryUnitInAnyPieces)
{
    for (bool big : {false, true}) {
        // a, e acute, the euro, a pair for U+1F600, a lone high half, a lone low half, then an odd byte
        std::string bytes = Utf16(u"a\u00E9\u20AC\U0001F600\xD800x\xDC00", big) + "\x7F";
        // The lone halves D800 and DC00 become the three-byte forms ED A0 80 and ED B0 80, and the
        // odd byte 7F is written after C1, a byte that valid UTF-8 never contains.
        const std::string utf8 = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xED\xA0\x80x\xED\xB0\x80\xC1\x7F";
        // The input has 17 bytes, so pieces of 1, 3 and 7 cut through units and through the
        // surrogate pair; the last size passes everything at once.
        for (std::size_t piece : {std::size_t(1), std::size_t(3), std::size_t(7), bytes.size()}) {
            Utf16Decoder decoder(big);
            std::string decoded;
            std::string pending;
            for (std::size_t at = 0; at < bytes.size(); at += piece) {
                // What the decoder did not consume stays at the front, and the next piece is
                // joined to it.
                pending.append(bytes, at, piece);
                // Tells the decoder that no more bytes follow, so a waiting half or odd byte must
                // be given out now. In pieces of 3 this is the call at 15.
                const bool last = at + piece >= bytes.size();
                // A two-byte unit becomes at most three bytes, hence half as much again; the 8
                // leaves room for the odd byte, which becomes two. All 17 bytes at once get 33.
                std::vector<char> out(pending.size() * 3 / 2 + 8);
                std::size_t consumed = 0;
                decoded.append(out.data(), decoder.decode(pending.data(), pending.size(), last, out.data(), consumed));
                pending.erase(0, consumed);
            }
            EXPECT_TRUE(pending.empty());
            EXPECT_EQ(decoded, utf8) << "pieces of " << piece << (big ? " BE" : " LE");

            // Unlike the decoder, the encoder takes each piece whole and keeps an unfinished
            // character itself; complete() then tells that none is left waiting.
            Utf16Encoder encoder(big);
            std::string encoded;
            for (std::size_t at = 0; at < utf8.size(); at += piece)
                ASSERT_TRUE(encoder.encode(utf8.data() + at, std::min(piece, utf8.size() - at), encoded));
            EXPECT_TRUE(encoder.complete());
            EXPECT_EQ(encoded, bytes) << "pieces of " << piece << (big ? " BE" : " LE");
        }
    }
    // A stray byte that no form explains cannot be written.
    Utf16Encoder encoder(false);
    std::string out;
    EXPECT_FALSE(encoder.encode("a\xFF", 2, out));
}

} // namespace
} // namespace qm
