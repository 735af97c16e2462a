#include "engine/ranges.h"

namespace qm {

bool RangeList::contains(std::int64_t row) const { return false; }
bool RangeList::insertionPointAt(std::int64_t row) const { return false; }
RangeList ParseRangeSpec(std::string_view spec) { return {}; }
bool IsBlankRangeSpec(std::string_view spec) { return spec.empty(); }
bool RowInRange(const RangeList& rowRanges, std::int64_t row) { return rowRanges.contains(row); }
bool InsertionPointAt(const RangeList& rowRanges, std::int64_t row) { return rowRanges.insertionPointAt(row); }
std::int64_t SelectedRowCount(const RangeList& rowRanges, std::int64_t fileRows) { return 0; }

} // namespace qm
