// Reading numbers from texts and writing them back, the way the engine does everywhere:
// the leading-number rule, the classic 15-digit number-to-text form, and fixed decimals.
// Everything here is locale-independent: the decimal point is always ".".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

// The leading-number rule. Leading blanks and tabs are skipped; an optional sign, digits, one
// "." and an optional exponent (E or D, optional sign, digits) are read; blanks and tabs inside
// the number are ignored ("1 2.5" is 12.5); reading stops at the first character that
// cannot continue the number. "&H" / "&O" (either case) start a hexadecimal / octal whole
// number, read as a non-negative value (no two's-complement wrap). A text that does not
// start with a number gives 0. A magnitude beyond the double range gives +/-infinity; the
// result is never NaN.
double LeadingNumber(std::string_view text);

// Rounds to a whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double value);

// RoundHalfEven, then clamped to [-kWholeNumberLimit, kWholeNumberLimit]; NaN gives 0.
inline constexpr std::int64_t kWholeNumberLimit = std::int64_t(1) << 62;
std::int64_t ToWholeNumber(double value);

// Appends the number-to-text form used between calculation steps: at most 15 significant
// digits, no blanks, no thousands separators, "0." before a fraction; exponent form
// ("1E+15", "1.5E-05") for magnitudes of 1E+15 and more and below 1E-04. Negative zero is
// written "0". `value` must be finite.
void AppendNumberText(double value, std::string& out);

// The value that AppendNumberText's text reads back as (the value rounded to 15 significant
// digits). May overflow to infinity for values next to the double limit.
double RoundToNumberText(double value);

// Appends `value` with exactly `decimals` (>= 1) digits after ".", at least one digit before
// it. The value is taken as its 15 significant digits (the digits of AppendNumberText), which
// are then rounded to `decimals` half away from zero: 0.25 with one decimal gives 0.3, and
// 4.00000000000001E+16 with two gives 40000000000000100.00, not the double's own digits. A
// result that rounds to zero is written without a minus sign. `value` must be finite.
void AppendFixedDecimals(double value, int decimals, std::string& out);

} // namespace qm
