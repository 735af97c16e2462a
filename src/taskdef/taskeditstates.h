// The task editor's availability rules: which of its controls can be used, decided from the
// checked states of its option buttons and check boxes alone. The dialog reads its controls into
// a TaskEditState after every change and applies what TaskEditAvailabilityFor returns, so the
// same choices always offer the same controls, however the user got there.
#pragma once

#include <array>

namespace qm {

inline constexpr int kInsertActionCount = 6;  // Check_id 0..5
inline constexpr int kDivideActionCount = 5;  // Check_dm 0..4
inline constexpr int kTaskEditTabCount = 5;   // "Edit Range " and the four processing pages

struct TaskEditState {
    // "Edit Range "
    bool selectByRowAndColumn = false;  // Option1 1 chosen; else "all range"
    bool takeRangesOut = false;         // Check2
    // The processing pages' own check boxes, Check3 .. Check6.
    bool calculate = false;
    bool findReplace = false;
    bool insertFilter = false;
    bool divideMerge = false;
    std::array<bool, kInsertActionCount> insertActions{};  // Check_id
    std::array<bool, kDivideActionCount> divideActions{};  // Check_dm
};

// True: the control is available. The option buttons and the four page check boxes are always
// available on their tabs, so they have no entry.
struct TaskEditAvailability {
    // "Edit Range "
    bool rangeBoxes = false;     // the labels "row" and "column", Text_row, Text_column
    bool takeRangesOut = false;  // Check2
    // Tab 0 is "Edit Range ", then Calculate, Find and Replace, Insert Or Filter, Divide Or Merge.
    std::array<bool, kTaskEditTabCount> tabs{};
    bool calculateControls = false;  // Combox_cal 1..3, Text_cal 0..7, Command_cal 0..5
    bool findControls = false;       // Text1 .. Text8
    std::array<bool, kInsertActionCount> insertActions{};
    bool insertControls = false;  // Combox_id, Text_id 0..4, Command_id, ListView_id, Label_id
    std::array<bool, kDivideActionCount> divideActions{};
    std::array<bool, kDivideActionCount> divideBoxes{};  // Text_dm 0..4
};

// The rules:
// - the range boxes and take-out need "select by row and column";
// - a chosen page makes its controls available and the other processing pages' tabs unavailable;
// - on the divide page, dividing by rows or columns (and their number boxes) needs the whole
//   file or ranges taken out, dividing by range-rows or range-columns needs ranges taken out;
// - the actions of a page exclude each other: while one is checked the others are unavailable
//   (with several checked, the first one counts); the rows- and columns-per-file boxes are
//   available exactly when their actions are.
TaskEditAvailability TaskEditAvailabilityFor(const TaskEditState& state);

} // namespace qm
