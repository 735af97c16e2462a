/*
 * Builds the steps text of a calculation by appending operator, operand and comma, and decides
 * which typed characters its boxes accept; the functions keep no state between calls.
 */
#include "taskdef/calcstep.h"

#include "taskdef/rangetext.h"

namespace qm {

char CalcOperatorChar(int button)
{
    static constexpr char kOperators[kCalcOperatorCount] = {'+', '-', '*', '/', '^', '%'};
    return button >= 0 && button < kCalcOperatorCount ? kOperators[button] : '\0';
}

std::optional<std::string> ComposeCalcStep(int button, std::string_view operand, std::string& steps)
{
    const char op = CalcOperatorChar(button);
    if (operand.empty() || op == '\0')
        return std::string("Please input a number in the textbox");
    // Button 2 with operand "1.5" turns "+3," into "+3,*1.5,".
    steps += op;
    steps.append(operand);
    steps += ',';
    return std::nullopt;
}

bool CalcKeyAccepted(int box, char32_t ch)
{
    if ((ch >= U'0' && ch <= U'9') || ch == kBackspaceKey)
        return true;
    return ch == U'.' && box >= 1 && box <= 7;
}

} // namespace qm
