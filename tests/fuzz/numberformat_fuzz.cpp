// libFuzzer: -max_len=64
// The number formatters against exact decimal conversion: every double is an exact decimal
// (m * 2^e), written out here digit by digit in big-integer arithmetic and rounded by hand.
// - AppendNumberText: the 15 significant digits of the exact value (halves to even, which only an
//   exact 16-digit value can be), in plain or exponent form;
// - RoundToNumberText: the value that text reads back as;
// - AppendFixedDecimals: the 15-digit text rounded to n decimals, halves away from zero, for the
//   values as read (up to 17 digits) and for the 15-digit values a calculation step leaves.
// - RoundHalfEven against the C library's rounding to nearest, ties to even.
#include "fuzzinput.h"
#include "text/number.h"

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// |v| as an exact decimal: v = digits * 10^scale, digits without leading zeros.
struct Decimal {
    std::string digits;
    int scale = 0;
    // The power of ten of the first digit.
    int exponent() const { return int(digits.size()) - 1 + scale; }
};

// A big whole number in limbs of nine decimal digits, the lowest first.
struct Big {
    std::vector<std::uint64_t> limbs{0};
    void multiply(std::uint64_t factor)
    {
        std::uint64_t carry = 0;
        for (std::uint64_t& limb : limbs) {
            const std::uint64_t v = limb * factor + carry;
            limb = v % 1000000000;
            carry = v / 1000000000;
        }
        while (carry) {
            limbs.push_back(carry % 1000000000);
            carry /= 1000000000;
        }
    }
    std::string text() const
    {
        std::string out = std::to_string(limbs.back());
        for (std::size_t i = limbs.size() - 1; i-- > 0;) {
            const std::string part = std::to_string(limbs[i]);
            out += std::string(9 - part.size(), '0') + part;
        }
        return out;
    }
};

Decimal ExactDecimal(double value)
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(std::fabs(value));
    const int biased = int(bits >> 52);
    std::uint64_t m = bits & ((std::uint64_t(1) << 52) - 1);
    int e2 = -1074;
    if (biased != 0) {
        m |= std::uint64_t(1) << 52;
        e2 = biased - 1075;
    }
    Big big;
    big.limbs = {m % 1000000000, m / 1000000000 % 1000000000, m / 1000000000000000000};
    while (big.limbs.size() > 1 && big.limbs.back() == 0)
        big.limbs.pop_back();
    Decimal d;
    // Powers taken a few at a time: a limb times 2^30 or 5^13 still fits in 64 bits.
    const auto power = [&](std::uint64_t base, int count, int step) {
        std::uint64_t chunk = 1;
        for (int k = 0; k < step; ++k)
            chunk *= base;
        for (; count >= step; count -= step)
            big.multiply(chunk);
        for (; count > 0; --count)
            big.multiply(base);
    };
    if (e2 >= 0) {
        power(2, e2, 30);
    } else {
        // m * 2^e2 = m * 5^-e2 / 10^-e2
        power(5, -e2, 13);
        d.scale = e2;
    }
    d.digits = big.text();
    while (d.digits.size() > 1 && d.digits.back() == '0') {
        d.digits.pop_back();
        ++d.scale;
    }
    return d;
}

// The first `count` significant digits, rounded: halves to even, or away from zero.
Decimal RoundSignificant(Decimal d, std::size_t count, bool halfAway)
{
    if (d.digits.size() <= count)
        return d;
    const std::string rest = d.digits.substr(count);
    std::string kept = d.digits.substr(0, count);
    d.scale += int(d.digits.size() - count);
    const bool above = rest[0] > '5' || (rest[0] == '5' && rest.find_first_not_of('0', 1) != std::string::npos);
    const bool tie = rest[0] == '5' && !above;
    const bool up = above || (tie && (halfAway || ((kept.back() - '0') & 1)));
    if (up) {
        int k = int(kept.size()) - 1;
        while (k >= 0 && kept[k] == '9')
            kept[k--] = '0';
        if (k < 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[k];
    }
    while (kept.size() > 1 && kept.back() == '0') {
        kept.pop_back();
        ++d.scale;
    }
    d.digits = kept;
    return d;
}

// The 15 significant digits of the exact value, halves to even.
Decimal FifteenDigits(double value)
{
    return value == 0 ? Decimal{"0", 0} : RoundSignificant(ExactDecimal(value), 15, false);
}

std::string NumberText(double value)
{
    if (value == 0)
        return "0";
    const Decimal d = FifteenDigits(value);
    std::string out = value < 0 ? "-" : "";
    const int e = d.exponent();
    if (e >= 15 || e < -4) {
        out += d.digits[0];
        if (d.digits.size() > 1)
            out += "." + d.digits.substr(1);
        const std::string power = std::to_string(std::abs(e));
        out += std::string("E") + (e < 0 ? "-" : "+") + (power.size() < 2 ? "0" : "") + power;
    } else if (e >= 0) {
        std::string whole = d.digits.substr(0, std::min<std::size_t>(d.digits.size(), std::size_t(e) + 1));
        whole += std::string(std::size_t(e) + 1 - whole.size(), '0');
        out += whole;
        if (d.digits.size() > std::size_t(e) + 1)
            out += "." + d.digits.substr(std::size_t(e) + 1);
    } else {
        out += "0." + std::string(std::size_t(-e - 1), '0') + d.digits;
    }
    return out;
}

// The 15-digit text `d` of `value` with exactly `decimals` digits after the point, halves away
// from zero.
std::string FixedDecimals(double value, Decimal d, int decimals)
{
    // Digits down to the last decimal kept: round at that place.
    const int keep = d.exponent() + 1 + decimals;
    if (keep <= 0) {
        // Every digit lies below the last decimal: the result is 0 or one unit of it.
        const bool up = keep == 0 && d.digits[0] >= '5';
        d = up ? Decimal{"1", -decimals} : Decimal{"0", 0};
    } else {
        d = RoundSignificant(d, std::size_t(keep), true);
    }
    // The digits as a whole number of units of the last decimal.
    std::string units = d.digits == "0" ? "0" : d.digits + std::string(std::size_t(d.scale + decimals), '0');
    if (units.size() < std::size_t(decimals) + 1)
        units.insert(0, std::size_t(decimals) + 1 - units.size(), '0');
    const bool zero = units.find_first_not_of('0') == std::string::npos;
    return (value < 0 && !zero ? "-" : "") + units.substr(0, units.size() - decimals) + "." +
           units.substr(units.size() - decimals);
}

std::string Shown(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

void SameDouble(const char* what, double value, double expected, double got)
{
    if (std::bit_cast<std::uint64_t>(expected) != std::bit_cast<std::uint64_t>(got))
        fuzz::Fail((std::string(what) + " of " + Shown(value)).c_str(), Shown(expected), Shown(got));
}

double ValueFrom(fuzz::Input& in)
{
    const unsigned mode = in.below(4);
    std::uint64_t bits = 0;
    for (int k = 0; k < 8; ++k)
        bits = bits << 8 | in.byte();
    switch (mode) {
    case 0:
        return std::bit_cast<double>(bits);
    case 1: // a whole number over a power of ten, as numbers in files are
        return double(std::int64_t(bits >> (in.below(64)))) / std::pow(10.0, double(in.below(23)));
    case 2: { // up to 17 decimal digits
        std::string text = std::to_string(bits % 100000000000000000ull) + "e" + std::to_string(int(in.below(60)) - 40);
        return (bits >> 63 ? -1 : 1) * std::strtod(text.c_str(), nullptr);
    }
    default: // halves and near-halves of the fixed formatter
        return (double(std::int64_t(bits % 20000001) - 10000000) + 0.5 + (int(in.below(3)) - 1) * 1e-9) /
               std::pow(10.0, double(in.below(15)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const double value = ValueFrom(in);
    if (!std::isfinite(value))
        return 0;

    const std::string text = NumberText(value);
    std::string out = "x";
    qm::AppendNumberText(value, out);
    fuzz::Same(("the number text of " + Shown(value)).c_str(), "x" + text, out);

    const double rounded = qm::RoundToNumberText(value);
    // A negative zero may stay one: every text of it is "0".
    if (!(rounded == 0 && value == 0))
        SameDouble("the value of the number text", value, std::strtod(text.c_str(), nullptr), rounded);

    // The sign of a zero result does not reach any text.
    std::fesetround(FE_TONEAREST);
    if (std::nearbyint(value) != qm::RoundHalfEven(value))
        SameDouble("the whole number, halves to even", value, std::nearbyint(value), qm::RoundHalfEven(value));

    for (const double v : {value, rounded}) {
        if (!std::isfinite(v))
            continue;
        const Decimal digits = FifteenDigits(v);
        for (int decimals = 1; decimals <= 15; ++decimals) {
            out = "x";
            qm::AppendFixedDecimals(v, decimals, out);
            fuzz::Same(("fixed decimals (" + std::to_string(decimals) + ") of " + Shown(v)).c_str(),
                       "x" + FixedDecimals(v, digits, decimals), out);
        }
    }
    return 0;
}
