// Row and column range texts ("1-1,100-200,1000-10000") read once per run, and the row tests
// the run makes with them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace qm {

// One range as read: rows and columns are numbered from 1. last == first - 1 marks an
// insertion point (the place just before `first`); last < first - 1 is a descending range
// that selects nothing.
struct Range {
    std::int64_t first = 0;
    std::int64_t last = 0;

    bool isInsertionPoint() const { return last == first - 1; }
    bool isDescending() const { return last < first - 1; }
    bool operator==(const Range&) const = default;
};

// A RangeSpec read at run time. How hand-edited texts are read (see ParseRangeSpec):
// - every "-" becomes ",", the text is split at ",", items pair up two by two; an odd last item
//   has no partner and is dropped ("1-5," and "7" give (1,5) and nothing);
// - each item is read by LeadingNumber, rounded half to even, and clamped to
//   [0, kWholeNumberLimit] (negative numbers cannot occur: every "-" separates; garbage reads 0;
//   huge numbers are clamped);
// - a descending range (first > last + 1) selects nothing, in rows and in columns.
class RangeList {
public:
    RangeList() = default;

    // True when the text was blank (empty or only blanks): callers treat that as "all rows" or
    // "the whole line". A blank list has no ranges.
    bool blank() const { return m_blank; }
    // The ranges in the order written.
    const std::vector<Range>& ranges() const { return m_ranges; }

    // The last row that any range can select: no row after it is selected, so reading rows can
    // stop there. 0 when no range selects a row; the largest row number for a blank list, which
    // selects every row.
    std::int64_t lastSelectableRow() const;

private:
    friend RangeList ParseRangeSpec(std::string_view text);
    friend bool RowInRange(const RangeList& rowRanges, std::int64_t row);
    friend bool InsertionPointAt(const RangeList& rowRanges, std::int64_t row);
    bool m_blank = true;
    std::vector<Range> m_ranges;
    // Sorted, merged [first, last] spans of the selecting ranges, and sorted insertion points,
    // for the per-row tests (O(log n) each).
    std::vector<Range> m_spans;
    std::vector<std::int64_t> m_insertionPoints;
};

// Reads a RangeSpec text once per run. Never fails.
RangeList ParseRangeSpec(std::string_view text);

// Some range holds `row` (first <= row <= last). False for a blank list: test blank() first.
bool RowInRange(const RangeList& rowRanges, std::int64_t row);
// Some range is the insertion point just before `row` (first == row, last == row - 1).
bool InsertionPointAt(const RangeList& rowRanges, std::int64_t row);
// The run's row test: a blank list selects every row.
inline bool RowSelected(const RangeList& rowRanges, std::int64_t row)
{
    return rowRanges.blank() || RowInRange(rowRanges, row);
}

// The number of rows of a file of `fileRows` rows that the ranges select, added range by
// range (overlapping ranges count their common rows twice). A blank list gives 0; insertion
// points and descending ranges give 0.
std::int64_t SelectedRowCount(const RangeList& rowRanges, std::int64_t fileRows);

} // namespace qm
