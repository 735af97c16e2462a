// The rows of one input as the branches treat them. Rows are numbered from 1 in file order (a
// piece of a file goes on from the rows before it: LineReader::rowsBefore).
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
#include <type_traits>

namespace qm {

// Whether a treated row differs from the line it was made of.
inline bool Differs(std::string_view result, std::string_view line)
{
    if (result.size() != line.size())
        return true;
    return result.data() != line.data() && std::memcmp(result.data(), line.data(), line.size()) != 0;
}

// A line longer than the reader's buffer (with a reader that streams such lines) is held whole
// and treated as any other, unless the walk is given onLong: that is then called as
// onLong(head, row) with the line's head, takes the rest of the line from the reader, writes
// the row's result (and counts it) itself, and returns false when reading failed. A row that is
// copied unchanged or dropped is streamed in any case.
namespace rowwalk {

template <typename OnLong>
constexpr bool kHolds = std::is_same_v<std::decay_t<OnLong>, HoldLongLines>;

// The selected long row: false when it could not be read.
template <typename OnLong, typename OnRow>
bool longRow(LineReader& reader, std::string_view& line, std::int64_t row, OnLong& onLong, OnRow& onRow)
{
    if constexpr (kHolds<OnLong>) {
        if (!reader.holdLine(line))
            return false;
        onRow(line, row);
        return true;
    } else {
        return onLong(line, row);
    }
}

} // namespace rowwalk

// Calls onRow(line, row) for every line. False when reading failed.
template <typename OnRow, typename OnLong = HoldLongLines>
bool ForEachRow(LineReader& reader, OnRow&& onRow, OnLong&& onLong = {})
{
    std::string_view line;
    std::int64_t row = reader.rowsBefore();
    while (reader.next(line)) {
        ++row;
        if (reader.longLine()) [[unlikely]] {
            if (!rowwalk::longRow(reader, line, row, onLong, onRow))
                break;
            continue;
        }
        onRow(line, row);
    }
    return !reader.failed();
}

// Calls onRow(line, row) for every row that `rows` selects, up to the last one any range can
// select. False when reading failed.
template <typename OnRow, typename OnLong = HoldLongLines>
bool ForEachSelectedRow(LineReader& reader, const RangeList& rows, OnRow&& onRow, OnLong&& onLong = {})
{
    const std::int64_t last = rows.lastSelectableRow();
    std::string_view line;
    std::int64_t row = reader.rowsBefore();
    while (reader.next(line)) {
        ++row;
        if (reader.longLine()) [[unlikely]] {
            if (!(RowSelected(rows, row) ? rowwalk::longRow(reader, line, row, onLong, onRow) : reader.skipLine()))
                break;
        } else if (RowSelected(rows, row)) {
            onRow(line, row);
        }
        if (row >= last)
            break;
    }
    return !reader.failed();
}

// Whole file: every row replaced by its treatment.
template <typename Treat, typename OnLong = HoldLongLines>
bool CopyEveryRow(LineReader& reader, LineWriter& writer, std::int64_t& changed, Treat&& treat, OnLong&& onLong = {})
{
    return ForEachRow(
        reader,
        [&](std::string_view line, std::int64_t row) {
            const std::string_view result = treat(line, row);
            changed += Differs(result, line);
            writer.writeLine(result);
        },
        onLong);
}

// In place: selected rows replaced by their treatment, the others copied unchanged.
template <typename Treat, typename OnLong = HoldLongLines>
bool CopyInPlace(LineReader& reader, LineWriter& writer, const RangeList& rows, std::int64_t& changed,
                 Treat&& treat, OnLong&& onLong = {})
{
    const auto onRow = [&](std::string_view line, std::int64_t row) {
        const std::string_view result = treat(line, row);
        changed += Differs(result, line);
        writer.writeLine(result);
    };
    std::string_view line;
    std::int64_t row = reader.rowsBefore();
    while (reader.next(line)) {
        ++row;
        const bool selected = RowSelected(rows, row);
        if (reader.longLine()) [[unlikely]] {
            if (!(selected ? rowwalk::longRow(reader, line, row, onLong, onRow) : CopyLongLine(reader, writer, line)))
                break;
            continue;
        }
        if (!selected) {
            writer.writeLine(line);
            continue;
        }
        onRow(line, row);
    }
    return !reader.failed();
}

// Taken out: selected rows replaced by their treatment, the others dropped.
template <typename Treat, typename OnLong = HoldLongLines>
bool CopyTakenOut(LineReader& reader, LineWriter& writer, const RangeList& rows, std::int64_t& changed,
                  Treat&& treat, OnLong&& onLong = {})
{
    return ForEachSelectedRow(
        reader, rows,
        [&](std::string_view line, std::int64_t row) {
            const std::string_view result = treat(line, row);
            changed += Differs(result, line);
            writer.writeLine(result);
        },
        onLong);
}

} // namespace qm
