#include "engine/calc.h"

#include "taskdef/tasksettings.h"

namespace qm {

CalcPlan::CalcPlan(std::string_view calcSteps, std::string_view decimalPlaces, std::string_view alignment) {}
CalcPlan::CalcPlan(const TaskSettings& settings)
    : CalcPlan(settings.calcSteps, settings.decimalPlaces, settings.alignment) {}
bool CalcSteps(const CalcPlan& plan, std::string_view text, std::string& out) { out.append(text); return false; }
void CalcPadded(const CalcPlan& plan, std::string_view text, std::int64_t width, std::string& out) { CalcSteps(plan, text, out); }
void CalcInPlace(const CalcPlan& plan, const ColumnSelection& columns, std::string_view line, std::string& out) { out.append(line); }
void CalcTakenOut(const CalcPlan& plan, const ColumnSelection& columns, std::string_view line, std::string& out) {}

} // namespace qm
