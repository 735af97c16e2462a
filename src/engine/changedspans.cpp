// SPDX-License-Identifier: MIT
#include "engine/changedspans.h"

#include <algorithm>
#include <cstdint>

namespace qm {

namespace {

// Pieces past this many pairs are not matched one by one (the table would grow too large).
constexpr std::size_t kMostPairs = 4'000'000;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isWordByte(unsigned char c)
{
    return c >= 0x80 || isDigit(static_cast<char>(c)) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
        || c == '_';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The characters' first bytes, and the text's size last.
std::vector<std::size_t> characterStarts(std::string_view text, const TextEncoding& encoding)
{
    std::vector<std::size_t> starts;
    for (std::size_t pos = 0; pos < text.size(); pos += encoding.characterLength(text, pos))
        starts.push_back(pos);
    starts.push_back(text.size());
    return starts;
}

// The pieces' first bytes, and the text's size last: runs of word characters (a "." or ","
// between digits counts as one, so that a number stays whole), runs of blanks, single others.
std::vector<std::size_t> pieceStarts(std::string_view text, const std::vector<std::size_t>& chars)
{
    enum class Kind { Word, Blank, Sign };
    const auto kindAt = [&](std::size_t c) {
        const std::size_t pos = chars[c];
        const char byte = text[pos];
        if (isWordByte(static_cast<unsigned char>(byte)))
            return Kind::Word;
        if ((byte == '.' || byte == ',') && pos > 0 && isDigit(text[pos - 1]) && pos + 1 < text.size()
            && isDigit(text[pos + 1]))
            return Kind::Word;
        return isBlank(byte) ? Kind::Blank : Kind::Sign;
    };
    std::vector<std::size_t> starts;
    const std::size_t count = chars.size() - 1;
    for (std::size_t c = 0; c < count;) {
        starts.push_back(chars[c]);
        const Kind kind = kindAt(c);
        ++c;
        if (kind != Kind::Sign)
            while (c < count && kindAt(c) == kind)
                ++c;
    }
    starts.push_back(text.size());
    return starts;
}

// A digit, or a "." or "," between two digits.
bool numberByte(std::string_view text, std::size_t pos)
{
    const char c = text[pos];
    return isDigit(c)
        || ((c == '.' || c == ',') && pos > 0 && isDigit(text[pos - 1]) && pos + 1 < text.size()
            && isDigit(text[pos + 1]));
}

// Whether the place between text[pos - 1] and text[pos] lies inside a number.
bool insideNumber(std::string_view text, std::size_t pos)
{
    return pos > 0 && pos < text.size() && numberByte(text, pos) && numberByte(text, pos - 1);
}

// The bytes [begin, end) of each side narrowed by the characters both sides start and end with,
// without cutting a number.
ChangedPlace narrow(std::string_view before, TextSpan b, std::string_view after, TextSpan a,
                    const TextEncoding& encoding)
{
    const std::string_view bt = before.substr(b.offset, b.size);
    const std::string_view at = after.substr(a.offset, a.size);
    const std::vector<std::size_t> bc = characterStarts(bt, encoding);
    const std::vector<std::size_t> ac = characterStarts(at, encoding);
    const std::size_t bn = bc.size() - 1, an = ac.size() - 1;
    const auto same = [&](std::size_t i, std::size_t j) {
        return bt.substr(bc[i], bc[i + 1] - bc[i]) == at.substr(ac[j], ac[j + 1] - ac[j]);
    };
    std::size_t p = 0;
    while (p < bn && p < an && same(p, p))
        ++p;
    // A digit stays with the number it belongs to: back to the number's start.
    const auto cutsNumber = [&](std::size_t bpos, std::size_t apos) {
        return insideNumber(before, b.offset + bpos) || insideNumber(after, a.offset + apos);
    };
    while (p > 0 && cutsNumber(bc[p], ac[p]))
        --p;
    std::size_t s = 0;
    while (s < bn - p && s < an - p && same(bn - 1 - s, an - 1 - s))
        ++s;
    while (s > 0 && cutsNumber(bc[bn - s], ac[an - s]))
        --s;
    ChangedPlace place;
    place.before = {b.offset + bc[p], bc[bn - s] - bc[p]};
    place.after = {a.offset + ac[p], ac[an - s] - ac[p]};
    return place;
}

} // namespace

std::vector<ChangedPlace> FindChangedPlaces(std::string_view before, std::string_view after,
                                            const TextEncoding& encoding)
{
    std::vector<ChangedPlace> places;
    if (before == after)
        return places;
    const std::vector<std::size_t> bp = pieceStarts(before, characterStarts(before, encoding));
    const std::vector<std::size_t> ap = pieceStarts(after, characterStarts(after, encoding));
    const std::size_t n = bp.size() - 1, m = ap.size() - 1;
    const auto piece = [](std::string_view text, const std::vector<std::size_t>& starts, std::size_t i) {
        return text.substr(starts[i], starts[i + 1] - starts[i]);
    };
    const auto same = [&](std::size_t i, std::size_t j) { return piece(before, bp, i) == piece(after, ap, j); };

    // Equal pieces at both ends need no table.
    std::size_t head = 0;
    while (head < n && head < m && same(head, head))
        ++head;
    std::size_t tail = 0;
    while (tail < n - head && tail < m - head && same(n - 1 - tail, m - 1 - tail))
        ++tail;
    const std::size_t rows = n - head - tail, cols = m - head - tail;

    // The matched pairs (before piece, after piece) in order, found from the table of common
    // lengths of the remaining pieces' suffixes.
    std::vector<std::pair<std::size_t, std::size_t>> matched;
    if (rows > 0 && cols > 0 && (rows + 1) * (cols + 1) <= kMostPairs) {
        std::vector<std::uint32_t> table((rows + 1) * (cols + 1), 0);
        const auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return table[i * (cols + 1) + j]; };
        for (std::size_t i = rows; i-- > 0;)
            for (std::size_t j = cols; j-- > 0;)
                at(i, j) = same(head + i, head + j) ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
        for (std::size_t i = 0, j = 0; i < rows && j < cols;) {
            if (same(head + i, head + j)) {
                matched.emplace_back(head + i, head + j);
                ++i;
                ++j;
            } else if (at(i + 1, j) >= at(i, j + 1)) {
                ++i;
            } else {
                ++j;
            }
        }
    }
    matched.emplace_back(n - tail, m - tail); // the end of the last run

    std::size_t i = head, j = head;
    for (const auto& [mi, mj] : matched) {
        if (mi > i || mj > j) {
            const TextSpan b{bp[i], bp[mi] - bp[i]};
            const TextSpan a{ap[j], ap[mj] - ap[j]};
            const ChangedPlace place = narrow(before, b, after, a, encoding);
            if (place.before.size > 0 || place.after.size > 0)
                places.push_back(place);
        }
        i = mi + 1;
        j = mj + 1;
    }
    return places;
}

} // namespace qm
