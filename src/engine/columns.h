// Columns of a line and the one mechanism that applies a treatment to the selected columns,
// in place or taken out; calculation, replacement, filter and insertion all go through it.
//
// Columns are characters, not bytes: a character of the file's encoding (UTF-8 unless given) is
// one column, and any byte that is not part of one counts as one character of its own, so no
// byte is ever lost or changed. An all-ASCII line is handled without decoding.
//
// Everything here appends to a caller-owned std::string (cleared and reused by the caller) and
// allocates nothing per line.
#pragma once

#include "base/encoding.h"
#include "engine/ranges.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// How a column range fits one line: both ends within the line (usable), starting inside but
// ending beyond it (partial), or starting beyond its end (outside). A descending range is
// always outside. An insertion point (5-4) is usable when its first column is in the line.
enum class ColumnFit : std::uint8_t { Usable, Partial, Outside };

// One range resolved against one line: byte offsets [begin, end) into the line. Usable: the
// range's characters (begin == end for an insertion point, at the place before its first
// column). Partial: from the first column to the end of the line. Outside: empty.
struct ColumnSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    ColumnFit fit = ColumnFit::Outside;
};

// What a treatment is applied to: the whole line (a blank columnRanges), or one range of
// `width` characters (last - first + 1; 0 for an insertion point). Calculation pads its result
// to the width only for ranges.
struct ColumnPiece {
    bool wholeLine = false;
    std::int64_t width = 0;
};

// A column RangeSpec prepared once per run. Not for use by two threads at once: resolving a line
// reuses scratch space held here.
//
// Columns start at 1: a range starting at column 0 starts at column 1 (0-3 is 1-3); 0-0 selects
// nothing. In place, ranges are placed by position in the line as read; where usable ranges
// overlap (touching ranges such as 1-5,5-9 included), a column is treated once, by the range that
// reaches it first from the left, and a later range keeps only its columns beyond those
// (5-9 after 1-5 treats 6-9); a range wholly inside an earlier one, or an insertion point inside
// one, is not applied. Every character outside the treated ranges keeps its place and order.
class ColumnSelection {
public:
    ColumnSelection() = default; // blank: the whole line
    explicit ColumnSelection(std::string_view columnRanges);

    bool blank() const { return m_list.blank(); }
    std::size_t rangeCount() const { return m_list.ranges().size(); }

    // Width of range i (last - first + 1 with columns from 1; 0 for an insertion point or a
    // range that selects nothing).
    std::int64_t width(std::size_t i) const { return m_widths[i]; }

    // Resolves every range against `line`, in the order written, counting characters of
    // `encoding`; the result stays valid until the next call (on any line).
    const ColumnSpan* resolve(std::string_view line, const TextEncoding& encoding = Utf8Encoding()) const;

    // A usable range in the order the in-place form places it.
    struct PlaceStep {
        std::uint32_t index = 0;    // the range's index in the order written
        bool insertion = false;
        std::int64_t start = 0;     // characters before the range's first column
        std::int64_t last = 0;      // its last column (== start for an insertion point)
    };
    const std::vector<PlaceStep>& placeOrder() const { return m_place; }

    // The characters a line must have for every range to resolve as on any longer line.
    std::int64_t reach() const { return m_marks.empty() ? 0 : m_marks.back() + 1; }

private:
    void prepare();

    RangeList m_list;
    std::vector<std::int64_t> m_widths;
    std::vector<PlaceStep> m_place;
    // Sorted distinct character counts at which some range starts or ends, and for each range
    // the indexes of its start and end in that list.
    struct RangeMarks {
        std::uint32_t startMark = 0;
        std::uint32_t endMark = 0;
        enum Kind : std::uint8_t { None, Columns, Insertion } kind = None;
    };
    std::vector<std::int64_t> m_marks;
    std::vector<RangeMarks> m_rangeMarks;
    mutable std::vector<std::size_t> m_markOffsets;
    mutable std::vector<ColumnSpan> m_spans;
};

// Whether `head`, the start of a longer line, holds every character the selection reaches (and
// the bytes of one more after them): treating the head as the line then gives the line's result,
// with the rest of the line after it as it stands (in place) or left out (taken out). Never for
// a blank selection, which treats the whole line.
bool HeadHoldsColumns(const ColumnSelection& columns, std::string_view head,
                      const TextEncoding& encoding = Utf8Encoding());

// Calls fn(rangeIndex, piece) for each range in the order written with the characters it takes
// out of the line: the whole range when usable, up to the line's end when partial, an empty
// piece when outside. Not called for a blank selection.
template <typename Fn>
void ForEachTakenColumns(const ColumnSelection& columns, std::string_view line, Fn&& fn,
                         const TextEncoding& encoding = Utf8Encoding())
{
    const ColumnSpan* spans = columns.resolve(line, encoding);
    for (std::size_t i = 0, n = columns.rangeCount(); i < n; ++i)
        fn(i, line.substr(spans[i].begin, spans[i].end - spans[i].begin));
}

// Appends the selected columns of the line, concatenated (partial ranges up to the line's end);
// the whole line when the selection is blank.
void TakeColumnsOut(const ColumnSelection& columns, std::string_view line, std::string& out,
                    const TextEncoding& encoding = Utf8Encoding());

// Appends the line with the characters of each usable range turned into spaces (one per
// character); as many spaces as the line has characters when the selection is blank.
void BlankColumns(const ColumnSelection& columns, std::string_view line, std::string& out,
                  const TextEncoding& encoding = Utf8Encoding());

// The blocks of `width` characters that divide by column cuts a line into: calls fn(b, piece)
// for each b from `first` to first + count - 1, the piece holding characters b * width + 1 to
// b * width + width of the line (fewer at its end, none when it ends before), counting characters
// of `encoding`. Nothing for
// width < 1 or first < 0. The line is stepped through once, whatever the number of blocks.
template <typename Fn>
void ForEachColumnBlock(std::string_view line, std::int64_t first, std::int64_t count, std::int64_t width, Fn&& fn,
                        const TextEncoding& encoding = Utf8Encoding())
{
    if (width < 1 || first < 0)
        return;
    // No line reaches first * width characters when that product would overflow.
    std::size_t pos = first > std::numeric_limits<std::int64_t>::max() / width ? line.size()
                                                                             : encoding.advance(line, 0, first * width);
    for (std::int64_t b = first; b - first < count; ++b) {
        const std::size_t end = encoding.advance(line, pos, width);
        fn(b, line.substr(pos, end - pos));
        pos = end;
    }
}

// The in-place form. `treat` is called as treat(std::string_view text, const ColumnPiece&,
// std::string& out) and appends its result to out. Blank selection: treat of the whole line.
// Otherwise each usable range's characters are replaced by treat of them (treat of the empty
// text is inserted at an insertion point); all other characters, those of partial and outside
// ranges included, keep their places. Positions refer to the line as read.
template <typename Treat>
void TreatColumnsInPlace(const ColumnSelection& columns, std::string_view line, std::string& out,
                         Treat&& treat, const TextEncoding& encoding = Utf8Encoding())
{
    if (columns.blank()) {
        treat(line, ColumnPiece{true, 0}, out);
        return;
    }
    const ColumnSpan* spans = columns.resolve(line, encoding);
    std::size_t cursorByte = 0;
    std::int64_t cursorChar = 0;
    for (const ColumnSelection::PlaceStep& step : columns.placeOrder()) {
        const ColumnSpan& span = spans[step.index];
        if (span.fit != ColumnFit::Usable)
            continue;
        if (step.insertion) {
            if (step.start < cursorChar)
                continue;
            out.append(line.substr(cursorByte, span.begin - cursorByte));
            cursorByte = span.begin;
            cursorChar = step.start;
            treat(std::string_view(), ColumnPiece{false, 0}, out);
            continue;
        }
        if (step.last <= cursorChar)
            continue;
        std::size_t begin = span.begin;
        std::int64_t startChar = step.start;
        if (startChar < cursorChar) {
            begin = cursorByte;
            startChar = cursorChar;
        } else {
            out.append(line.substr(cursorByte, begin - cursorByte));
        }
        treat(line.substr(begin, span.end - begin), ColumnPiece{false, step.last - startChar}, out);
        cursorByte = span.end;
        cursorChar = step.last;
    }
    out.append(line.substr(cursorByte));
}

// The taken-out form: treat of each usable range, in the order written, concatenated; partial
// and outside ranges contribute nothing. Blank selection: treat of the whole line.
template <typename Treat>
void TreatColumnsTakenOut(const ColumnSelection& columns, std::string_view line, std::string& out,
                          Treat&& treat, const TextEncoding& encoding = Utf8Encoding())
{
    if (columns.blank()) {
        treat(line, ColumnPiece{true, 0}, out);
        return;
    }
    const ColumnSpan* spans = columns.resolve(line, encoding);
    for (std::size_t i = 0, n = columns.rangeCount(); i < n; ++i) {
        const ColumnSpan& span = spans[i];
        if (span.fit == ColumnFit::Usable)
            treat(line.substr(span.begin, span.end - span.begin),
                  ColumnPiece{false, columns.width(i)}, out);
    }
}

} // namespace qm
