#include "taskdef/taskeditstates.h"

#include <cstddef>

namespace qm {
namespace {

// The stored action code is the sum of the checked actions' numbers, so a second action checked
// beside the first would store a third, unchosen one: only the checked action stays on offer.
template <std::size_t N>
std::array<bool, N> exclusive(const std::array<bool, N>& checked, const std::array<bool, N>& offered)
{
    for (std::size_t k = 0; k < N; ++k) {
        if (!checked[k])
            continue;
        std::array<bool, N> result{};
        result[k] = offered[k];
        return result;
    }
    return offered;
}

} // namespace

TaskEditAvailability TaskEditAvailabilityFor(const TaskEditState& s)
{
    TaskEditAvailability a;
    a.rangeBoxes = s.selectByRowAndColumn;
    // Taking ranges out means nothing for the whole file; its checked state is kept all the same.
    a.takeRangesOut = s.selectByRowAndColumn;

    const bool chosen[kTaskEditTabCount] = {false, s.calculate, s.findReplace, s.insertFilter, s.divideMerge};
    for (int tab = 0; tab < kTaskEditTabCount; ++tab) {
        bool otherChosen = false;
        for (int other = 1; other < kTaskEditTabCount; ++other)
            otherChosen = otherChosen || (other != tab && chosen[other]);
        a.tabs[tab] = tab == 0 || !otherChosen;
    }

    a.calculateControls = s.calculate;
    a.findControls = s.findReplace;

    a.insertControls = s.insertFilter;
    std::array<bool, kInsertActionCount> insertOffered{};
    insertOffered.fill(s.insertFilter);
    a.insertActions = exclusive(s.insertActions, insertOffered);

    // Dividing by range-rows or range-columns makes a part of each range taken out; with ranges
    // kept in place the page offers merging only.
    const bool d = s.divideMerge;
    const bool byRowsOrColumns = d && (!s.selectByRowAndColumn || s.takeRangesOut);
    const bool byRanges = d && s.selectByRowAndColumn && s.takeRangesOut;
    a.divideActions = exclusive(s.divideActions, {byRowsOrColumns, byRowsOrColumns, byRanges, byRanges, d});
    // The rows and columns per file go with their actions: while another action is checked, or
    // their action cannot be chosen, they are unavailable beside it.
    a.divideBoxes = {a.divideActions[0], a.divideActions[1], d, d, d};
    return a;
}

} // namespace qm
