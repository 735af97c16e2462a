// The Calculate page at run time: the calculation steps parsed once per run, and their
// application to a text, to the selected columns in place, and to the columns taken out.
#pragma once

#include "engine/columns.h"

#include <string>
#include <string_view>
#include <vector>

namespace qm {

struct TaskSettings;

// One calculation step: an operator character ('+', '-', '*', '/', '^', '%', or 0 for an item
// that starts with none of them) and its operand, read by LeadingNumber.
struct CalcStep {
    char op = 0;
    double operand = 0;
};

// calcSteps, decimalPlaces and alignment, read once per run.
// - calcSteps is split at ","; the last item (after the final ",") is never applied.
// - decimalPlaces is read by LeadingNumber and rounded half to even: 0 or less
//   ("0", "00", "", any non-number) rounds to a whole number, halves to even; 1 to 14 writes
//   that many decimals; 15 or more writes 14 decimals (a double holds no more).
// - alignment "Left" pads after a short result; any other value pads before it.
class CalcPlan {
public:
    CalcPlan() = default;
    CalcPlan(std::string_view calcSteps, std::string_view decimalPlaces, std::string_view alignment);
    explicit CalcPlan(const TaskSettings& settings);

    const std::vector<CalcStep>& steps() const { return m_steps; }
    int decimals() const { return m_decimals; }
    bool alignLeft() const { return m_alignLeft; }

private:
    std::vector<CalcStep> m_steps;
    int m_decimals = 0;
    bool m_alignLeft = true;
};

// Appends the formatted result of the steps applied to the number at the start of `text`.
// Returns false, and appends `text` unchanged, when a step cannot be computed (division or
// remainder by zero, a power without a real result, a result beyond the double range, a
// remainder operand beyond the 32-bit range) or the number is beyond the double range: the
// data is kept rather than replaced by "inf" or "nan".
bool CalcSteps(const CalcPlan& plan, std::string_view text, std::string& out);

// The line with each usable column range replaced by its calculated result, padded with spaces
// to the range's width (after the result for alignment "Left", before it otherwise; a longer
// result is never cut, text kept unchanged is not padded); CalcSteps of the whole line,
// unpadded, when the selection is blank.
void CalcInPlace(const CalcPlan& plan, const ColumnSelection& columns, std::string_view line,
                 std::string& out, const TextEncoding& encoding = Utf8Encoding());

// The calculated, padded results of the usable column ranges, concatenated; CalcSteps of the whole
// line when the selection is blank.
void CalcTakenOut(const CalcPlan& plan, const ColumnSelection& columns, std::string_view line,
                  std::string& out, const TextEncoding& encoding = Utf8Encoding());

} // namespace qm
