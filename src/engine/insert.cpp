/*
 * Passes TreatColumnsInPlace a callback that ignores the text of the piece it is given and appends
 * the inserted text.
 */
#include "engine/insert.h"

namespace qm {

void InsertInPlace(const ColumnSelection& columns, std::string_view line, std::string_view inserted,
                   std::string& out, const TextEncoding& encoding)
{
    TreatColumnsInPlace(
        columns, line, out, [inserted](std::string_view, const ColumnPiece&, std::string& o) { o.append(inserted); },
        encoding);
}

} // namespace qm
