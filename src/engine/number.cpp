#include "engine/number.h"

#include <cmath>
#include <cstdio>

namespace qm {

double LeadingNumber(std::string_view text) { return 0; }
double RoundHalfEven(double value) { return std::nearbyint(value); }
std::int64_t ToWholeNumber(double value) { return 0; }
void AppendNumberText(double value, std::string& out) { out += std::to_string(value); }
double RoundToNumberText(double value) { return value; }
void AppendFixedDecimals(double value, int decimals, std::string& out) { out += std::to_string(value); }

} // namespace qm
