// The rows of one input as the branches treat them. Rows are numbered from 1 in file order.
// In place, a row that rowRanges does not select is copied unchanged; taken out, it is dropped,
// and reading stops after the last row any range can select, since every later row would be
// dropped too. A blank rowRanges selects every row.
//
// A treatment is called as treat(line, row) and returns the text to write for that row (a view
// of the line itself, or of a buffer it owns, valid until its next call). The copies count in
// `changed` the rows whose text differs from the line read.
#pragma once

#include "engine/lineio.h"
#include "engine/ranges.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace qm {

// Whether a treated row differs from the line it was made of.
inline bool Differs(std::string_view result, std::string_view line)
{
    if (result.size() != line.size())
        return true;
    return result.data() != line.data() && std::memcmp(result.data(), line.data(), line.size()) != 0;
}

// Calls onRow(line, row) for every line. False when reading failed.
template <typename OnRow>
bool ForEachRow(LineReader& reader, OnRow&& onRow)
{
    std::string_view line;
    std::int64_t row = 0;
    while (reader.next(line))
        onRow(line, ++row);
    return !reader.failed();
}

// Calls onRow(line, row) for every row that `rows` selects, up to the last one any range can
// select. False when reading failed.
template <typename OnRow>
bool ForEachSelectedRow(LineReader& reader, const RangeList& rows, OnRow&& onRow)
{
    const std::int64_t last = rows.lastSelectableRow();
    std::string_view line;
    std::int64_t row = 0;
    while (reader.next(line)) {
        ++row;
        if (RowSelected(rows, row))
            onRow(line, row);
        if (row >= last)
            break;
    }
    return !reader.failed();
}

// Whole file: every row replaced by its treatment.
template <typename Treat>
bool CopyEveryRow(LineReader& reader, LineWriter& writer, std::int64_t& changed, Treat&& treat)
{
    return ForEachRow(reader, [&](std::string_view line, std::int64_t row) {
        const std::string_view result = treat(line, row);
        changed += Differs(result, line);
        writer.writeLine(result);
    });
}

// In place: selected rows replaced by their treatment, the others copied unchanged.
template <typename Treat>
bool CopyInPlace(LineReader& reader, LineWriter& writer, const RangeList& rows, std::int64_t& changed,
                 Treat&& treat)
{
    return ForEachRow(reader, [&](std::string_view line, std::int64_t row) {
        if (!RowSelected(rows, row)) {
            writer.writeLine(line);
            return;
        }
        const std::string_view result = treat(line, row);
        changed += Differs(result, line);
        writer.writeLine(result);
    });
}

// Taken out: selected rows replaced by their treatment, the others dropped.
template <typename Treat>
bool CopyTakenOut(LineReader& reader, LineWriter& writer, const RangeList& rows, std::int64_t& changed,
                  Treat&& treat)
{
    return ForEachSelectedRow(reader, rows, [&](std::string_view line, std::int64_t row) {
        const std::string_view result = treat(line, row);
        changed += Differs(result, line);
        writer.writeLine(result);
    });
}

} // namespace qm
