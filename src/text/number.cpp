#include "text/number.h"

#include "base/simd.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace qm {

namespace {

// Skipped before a number and ignored anywhere inside it. A lone LF is not among them: it stays
// inside a line, and reading "12<LF>34" as 1234 would join what the user sees as two lines.
// Whether digits are read and written eight at a time in one register (a little-endian
// processor, and not the portable path); the portable path takes one digit at a time.
const bool g_wordDigits = std::endian::native == std::endian::little && ActiveSimdPath() != SimdPath::Scalar;

inline bool IsNumberBlank(char c)
{
    return c == ' ' || c == '\t';
}

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Significant digits kept for the conversion (the halfway point between two doubles has at most
// 767); it bounds the work per number, and the digits beyond it are summed up in one.
constexpr int kMaxDigits = 800;
// Exponents beyond this are far outside the double range either way.
constexpr std::int64_t kExponentCap = 1000000000;

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

double ReadWholeInBase(std::string_view text, std::size_t i, int base)
{
    // The digits are exact in 64 bits until the value reaches 2^60. Digits after that only scale
    // it and decide its rounding: they lie below the lowest of its 61 or more bits, far below the
    // 53 a double keeps, so a single bit that says whether any of them was not zero rounds it
    // exactly as the whole number would round.
    const int bitsPerDigit = base == 16 ? 4 : 3;
    std::uint64_t value = 0;
    int shift = 0;
    bool sticky = false;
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
        if (value < (std::uint64_t(1) << 60)) {
            value = value << bitsPerDigit | std::uint64_t(digit);
        } else {
            sticky = sticky || digit != 0;
            if (shift < 4096) // far beyond the double range already
                shift += bitsPerDigit;
        }
        ++i;
    }
    return std::ldexp(double(value | (sticky ? 1 : 0)), shift);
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

// The exponent part of a number, with `p` just past its letter: optional blanks, sign and digits
// (blanks ignored among them). False, and `p` unchanged, when no digit follows: the letter then
// ends the number. The exponent is capped far outside the double range.
inline bool ReadExponent(const char*& p, const char* end, std::int64_t& exponent)
{
    const char* q = p;
    while (q < end && IsNumberBlank(*q))
        ++q;
    bool negative = false;
    if (q < end && (*q == '+' || *q == '-')) {
        negative = *q == '-';
        ++q;
    }
    std::int64_t e = 0;
    bool digit = false;
    for (;;) {
        while (q < end && IsNumberBlank(*q))
            ++q;
        if (q >= end || !IsDigit(*q))
            break;
        digit = true;
        if (e < kExponentCap)
            e = e * 10 + (*q - '0');
        ++q;
    }
    if (!digit)
        return false;
    p = q;
    exponent = negative ? -e : e;
    return true;
}

inline bool IsExponentLetter(char c)
{
    return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

// The plain digits at p (of the eight bytes there, which must exist), their count, and in
// `value` what they read as: eight bytes tested and converted at once, since most numbers are a
// short run of digits. Little-endian only.
inline int LeadingDigitRun(const char* p, std::uint64_t& value)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    std::uint64_t chunk;
    std::memcpy(&chunk, p, 8);
    // A byte is a digit when its high half is 3 and stays 3 after adding 6. A carry out of a byte
    // only reaches the bytes after it, and those do not count once that byte is not a digit.
    const std::uint64_t high = chunk & (0xF0 * kOnes);
    const std::uint64_t highPlus6 = (chunk + 0x06 * kOnes) & (0xF0 * kOnes);
    const std::uint64_t other = (high ^ (0x30 * kOnes)) | (highPlus6 ^ (0x30 * kOnes));
    // The top bit of every byte of `other` that is not zero, without carries between bytes.
    const std::uint64_t flags = (((other & (0x7F * kOnes)) + 0x7F * kOnes) | other) & (0x80 * kOnes);
    const int run = std::countr_zero(flags) >> 3; // 8 when all eight are digits
    if (run == 0) {
        value = 0;
        return 0;
    }
    // The digits moved to the end, behind zeros, and read as one eight-digit number.
    std::uint64_t v = (chunk - 0x30 * kOnes) << (8 * (8 - run));
    v = v * 10 + (v >> 8);
    v = ((v & 0x000000FF000000FFull) * 0x000F424000000064ull +
         ((v >> 16) & 0x000000FF000000FFull) * 0x0000271000000001ull) >> 32;
    value = v;
    return run;
}

// The common case of the leading-number rule without the digit buffer: a mantissa of at most 19
// digits that is exact as a double (below 2^53) and a power of ten of at most 22, whose product
// or quotient is rounded once and so is the correctly rounded value (Clinger's fast path, the
// same result as the exact reader). False for anything else (&H/&O, longer or larger mantissas,
// larger exponents); the exact reader then reads the text from its start.
inline bool FastLeadingNumber(std::string_view text, double& value)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end && IsNumberBlank(*p))
        ++p;
    if (p < end && *p == '&')
        return false;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    std::uint64_t mantissa = 0;
    int digits = 0;
    if (g_wordDigits && end - p >= 8) {
        const int run = LeadingDigitRun(p, mantissa);
        digits = run;
        p += run;
    }
    int digitsBeforePoint = -1; // until a point is read
    while (p < end) {
        const unsigned d = unsigned(static_cast<unsigned char>(*p)) - unsigned('0');
        if (d <= 9) {
            if (++digits > 19)
                return false; // beyond what the mantissa holds
            mantissa = mantissa * 10 + d;
        } else if (*p == '.' && digitsBeforePoint < 0) {
            digitsBeforePoint = digits;
        } else if (!IsNumberBlank(*p)) {
            break;
        }
        ++p;
    }
    std::int64_t exp10 = digitsBeforePoint < 0 ? 0 : digitsBeforePoint - digits;
    if (digits == 0) {
        value = 0;
        return true;
    }
    if (p < end && IsExponentLetter(*p)) {
        ++p;
        std::int64_t e;
        if (ReadExponent(p, end, e))
            exp10 += e;
    }
    if (mantissa == 0) {
        value = negative ? -0.0 : 0.0;
        return true;
    }
    if (mantissa > (std::uint64_t(1) << 53) || exp10 < -22 || exp10 > 22)
        return false;
    const double m = double(mantissa);
    value = exp10 >= 0 ? m * kPowersOfTen[exp10] : m / kPowersOfTen[-exp10];
    if (negative)
        value = -value;
    return true;
}

// The leading-number rule in full, for every number: the digits are kept and converted exactly.
double ExactLeadingNumber(std::string_view text)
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

    char digits[kMaxDigits + 1];
    int count = 0;               // significant digits kept (leading zeros are not kept)
    std::uint64_t mantissa = 0;  // their value while count <= 19
    std::int64_t exp10 = 0;      // value = digits * 10^exp10
    bool anyDigit = false;
    bool point = false;
    bool dropped = false;        // a digit beyond those kept was not zero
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
            } else {
                dropped = dropped || c != '0';
                if (!point)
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
    if (i < n && IsExponentLetter(text[i])) {
        const char* p = text.data() + i + 1;
        std::int64_t e;
        if (ReadExponent(p, text.data() + n, e))
            exp10 += e;
    }

    if (count == 0)
        return negative ? -0.0 : 0.0;
    if (dropped) {
        // The value lies above the digits kept, and below the next value they can write. A final
        // 1 puts it there: no halfway point between two doubles has that many digits, so only a
        // tie the kept digits write exactly can change, and it changes as the whole number would.
        digits[count++] = '1';
        --exp10;
    }
    const double value = DigitsValue(digits, count, mantissa, exp10);
    return negative ? -value : value;
}

} // namespace

double LeadingNumber(std::string_view text)
{
    double value;
    if (FastLeadingNumber(text, value))
        return value;
    return ExactLeadingNumber(text);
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

// The eight decimal digits of v (below 10^8) as characters, the first in the lowest byte, worked
// out in lanes of one register: 4 + 4 digits, then 2 + 2 in each half, then 1 + 1 in each pair.
// Each lane's products stay inside the lane, and the shifted-in bits of the next lane are masked.
inline std::uint64_t EightDigitChars(std::uint32_t v)
{
    const std::uint64_t halves = (v / 10000) | (std::uint64_t(v % 10000) << 32);
    const std::uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007Full; // x / 100 for x < 10^4
    const std::uint64_t pairs = hundreds | ((halves - hundreds * 100) << 16);
    const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000Full; // x / 10 for x < 100
    return (tens | ((pairs - tens * 10) << 8)) + 0x3030303030303030ull;
}

// The number of decimal digits of v, 1 for 0.
inline int DecimalDigitCount(std::uint64_t v)
{
    v |= 1; // the same count, and a defined countl_zero
    const int guess = ((64 - std::countl_zero(v)) * 1233) >> 12; // digits of 2^bits - 1, or one fewer
    return guess + (v >= kIntPowersOfTen[guess] ? 1 : 0);
}

// Appends q / 10^decimals, ".", and the last `decimals` digits of q, for q below 10^16 and
// decimals from 1 to 15, with a minus sign first if asked. The digits are made in registers, with
// no loop over them; a text of up to 16 characters is put together there too and stored at once,
// because copying out what several narrow stores have just written stalls the load.
void AppendWideWithPoint(std::uint64_t q, int decimals, bool minus, std::string& out);

inline void AppendWithPoint(std::uint64_t q, int decimals, bool minus, std::string& out)
{
    if (q < 100000000 && decimals <= 7) {
        // The usual case, in one register: at most eight digits with the point inside them.
        const std::uint64_t digits = EightDigitChars(std::uint32_t(q));
        const int count = DecimalDigitCount(q) - decimals;
        const int wholeDigits = count < 1 ? 1 : count;                        // at most 8 - decimals
        const std::uint64_t shown = digits >> (8 * (8 - decimals - wholeDigits)); // no leading zeros
        const std::uint64_t wholeMask = (std::uint64_t(1) << (8 * wholeDigits)) - 1;
        std::uint64_t low = (shown & wholeMask) | (std::uint64_t('.') << (8 * wholeDigits)) |
                            ((shown & ~wholeMask) << 8);
        std::uint64_t high = shown >> 56; // the last digit, when the point pushed it out of `low`
        if (minus) {
            high = (high << 8) | (low >> 56);
            low = (low << 8) | std::uint64_t('-');
        }
        const std::size_t at = out.size();
        char buf[16];
        std::memcpy(buf, &low, 8);
        std::memcpy(buf + 8, &high, 8);
        out.append(buf, 16); // copied as stored, then cut (see below)
        out.resize(at + (minus ? 1 : 0) + std::size_t(wholeDigits + 1 + decimals));
        return;
    }
    AppendWideWithPoint(q, decimals, minus, out);
}

// AppendWithPoint for more than eight digits or seven decimals, in a register pair. Kept out of
// line so that the usual case needs few registers.
[[gnu::noinline]] void AppendWideWithPoint(std::uint64_t q, int decimals, bool minus, std::string& out)
{
    using Chars = unsigned __int128; // sixteen characters, the first in the lowest byte (GCC, Clang)
    constexpr std::uint64_t kEightZeros = 0x3030303030303030ull;
    const bool small = q < 100000000;
    const std::uint64_t high = small ? kEightZeros : EightDigitChars(std::uint32_t(q / 100000000));
    const std::uint64_t low = EightDigitChars(std::uint32_t(small ? q : q % 100000000));
    Chars chars = Chars(high) | (Chars(low) << 64);
    const int count = DecimalDigitCount(q) - decimals;
    const int wholeDigits = count < 1 ? 1 : count; // at most 16 - decimals
    chars >>= 8 * (16 - decimals - wholeDigits);   // drop the leading zeros
    const std::size_t length = (minus ? 1 : 0) + std::size_t(wholeDigits + 1 + decimals);
    char buf[48];
    if (length <= 16) {
        const Chars wholeMask = (Chars(1) << (8 * wholeDigits)) - 1;
        Chars text = (chars & wholeMask) | (Chars('.') << (8 * wholeDigits)) | ((chars & ~wholeMask) << 8);
        if (minus)
            text = (text << 8) | Chars('-');
        std::memcpy(buf, &text, 16);
        // Sixteen bytes copied as they were stored, then cut: a copy of `length` bytes would read
        // a word that straddles the two stores.
        const std::size_t at = out.size();
        out.append(buf, 16);
        out.resize(at + length);
        return;
    }
    char* p = buf;
    *p = '-';
    p += minus ? 1 : 0;
    std::memcpy(p, &chars, 16);
    p[wholeDigits] = '.';
    const Chars fraction = chars >> (8 * wholeDigits);
    std::memcpy(p + wholeDigits + 1, &fraction, 16);
    out.append(buf, length);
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

namespace {

// Appends the decimal digits[0..count) x 10^(exp10 + 1 - count), that is d.ddd x 10^exp10,
// rounded to `decimals` digits after the point, halves away from zero. `count` is at most 15.
void AppendDigitsFixed(const char* digits, int count, int exp10, int decimals, bool negative,
                       std::string& out)
{
    // The digits placed on a grid of integer and fraction positions, one spare slot in front
    // for a carry. Whole digits beyond the given ones are zeros; so are the missing decimals.
    const int wholeDigits = exp10 >= 0 ? exp10 + 1 : 0;
    const int leadingFractionZeros = exp10 >= 0 ? 0 : -exp10 - 1;
    char work[400];
    char* grid = work + 1;
    const int gridLength = (wholeDigits > 0 ? wholeDigits : 1) + decimals;
    const int wholeSlots = wholeDigits > 0 ? wholeDigits : 1;
    std::memset(grid, '0', std::size_t(gridLength));
    bool roundUp = false;
    for (int i = 0; i < count; ++i) {
        // Position of digit i on the grid: whole slots first, then the fraction.
        const int at = wholeDigits > 0 ? i : wholeSlots + leadingFractionZeros + i;
        if (at < gridLength)
            grid[at] = digits[i];
        else if (at == gridLength)
            roundUp = digits[i] >= '5'; // the first digit dropped decides: halves go up
    }
    char* first = grid;
    int length = gridLength;
    if (roundUp) {
        int k = gridLength;
        while (k > 0) {
            --k;
            if (grid[k] == '9') {
                grid[k] = '0';
                if (k == 0) {
                    *--first = '1';
                    ++length;
                }
            } else {
                ++grid[k];
                break;
            }
        }
    }
    bool allZero = true;
    for (int k = 0; k < length && allZero; ++k)
        allZero = first[k] == '0';
    if (negative && !allZero)
        out += '-';
    out.append(first, std::size_t(length - decimals));
    out += '.';
    out.append(first + length - decimals, std::size_t(decimals));
}

// AppendFixedDecimals for what the one-multiplication road cannot decide: near a tie, large
// numbers, very small or very large magnitudes. Works on the same 15 significant digits as the
// text form between calculation steps.
[[gnu::noinline]] void AppendFixedDecimalsExactly(double value, int decimals, std::string& out)
{
    const double magnitude = std::fabs(value);
    std::uint64_t m;
    int k;
    if (SplitFifteenDigits(magnitude, m, k)) {
        // The 15 digits as m / 10^k: rounded in integers.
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
    // d.dddddddddddddde+XX: the 15 significant digits, correctly rounded from the double.
    char buf[40];
    const char* end = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 14).ptr;
    char digits[15];
    int count = 0;
    const char* p = buf;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.')
            digits[count++] = *p;
    int exp10 = 0;
    std::from_chars(p + 1 + (p[1] == '+'), end, exp10);
    while (count > 1 && digits[count - 1] == '0')
        --count;
    AppendDigitsFixed(digits, count, exp10, decimals, value < 0, out);
}

} // namespace

void AppendFixedDecimals(double value, int decimals, std::string& out)
{
    if (decimals < 1)
        decimals = 1;
    if (g_wordDigits && decimals <= 15) {
        // The common case, in one multiplication. The result has at most 15 significant digits
        // when `scaled` is below 1E+15; it then equals the rounding of the value's 15-digit
        // decimal unless a half lies between the two. That decimal is within half a unit of its
        // 15th digit of the value, at most 5E-15 * scaled here, and the product within 2^-53 *
        // scaled of the exact one: a `scaled` farther than their sum from a half rounds alike
        // both ways, and there is no tie to decide.
        const double scaled = std::fabs(value) * kPowersOfTen[decimals];
        if (scaled < 1e15) {
            const std::int64_t whole = std::int64_t(scaled); // toward zero is floor here
            const double frac = scaled - double(whole);       // exact
            if (std::fabs(frac - 0.5) > scaled * 6e-15) {
                const auto q = std::uint64_t(std::int64_t(scaled + 0.5)); // exact sum, and not a tie
                AppendWithPoint(q, decimals, value < 0 && q != 0, out);
                return;
            }
        }
    }
    AppendFixedDecimalsExactly(value, decimals, out);
}

} // namespace qm
