// Insertion of a fixed text into the selected columns of a row, in place.
#pragma once

#include "engine/columns.h"

#include <string>
#include <string_view>

namespace qm {

// Appends the line with each usable column range replaced by `inserted` (an insertion point
// such as 3-2 puts it before column 3 without replacing anything); `inserted` alone when the
// selection is blank. Partial and outside ranges and all other characters stay.
void InsertInPlace(const ColumnSelection& columns, std::string_view line, std::string_view inserted,
                   std::string& out, const TextEncoding& encoding = Utf8Encoding());

} // namespace qm
