#include "engine/columns.h"

namespace qm {

ColumnSelection::ColumnSelection(std::string_view columnRanges) : m_list(ParseRangeSpec(columnRanges)) { prepare(); }
ColumnSelection::ColumnSelection(const RangeList& columnRanges) : m_list(columnRanges) { prepare(); }
void ColumnSelection::prepare() {}
const ColumnSpan* ColumnSelection::resolve(std::string_view line) const { return m_spans.data(); }
std::int64_t CharacterCount(std::string_view text) { return std::int64_t(text.size()); }
std::size_t CharacterLength(std::string_view text, std::size_t pos) { return 1; }
void TakeColumnsOut(const ColumnSelection& columns, std::string_view line, std::string& out) {}
void BlankColumns(const ColumnSelection& columns, std::string_view line, std::string& out) {}
void ColumnBlock(std::string_view line, std::int64_t blockIndex, std::int64_t width, std::string& out) {}

} // namespace qm
