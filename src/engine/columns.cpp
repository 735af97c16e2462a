/*
 * Turns a written list of column ranges into byte spans of one line after another. The constructor
 * parses the list and prepares it once, gathering the distinct character counts at which ranges
 * start or end. For each line, resolve turns those counts into byte offsets in a single forward
 * pass and then builds one span per range from them. The functions that append text rest on those
 * spans through the templates in the header, and handle a blank selection themselves.
 */
#include "engine/columns.h"

#include "base/utf8.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace qm {

namespace {

// Stands for a mark that lies beyond the end of the line.
constexpr std::size_t kNoOffset = std::string_view::npos;

} // namespace

ColumnSelection::ColumnSelection(std::string_view columnRanges)
    : m_list(ParseRangeSpec(columnRanges))
{
    prepare();
}

void ColumnSelection::prepare()
{
    const std::vector<Range>& ranges = m_list.ranges();
    const std::size_t n = ranges.size();
    // Sized for the ranges skipped below too, so that indexes follow the order written; a skipped
    // range keeps width 0 and kind None, which resolves as Outside.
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
            // 5-4 gives start 4, and the same mark serves as its end.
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
    // Both the lookup below and the forward pass in resolve need ascending, distinct marks:
    // 1-5,5-9 gives 0, 4, 5, 9, and the second range refers to marks 1 and 3.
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
        // With 5-9,5-4 both start at 4; were the range placed first, TreatColumnsInPlace would
        // already be past 4 and drop the insertion.
        return a.insertion && !b.insertion;
    });
    m_markOffsets.assign(m_marks.size(), kNoOffset);
    m_spans.assign(n, ColumnSpan{});
}

bool HeadHoldsColumns(const ColumnSelection& columns, std::string_view head, const TextEncoding& encoding)
{
    if (columns.blank())
        return false;
    // The spare bytes keep a character cut off at the end of the head from counting as a whole
    // one.
    const std::size_t end = encoding.advance(head, 0, columns.reach());
    return end + static_cast<std::size_t>(encoding.longestCharacter()) < head.size();
}

const ColumnSpan* ColumnSelection::resolve(std::string_view line, const TextEncoding& encoding) const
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
        // For 2-3 on "aéb" in UTF-8 the marks are 1 and 3: the prefix settles mark 1 at byte 1,
        // "é" moves to byte 3, "b" to byte 4, so the span is [1, 4).
        std::size_t pos = ascii;
        std::int64_t chars = std::int64_t(ascii);
        while (k < markCount) {
            // Tested before the end of the line, so that a range ending exactly at the last
            // character still counts as usable.
            if (m_marks[k] == chars) {
                m_markOffsets[k++] = pos;
                continue;
            }
            if (pos >= n)
                break;
            if (static_cast<unsigned char>(line[pos]) < 0x80) {
                // An ASCII run, up to the next mark at most.
                const std::size_t want = std::size_t(std::min<std::int64_t>(m_marks[k] - chars, std::int64_t(n - pos)));
                // At least 1, since this byte is ASCII and the next mark lies ahead, so the loop
                // moves on.
                const std::size_t run = AsciiPrefix(line.data() + pos, want);
                pos += run;
                chars += std::int64_t(run);
            } else {
                pos += encoding.characterLength(line, pos);
                ++chars;
            }
        }
        // Overwrites offsets left from the line resolved before.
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
            // The start is known as well, its mark being no greater than the end's.
            span = ColumnSpan{start, end, ColumnFit::Usable};
        } else if (start != kNoOffset && start < n) {
            // On "abcde", 3-9 gives [2, 5) as Partial, while 6-9 starts at the line's end and
            // stays Outside.
            span = ColumnSpan{start, n, ColumnFit::Partial};
        }
    }
    return m_spans.data();
}

void TakeColumnsOut(const ColumnSelection& columns, std::string_view line, std::string& out,
                    const TextEncoding& encoding)
{
    if (columns.blank()) {
        out.append(line);
        return;
    }
    ForEachTakenColumns(
        columns, line, [&out](std::size_t, std::string_view piece) { out.append(piece); }, encoding);
}

void BlankColumns(const ColumnSelection& columns, std::string_view line, std::string& out,
                  const TextEncoding& encoding)
{
    if (columns.blank()) {
        out.append(std::size_t(encoding.characterCount(line)), ' ');
        return;
    }
    // The width counts characters left to treat, not bytes: for 1-5,5-9 the second piece has width
    // 4, so nine columns become nine spaces.
    TreatColumnsInPlace(
        columns, line, out,
        [](std::string_view, const ColumnPiece& piece, std::string& o) { o.append(std::size_t(piece.width), ' '); },
        encoding);
}

} // namespace qm
