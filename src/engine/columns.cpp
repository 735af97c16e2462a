#include "engine/columns.h"

#include "engine/number.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace qm {

namespace {

constexpr std::size_t kNoOffset = std::string_view::npos;

// The number of leading bytes of [p, p + n) below 0x80, eight at a time.
std::size_t AsciiPrefix(const char* p, std::size_t n)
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

inline bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

inline std::size_t Utf8Length(std::string_view text, std::size_t pos)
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

// The byte offset after `count` characters of `text`, or kNoOffset when it has fewer.
std::size_t OffsetAfterCharacters(std::string_view text, std::int64_t count)
{
    const std::size_t n = text.size();
    const std::size_t limit = std::size_t(std::min<std::int64_t>(count, std::int64_t(n)));
    std::size_t pos = AsciiPrefix(text.data(), limit);
    std::int64_t chars = std::int64_t(pos);
    while (chars < count && pos < n) {
        pos += Utf8Length(text, pos);
        ++chars;
    }
    return chars == count ? pos : kNoOffset;
}

} // namespace

std::size_t CharacterLength(std::string_view text, std::size_t pos)
{
    return Utf8Length(text, pos);
}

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
        pos += Utf8Length(text, pos);
        ++chars;
    }
    return chars;
}

ColumnSelection::ColumnSelection(std::string_view columnRanges)
    : m_list(ParseRangeSpec(columnRanges))
{
    prepare();
}

ColumnSelection::ColumnSelection(const RangeList& columnRanges)
    : m_list(columnRanges)
{
    prepare();
}

void ColumnSelection::prepare()
{
    const std::vector<Range>& ranges = m_list.ranges();
    const std::size_t n = ranges.size();
    m_widths.assign(n, 0);
    m_rangeMarks.assign(n, RangeMarks{});
    m_place.clear();
    m_marks.clear();

    for (std::size_t i = 0; i < n; ++i) {
        const Range& r = ranges[i];
        PlaceStep step;
        step.index = std::uint32_t(i);
        if (r.isDescending()) {
            continue;
        } else if (r.isInsertionPoint()) {
            step.insertion = true;
            step.start = r.first - 1;
            step.last = step.start;
        } else {
            const std::int64_t first = std::max<std::int64_t>(r.first, 1);
            if (r.last < first)
                continue; // 0-0
            step.start = first - 1;
            step.last = r.last;
            m_widths[i] = r.last - first + 1;
        }
        m_rangeMarks[i].kind = step.insertion ? RangeMarks::Insertion : RangeMarks::Columns;
        m_place.push_back(step);
        m_marks.push_back(step.start);
        m_marks.push_back(step.last);
    }
    std::sort(m_marks.begin(), m_marks.end());
    m_marks.erase(std::unique(m_marks.begin(), m_marks.end()), m_marks.end());
    for (const PlaceStep& step : m_place) {
        auto mark = [this](std::int64_t v) {
            return std::uint32_t(std::lower_bound(m_marks.begin(), m_marks.end(), v) - m_marks.begin());
        };
        m_rangeMarks[step.index].startMark = mark(step.start);
        m_rangeMarks[step.index].endMark = mark(step.last);
    }
    // By position; at one position insertion points go before the range that starts there, then
    // the order written.
    std::stable_sort(m_place.begin(), m_place.end(), [](const PlaceStep& a, const PlaceStep& b) {
        if (a.start != b.start)
            return a.start < b.start;
        return a.insertion && !b.insertion;
    });
    m_markOffsets.assign(m_marks.size(), kNoOffset);
    m_spans.assign(n, ColumnSpan{});
}

const ColumnSpan* ColumnSelection::resolve(std::string_view line) const
{
    // Byte offsets of every mark in one pass: the ASCII prefix maps positions to offsets
    // directly; only the rest of the line up to the last mark is decoded.
    const std::size_t n = line.size();
    const std::size_t markCount = m_marks.size();
    std::size_t k = 0;
    if (markCount > 0) {
        const std::size_t limit = std::size_t(std::min<std::int64_t>(m_marks.back(), std::int64_t(n)));
        const std::size_t ascii = AsciiPrefix(line.data(), limit);
        while (k < markCount && m_marks[k] <= std::int64_t(ascii)) {
            m_markOffsets[k] = std::size_t(m_marks[k]);
            ++k;
        }
        std::size_t pos = ascii;
        std::int64_t chars = std::int64_t(ascii);
        while (k < markCount) {
            if (m_marks[k] == chars) {
                m_markOffsets[k++] = pos;
                continue;
            }
            if (pos >= n)
                break;
            if (static_cast<unsigned char>(line[pos]) < 0x80) {
                // An ASCII run, up to the next mark at most.
                const std::size_t want = std::size_t(std::min<std::int64_t>(m_marks[k] - chars, std::int64_t(n - pos)));
                const std::size_t run = AsciiPrefix(line.data() + pos, want);
                pos += run;
                chars += std::int64_t(run);
            } else {
                pos += Utf8Length(line, pos);
                ++chars;
            }
        }
        for (; k < markCount; ++k)
            m_markOffsets[k] = kNoOffset;
    }

    const std::size_t rangeCount = m_spans.size();
    for (std::size_t i = 0; i < rangeCount; ++i) {
        const RangeMarks& marks = m_rangeMarks[i];
        ColumnSpan& span = m_spans[i];
        span = ColumnSpan{};
        if (marks.kind == RangeMarks::None)
            continue;
        const std::size_t start = m_markOffsets[marks.startMark];
        const std::size_t end = m_markOffsets[marks.endMark];
        if (marks.kind == RangeMarks::Insertion) {
            if (start != kNoOffset && start < n)
                span = ColumnSpan{start, start, ColumnFit::Usable};
        } else if (end != kNoOffset) {
            span = ColumnSpan{start, end, ColumnFit::Usable};
        } else if (start != kNoOffset && start < n) {
            span = ColumnSpan{start, n, ColumnFit::Partial};
        }
    }
    return m_spans.data();
}

void TakeColumnsOut(const ColumnSelection& columns, std::string_view line, std::string& out)
{
    if (columns.blank()) {
        out.append(line);
        return;
    }
    ForEachTakenColumns(columns, line, [&out](std::size_t, std::string_view piece) { out.append(piece); });
}

void BlankColumns(const ColumnSelection& columns, std::string_view line, std::string& out)
{
    if (columns.blank()) {
        out.append(std::size_t(CharacterCount(line)), ' ');
        return;
    }
    TreatColumnsInPlace(columns, line, out, [](std::string_view, const ColumnPiece& piece, std::string& o) {
        o.append(std::size_t(piece.width), ' ');
    });
}

void ColumnBlock(std::string_view line, std::int64_t blockIndex, std::int64_t width, std::string& out)
{
    if (width < 1 || blockIndex < 0 || blockIndex > kWholeNumberLimit / width)
        return;
    const std::int64_t skip = blockIndex * width;
    const std::size_t begin = OffsetAfterCharacters(line, skip);
    if (begin == kNoOffset || begin >= line.size())
        return;
    const std::string_view rest = line.substr(begin);
    const std::size_t end = OffsetAfterCharacters(rest, width);
    out.append(end == kNoOffset ? rest : rest.substr(0, end));
}

} // namespace qm
