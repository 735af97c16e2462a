#include "engine/ranges.h"

#include "text/number.h"

#include <algorithm>
#include <limits>

namespace qm {

namespace {

std::int64_t ReadRangeItem(std::string_view item)
{
    // Every "-" separates, so an item is never negative; ToWholeNumber rounds fractions half to
    // even and clamps huge values, so that arithmetic on positions can never overflow.
    return std::max<std::int64_t>(0, ToWholeNumber(LeadingNumber(item)));
}

// Empty, or only blanks and tabs.
bool IsBlankRangeSpec(std::string_view text)
{
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

} // namespace

RangeList ParseRangeSpec(std::string_view text)
{
    RangeList list;
    list.m_blank = IsBlankRangeSpec(text);
    if (list.m_blank)
        return list;

    bool haveFirst = false;
    std::int64_t first = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t sep = text.find_first_of(",-", start);
        const std::string_view item =
            text.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start);
        const std::int64_t value = ReadRangeItem(item);
        if (haveFirst)
            list.m_ranges.push_back(Range{first, value});
        else
            first = value;
        haveFirst = !haveFirst;
        if (sep == std::string_view::npos)
            break;
        start = sep + 1;
    }
    // An odd last item has no partner and is dropped.

    for (const Range& r : list.m_ranges) {
        if (r.isInsertionPoint())
            list.m_insertionPoints.push_back(r.first);
        else if (r.first <= r.last)
            list.m_spans.push_back(r);
    }
    std::sort(list.m_insertionPoints.begin(), list.m_insertionPoints.end());
    std::sort(list.m_spans.begin(), list.m_spans.end(),
              [](const Range& a, const Range& b) { return a.first < b.first; });
    std::size_t merged = 0;
    for (const Range& r : list.m_spans) {
        if (merged > 0 && r.first <= list.m_spans[merged - 1].last + 1)
            list.m_spans[merged - 1].last = std::max(list.m_spans[merged - 1].last, r.last);
        else
            list.m_spans[merged++] = r;
    }
    list.m_spans.resize(merged);
    return list;
}


std::int64_t RangeList::lastSelectableRow() const
{
    if (m_blank)
        return std::numeric_limits<std::int64_t>::max();
    return m_spans.empty() ? 0 : m_spans.back().last; // spans are sorted and do not overlap
}

bool RowInRange(const RangeList& rowRanges, std::int64_t row)
{
    // The last span starting at or before the row.
    const std::vector<Range>& spans = rowRanges.m_spans;
    auto it = std::upper_bound(spans.begin(), spans.end(), row,
                               [](std::int64_t value, const Range& r) { return value < r.first; });
    return it != spans.begin() && row <= std::prev(it)->last;
}

bool InsertionPointAt(const RangeList& rowRanges, std::int64_t row)
{
    const std::vector<std::int64_t>& points = rowRanges.m_insertionPoints;
    return std::binary_search(points.begin(), points.end(), row);
}

std::int64_t SelectedRowCount(const RangeList& rowRanges, std::int64_t fileRows)
{
    std::int64_t count = 0;
    for (const Range& r : rowRanges.ranges()) {
        const std::int64_t lo = std::max<std::int64_t>(r.first, 1); // rows start at 1
        const std::int64_t hi = std::min(r.last, fileRows);
        if (hi >= lo)
            count += hi - lo + 1;
    }
    return count;
}

} // namespace qm
