// Dividing an input into numbered part files (by rows, by blocks of columns, by row ranges, by
// column ranges, or in place by selected row), and the part names. MakeDivide gives the run the
// divide of its settings, applied to one listed file after another (merging spans the whole run:
// merge.h).
//
// Parts go into the part folder beside the input (the input's path without its extension),
// created when missing. Every part appears only when complete. Inputs are read as often as needed instead of being held: divide by column reads its
// input once to find the longest line, and parts that are written side by side are opened at
// most kMaxOpenParts at a time, the input being read once per group of parts.
#pragma once

#include "base/atomicfile.h"
#include "engine/columns.h"
#include "engine/lineio.h"
#include "engine/ranges.h"
#include "engine/runcontext.h"
#include "taskdef/tasksettings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace qm {

inline constexpr std::int64_t kMaxOpenParts = 64;

// Part names from fileNameTemplate, numberFrom and rowsPerFile, read once per run. Every "*" of
// the template becomes the part number, filled on the left with "0" to the length of the
// numberFrom text. The name is made safe as one file name of the part folder ("/" and names
// such as ".." cannot reach outside it; an empty name becomes "_").
class PartNames {
public:
    explicit PartNames(const TaskSettings& settings);

    // The part for the k-th row divided (k from 1): number (k - 1) / rowsPerFile + numberFrom,
    // the division truncating toward zero.
    std::string PartNameByRow(std::int64_t k) const;
    // The part of index b (b from 0): number b + numberFrom.
    std::string PartNameByIndex(std::int64_t b) const;

    // Whether the template holds a "*": without one every part has the same name.
    bool numbered() const { return m_numbered; }
    // rowsPerFile and columnsPerFile as whole numbers (LeadingNumber, halves to even);
    // values below 1 cannot divide anything.
    std::int64_t rowsPerFile() const { return m_rowsPerFile; }
    std::int64_t columnsPerFile() const { return m_columnsPerFile; }

private:
    std::string forNumber(std::int64_t number) const;

    std::string m_template;
    std::size_t m_width = 0;
    std::int64_t m_from = 0;
    std::int64_t m_rowsPerFile = 0;
    std::int64_t m_columnsPerFile = 0;
    bool m_numbered = false;
};

// The part folder of an input: its path without the extension of its file name (a.txt gives a).
// Empty when the file name has no extension (".profile" has none), since the folder would then be
// the input itself.
std::string PartFolderOf(const std::string& inputPath);

// What every divide of one run shares.
struct DivideContext {
    const TaskSettings* settings = nullptr;
    const RangeList* rows = nullptr;          // rowRanges
    const ColumnSelection* columns = nullptr; // columnRanges
    const PartNames* names = nullptr;
    LineEnds lineEnds = LineEnds::CrLf;
    const TextEncoding* encoding = &Utf8Encoding(); // unless a file's byte-order mark says otherwise
    ReadWatch* watch = nullptr; // given to the readers of the input
    std::size_t lineLimit = LineReader::kDefaultLineLimit; // of the lines held whole
    OutputSink* sink = nullptr; // a preview's: no part or folder is made, the parts go to it
    mode_t umask = CurrentUmask(); // the run's, left out of the parts' and folders' bits
    // True when a destination path names one of the run's inputs: that part is not written.
    std::function<bool(const std::string& path)> isInput;
    std::function<void(const std::string& message)> problem;
    // A part is complete (may be empty).
    std::function<void(const std::string& path, std::uint64_t bytes)> wrote;
};

// The rows a divide works on: every line of the input (whole-file branch), or the selected rows
// with their selected columns taken out (take-out branch).
enum class DivideRows { AllLines, TakenOut };

// Each returns false after reporting a problem (nothing is left half-written).
bool DivideByRow(const DivideContext& context, const std::string& input, DivideRows rows);
bool DivideByColumn(const DivideContext& context, const std::string& input, DivideRows rows);
bool DivideByRangeRows(const DivideContext& context, const std::string& input);
bool DivideByRangeColumns(const DivideContext& context, const std::string& input);
bool DivideInPlaceByRow(const DivideContext& context, const std::string& input);

// The divide of the run's operation and branch, applied to each listed file.
std::unique_ptr<FileOperation> MakeDivide(RunContext& run);

} // namespace qm
