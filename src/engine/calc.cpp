#include "engine/calc.h"

#include "text/number.h"
#include "taskdef/tasksettings.h"

#include <cmath>
#include <cstdint>

namespace qm {

namespace {

constexpr int kMaxDecimals = 14;
constexpr double kLongMin = -2147483648.0;
constexpr double kLongMax = 2147483647.0;

inline bool IsOperator(char c)
{
    return c == '+' || c == '-' || c == '*' || c == '/' || c == '^' || c == '%';
}

// One step; false when it has no finite result.
bool ApplyStep(const CalcStep& step, double x, double& result)
{
    const double y = step.operand;
    switch (step.op) {
    case '+':
        result = x + y;
        break;
    case '-':
        result = x - y;
        break;
    case '*':
        result = x * y;
        break;
    case '/':
        if (y == 0)
            return false;
        result = x / y;
        break;
    case '^':
        result = std::pow(x, y); // NaN for a negative base and a fraction, infinity for 0^-1
        break;
    case '%': {
        // Both operands rounded half to even to whole numbers of 32 bits; the sign of the
        // remainder is that of x.
        const double a = RoundHalfEven(x);
        const double b = RoundHalfEven(y);
        if (!(a >= kLongMin && a <= kLongMax && b >= kLongMin && b <= kLongMax) || b == 0)
            return false;
        result = std::fmod(a, b);
        break;
    }
    default:
        return false;
    }
    return std::isfinite(result);
}

} // namespace

CalcPlan::CalcPlan(std::string_view calcSteps, std::string_view decimalPlaces, std::string_view alignment)
{
    // Every item but the last is a step: the editor ends the text with ",", so the last item is
    // normally empty.
    std::size_t start = 0;
    for (;;) {
        const std::size_t sep = calcSteps.find(',', start);
        if (sep == std::string_view::npos)
            break;
        const std::string_view item = calcSteps.substr(start, sep - start);
        CalcStep step;
        if (!item.empty() && IsOperator(item[0])) {
            step.op = item[0];
            step.operand = LeadingNumber(item.substr(1));
        }
        m_steps.push_back(step);
        start = sep + 1;
    }
    const std::int64_t n = ToWholeNumber(LeadingNumber(decimalPlaces));
    m_decimals = n <= 0 ? 0 : n > kMaxDecimals ? kMaxDecimals : int(n);
    m_alignLeft = alignment == "Left";
}

CalcPlan::CalcPlan(const TaskSettings& settings)
    : CalcPlan(settings.calcSteps, settings.decimalPlaces, settings.alignment)
{
}

namespace {

// RoundToNumberText, with its common case inline: a whole number below 1E+15 is its own text.
inline double CarriedValue(double result)
{
    if (std::fabs(result) < 1e15 && result == double(std::int64_t(result)))
        return result;
    return RoundToNumberText(result);
}

// The value of the final current text; false when some step, or the number itself, has no
// finite value.
bool Evaluate(const CalcPlan& plan, std::string_view text, double& value)
{
    // The current text between steps is the 15-digit text form of the last result; reading it
    // back gives exactly RoundToNumberText of the result, so the value is carried instead.
    enum class Current { Given, Empty, Result } current = Current::Given;
    value = 0;
    for (const CalcStep& step : plan.steps()) {
        if (step.op == 0) {
            // No result: the previous step's text stays, or the empty text before any.
            if (current == Current::Given) {
                current = Current::Empty;
                value = 0;
            }
            continue;
        }
        const double x = current == Current::Given ? LeadingNumber(text) : value;
        double result;
        if (!ApplyStep(step, x, result))
            return false;
        value = CarriedValue(result);
        if (!std::isfinite(value))
            return false;
        current = Current::Result;
    }
    if (current == Current::Given)
        value = LeadingNumber(text);
    return std::isfinite(value);
}

} // namespace

bool CalcSteps(const CalcPlan& plan, std::string_view text, std::string& out)
{
    double value;
    if (!Evaluate(plan, text, value)) {
        out.append(text);
        return false;
    }
    if (plan.decimals() == 0)
        AppendNumberText(RoundHalfEven(value), out);
    else
        AppendFixedDecimals(value, plan.decimals(), out);
    return true;
}

namespace {

// As CalcSteps, then padded to `width` characters.
void CalcPadded(const CalcPlan& plan, std::string_view text, std::int64_t width, std::string& out)
{
    const std::size_t before = out.size();
    if (!CalcSteps(plan, text, out))
        return;
    // A calculated result is ASCII: its bytes are its characters.
    const std::int64_t length = std::int64_t(out.size() - before);
    if (length >= width)
        return;
    const std::size_t fill = std::size_t(width - length);
    if (plan.alignLeft())
        out.append(fill, ' ');
    else
        out.insert(before, fill, ' ');
}

struct CalcTreatment {
    const CalcPlan& plan;
    void operator()(std::string_view text, const ColumnPiece& piece, std::string& out) const
    {
        if (piece.wholeLine)
            CalcSteps(plan, text, out);
        else
            CalcPadded(plan, text, piece.width, out);
    }
};

} // namespace

void CalcInPlace(const CalcPlan& plan, const ColumnSelection& columns, std::string_view line,
                 std::string& out, const TextEncoding& encoding)
{
    TreatColumnsInPlace(columns, line, out, CalcTreatment{plan}, encoding);
}

void CalcTakenOut(const CalcPlan& plan, const ColumnSelection& columns, std::string_view line,
                  std::string& out, const TextEncoding& encoding)
{
    TreatColumnsTakenOut(columns, line, out, CalcTreatment{plan}, encoding);
}

} // namespace qm
