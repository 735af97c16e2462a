#include "engine/number.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace qm {

namespace {

// Skipped before a number and ignored anywhere inside it. A lone LF is not among them: it stays
// inside a line, and reading "12<LF>34" as 1234 would join what the user sees as two lines.
inline bool IsNumberBlank(char c)
{
    return c == ' ' || c == '\t';
}

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Significant digits kept for the conversion; more cannot change a correctly rounded double
// except in contrived halfway cases, and it bounds the work per number.
constexpr int kMaxDigits = 800;
// Exponents beyond this are far outside the double range either way.
constexpr std::int64_t kExponentCap = 1000000000;

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

double ReadWholeInBase(std::string_view text, std::size_t i, int base)
{
    double value = 0;
    const std::size_t n = text.size();
    for (;;) {
        while (i < n && IsNumberBlank(text[i]))
            ++i;
        if (i >= n)
            break;
        const char c = text[i];
        int digit;
        if (IsDigit(c))
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        if (digit >= base)
            break;
        value = value * base + digit;
        ++i;
    }
    return value;
}

// The value of digits[0..count) times ten to the power exp10, correctly rounded.
double DigitsValue(const char* digits, int count, std::uint64_t mantissa, std::int64_t exp10)
{
    // Exact operands and one rounding: the classic fast path.
    if (count <= 15 && exp10 >= -22 && exp10 <= 22) {
        const double m = double(mantissa);
        return exp10 >= 0 ? m * kPowersOfTen[exp10] : m / kPowersOfTen[-exp10];
    }
    char buf[kMaxDigits + 32];
    std::memcpy(buf, digits, std::size_t(count));
    char* end = buf + count;
    *end++ = 'e';
    end = std::to_chars(end, buf + sizeof buf, exp10).ptr;
    double value = 0;
    const auto res = std::from_chars(buf, end, value);
    if (res.ec == std::errc::result_out_of_range) {
        // The number lies in [10^(count+exp10-1), 10^(count+exp10)).
        return count + exp10 > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return value;
}

} // namespace

double LeadingNumber(std::string_view text)
{
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n && IsNumberBlank(text[i]))
        ++i;
    if (i + 1 < n && text[i] == '&') {
        const char kind = text[i + 1];
        if (kind == 'H' || kind == 'h')
            return ReadWholeInBase(text, i + 2, 16);
        if (kind == 'O' || kind == 'o')
            return ReadWholeInBase(text, i + 2, 8);
        return 0;
    }

    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    char digits[kMaxDigits];
    int count = 0;               // significant digits kept (leading zeros are not kept)
    std::uint64_t mantissa = 0;  // their value while count <= 19
    std::int64_t exp10 = 0;      // value = digits * 10^exp10
    bool anyDigit = false;
    bool point = false;
    for (;;) {
        while (i < n && IsNumberBlank(text[i]))
            ++i;
        if (i >= n)
            break;
        const char c = text[i];
        if (IsDigit(c)) {
            anyDigit = true;
            if (count == 0 && c == '0') {
                if (point)
                    --exp10;
            } else if (count < kMaxDigits) {
                digits[count++] = c;
                if (count <= 19)
                    mantissa = mantissa * 10 + std::uint64_t(c - '0');
                if (point)
                    --exp10;
            } else if (!point) {
                ++exp10; // an integer digit beyond those kept still scales the value
            }
            ++i;
        } else if (c == '.' && !point) {
            point = true;
            ++i;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return 0;

    // The exponent part counts only when at least one digit follows its letter and sign.
    if (i < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        std::size_t j = i + 1;
        while (j < n && IsNumberBlank(text[j]))
            ++j;
        bool expNegative = false;
        if (j < n && (text[j] == '+' || text[j] == '-')) {
            expNegative = text[j] == '-';
            ++j;
        }
        std::int64_t e = 0;
        bool expDigit = false;
        for (;;) {
            while (j < n && IsNumberBlank(text[j]))
                ++j;
            if (j >= n || !IsDigit(text[j]))
                break;
            expDigit = true;
            if (e < kExponentCap)
                e = e * 10 + (text[j] - '0');
            ++j;
        }
        if (expDigit)
            exp10 += expNegative ? -e : e;
    }

    if (count == 0)
        return negative ? -0.0 : 0.0;
    const double value = DigitsValue(digits, count, mantissa, exp10);
    return negative ? -value : value;
}

double RoundHalfEven(double value)
{
    // By hand rather than nearbyint, so the result never depends on the current rounding mode.
    if (!(std::fabs(value) < 4503599627370496.0)) // 2^52: already whole, or not a number
        return value;
    const std::int64_t whole = std::int64_t(value); // toward zero
    const double frac = value - double(whole);      // exact
    std::int64_t r = whole;
    if (frac > 0.5 || (frac == 0.5 && (whole & 1)))
        ++r;
    else if (frac < -0.5 || (frac == -0.5 && (whole & 1)))
        --r;
    return double(r);
}

std::int64_t ToWholeNumber(double value)
{
    if (std::isnan(value))
        return 0;
    const double r = RoundHalfEven(value);
    if (r >= double(kWholeNumberLimit))
        return kWholeNumberLimit;
    if (r <= -double(kWholeNumberLimit))
        return -kWholeNumberLimit;
    return std::int64_t(r);
}

namespace {

// Whole numbers below 1E+15 are exact and written as they are; this is the common case.
inline bool IsSmallWhole(double value)
{
    return std::fabs(value) < 1e15 && value == double(std::int64_t(value));
}

void AppendWhole(double value, std::string& out)
{
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::int64_t(value));
    out.append(buf, res.ptr);
}

constexpr std::uint64_t kIntPowersOfTen[] = {1ull,
                                             10ull,
                                             100ull,
                                             1000ull,
                                             10000ull,
                                             100000ull,
                                             1000000ull,
                                             10000000ull,
                                             100000000ull,
                                             1000000000ull,
                                             10000000000ull,
                                             100000000000ull,
                                             1000000000000ull,
                                             10000000000000ull,
                                             100000000000000ull,
                                             1000000000000000ull,
                                             10000000000000000ull,
                                             100000000000000000ull,
                                             1000000000000000000ull,
                                             10000000000000000000ull};

// Writes that many decimal digits of v, with leading zeros.
void AppendPadded(std::uint64_t v, int width, std::string& out)
{
    char buf[24];
    char* p = buf + sizeof buf;
    for (int i = 0; i < width; ++i) {
        *--p = char('0' + v % 10);
        v /= 10;
    }
    out.append(p, std::size_t(width));
}

// The magnitude's 15 significant digits as m / 10^k (m from 10^14 to 10^15), in plain double and
// integer arithmetic, for magnitudes from 1E-05 to below 1E+15. False outside that span, or when
// the digit after the fifteenth lies so near a tie that double arithmetic cannot decide it; the
// callers then take the exact road through the text form.
bool SplitFifteenDigits(double magnitude, std::uint64_t& m, int& k)
{
    if (!(magnitude >= 1e-5 && magnitude < 1e15))
        return false;
    // floor(log10) from the binary exponent, to within one, then settled on the table.
    static constexpr double kPowers[] = {1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0,  1e1,  1e2,  1e3,  1e4, 1e5,
                                         1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const int e2 = int((std::bit_cast<std::uint64_t>(magnitude) >> 52) & 0x7FF) - 1023;
    int e = (e2 * 78913) >> 18; // floor(e2 * log10(2))
    e = e < -5 ? -5 : e > 14 ? 14 : e;
    if (magnitude < kPowers[e + 5])
        --e;
    else if (magnitude >= kPowers[e + 6])
        ++e;
    if (e < -5 || e > 14)
        return false;
    k = 14 - e;
    // The product is rounded once: its error is far below the 1/8 kept clear of a tie.
    const double scaled = magnitude * kPowersOfTen[k];
    const std::int64_t whole = std::int64_t(scaled); // positive and below 2^63: toward zero is floor
    const double frac = scaled - double(whole);
    if (std::fabs(frac - 0.5) < 0.125)
        return false;
    m = std::uint64_t(whole) + (frac > 0.5 ? 1 : 0);
    return m >= kIntPowersOfTen[14] && m <= kIntPowersOfTen[15];
}

} // namespace

void AppendNumberText(double value, std::string& out)
{
    if (value == 0) {
        out += '0';
        return;
    }
    if (IsSmallWhole(value)) {
        AppendWhole(value, out);
        return;
    }
    // d.dddddddddddddde+XX: 15 significant digits, correctly rounded.
    char buf[40];
    const char* end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14).ptr;
    const char* p = buf;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[15];
    int count = 0;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.')
            digits[count++] = *p;
    int exp10 = 0;
    std::from_chars(p + 1 + (p[1] == '+'), end, exp10);
    while (count > 1 && digits[count - 1] == '0')
        --count;

    if (negative)
        out += '-';
    if (exp10 >= 15 || exp10 < -4) {
        out += digits[0];
        if (count > 1) {
            out += '.';
            out.append(digits + 1, std::size_t(count - 1));
        }
        out += 'E';
        out += exp10 < 0 ? '-' : '+';
        const int e = exp10 < 0 ? -exp10 : exp10;
        if (e < 10)
            out += '0';
        char ebuf[8];
        out.append(ebuf, std::to_chars(ebuf, ebuf + sizeof ebuf, e).ptr);
    } else if (exp10 >= 0) {
        const int whole = exp10 + 1;
        if (count <= whole) {
            out.append(digits, std::size_t(count));
            out.append(std::size_t(whole - count), '0');
        } else {
            out.append(digits, std::size_t(whole));
            out += '.';
            out.append(digits + whole, std::size_t(count - whole));
        }
    } else {
        out += "0.";
        out.append(std::size_t(-exp10 - 1), '0');
        out.append(digits, std::size_t(count));
    }
}

double RoundToNumberText(double value)
{
    if (!std::isfinite(value) || IsSmallWhole(value))
        return value;
    std::uint64_t m;
    int k;
    if (SplitFifteenDigits(std::fabs(value), m, k))
        return std::copysign(double(m) / kPowersOfTen[k], value); // m and 10^k exact: one rounding
    char buf[40];
    const char* end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14).ptr;
    double back = 0;
    const auto res = std::from_chars(buf, end, back);
    if (res.ec == std::errc::result_out_of_range)
        return value > 0 ? std::numeric_limits<double>::infinity()
                         : -std::numeric_limits<double>::infinity();
    return back;
}

void AppendFixedDecimals(double value, int decimals, std::string& out)
{
    if (decimals < 1)
        decimals = 1;
    const double magnitude = std::fabs(value);
    std::uint64_t m;
    int k;
    if (SplitFifteenDigits(magnitude, m, k) && double(m) / kPowersOfTen[k] == magnitude) {
        // The value is the double of the decimal m / 10^k, so that is its shortest text (two
        // decimals of 15 digits never share a double): round it in integers.
        std::uint64_t whole, frac;
        int fracDigits = decimals;
        if (k <= decimals) {
            whole = m / kIntPowersOfTen[k];
            frac = m % kIntPowersOfTen[k];
            fracDigits = k;
        } else {
            const std::uint64_t unit = kIntPowersOfTen[k - decimals];
            std::uint64_t q = m / unit;
            if (m % unit >= unit / 2)
                ++q; // half away from zero
            whole = q / kIntPowersOfTen[decimals];
            frac = q % kIntPowersOfTen[decimals];
        }
        if (value < 0 && (whole != 0 || frac != 0))
            out += '-';
        char buf[24];
        out.append(buf, std::to_chars(buf, buf + sizeof buf, whole).ptr);
        out += '.';
        AppendPadded(frac, fracDigits, out);
        out.append(std::size_t(decimals - fracDigits), '0');
        return;
    }
    // The shortest decimal text that reads back as the value: rounding is done on it, so the
    // decimal 0.25 rounds up although its double lies a hair below.
    char buf[400];
    const char* end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed).ptr;
    const char* p = buf;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    const char* point = static_cast<const char*>(std::memchr(p, '.', std::size_t(end - p)));
    const char* intEnd = point ? point : end;
    const char* frac = point ? point + 1 : end;
    const std::size_t fracLen = std::size_t(end - frac);

    // digits = integer digits followed by exactly `decimals` fraction digits, one spare slot in
    // front for a carry.
    const std::size_t intLen = std::size_t(intEnd - p);
    const std::size_t total = intLen + std::size_t(decimals);
    char work[400 + 64];
    char* digits = work + 1;
    std::memcpy(digits, p, intLen);
    for (std::size_t k = 0; k < std::size_t(decimals); ++k)
        digits[intLen + k] = k < fracLen ? frac[k] : '0';
    char* first = digits;
    std::size_t len = total;
    if (fracLen > std::size_t(decimals) && frac[decimals] >= '5') {
        std::size_t k = total;
        while (k > 0) {
            --k;
            if (digits[k] == '9') {
                digits[k] = '0';
            } else {
                ++digits[k];
                break;
            }
            if (k == 0) {
                *--first = '1';
                ++len;
            }
        }
    }
    bool allZero = true;
    for (std::size_t k = 0; k < len && allZero; ++k)
        allZero = first[k] == '0';
    if (negative && !allZero)
        out += '-';
    const std::size_t wholeLen = len - std::size_t(decimals);
    out.append(first, wholeLen);
    out += '.';
    out.append(first + wholeLen, std::size_t(decimals));
}

} // namespace qm
