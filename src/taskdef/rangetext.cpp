#include "taskdef/rangetext.h"

#include "text/number.h"
#include "text/regex.h"

#include <vector>

namespace qm {

KeyVerdict RangeKeyFilter(RangeBox box, char32_t ch)
{
    if ((ch >= U'0' && ch <= U'9') || ch == U'-' || ch == U',' || ch == kBackspaceKey)
        return KeyVerdict::Accept;
    if (ch == kEnterKey && box == RangeBox::Row)
        return KeyVerdict::FocusColumnBox;
    return KeyVerdict::Swallow;
}

std::string TidyRangeText(std::string_view text)
{
    struct Step { std::string_view pattern, replacement; };
    static constexpr Step kSteps[] = {
        {"-{2,}", "-"},
        {",{2,}", ","},
        {",-{1,}|-,{1,}|-,-{1,}|,-,{1,}", ","},
        {",{2,}", ","},
        {",-{1,}|-,{1,}|-,-{1,}|,-,{1,}", ","},
        {"^,|^-|,$|-$", ""},
        {"^0", "1"},
        {"\\f+|\\n+|\\r+|\\t+|\\v+", ""},
    };
    std::string result(text);
    for (const Step& s : kSteps)
        result = RegexReplaceAll(result, s.pattern, s.replacement, /*multiLine=*/true);
    return result;
}

std::optional<std::string> CheckRangeText(RangeBox box, std::string_view tidied)
{
    std::vector<std::string_view> pieces;
    std::vector<double> values;
    if (!tidied.empty()) {
        std::size_t start = 0;
        for (std::size_t i = 0; i <= tidied.size(); ++i) {
            if (i == tidied.size() || tidied[i] == ',' || tidied[i] == '-') {
                pieces.push_back(tidied.substr(start, i - start));
                // Read as the run reads a range item, so that what passes here is what the run
                // relies on (a pasted " 20" is 20 there, and must not count as 0 here).
                values.push_back(LeadingNumber(pieces.back()));
                start = i + 1;
            }
        }
    }
    const std::size_t n = pieces.size();
    if (n < 2)
        return std::nullopt;

    // Every number must be at least every earlier start and end. Rather than comparing each pair
    // (quadratic on a long pasted text), the smallest value from each position on tells at once
    // whether a later piece falls; only then is the first such piece looked for.
    std::vector<double> suffixMin(n + 1);
    suffixMin[n] = 0;
    for (std::size_t k = n; k-- > 0;)
        suffixMin[k] = k + 1 == n ? values[k] : std::min(values[k], suffixMin[k + 1]);

    auto message = [&](std::size_t i, std::size_t j) {
        std::string m = box == RangeBox::Row ? "row range error:" : "column range error:";
        m.append(pieces[i]).append(" was bigger than ").append(pieces[j]);
        return m;
    };
    auto firstBelow = [&](std::size_t from, double v) -> std::optional<std::size_t> {
        if (from >= n || !(suffixMin[from] < v))
            return std::nullopt;
        for (std::size_t j = from; j < n; ++j)
            if (values[j] < v)
                return j;
        return std::nullopt;
    };

    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double v = values[i];
        if (i % 2 == 0) {
            // The end of a range may be one less than its start: an insertion point.
            if (values[i + 1] + 1 < v)
                return message(i, i + 1);
            if (const auto j = firstBelow(i + 2, v))
                return message(i, *j);
        } else if (const auto j = firstBelow(i + 1, v)) {
            return message(i, *j);
        }
    }
    return std::nullopt;
}

} // namespace qm
