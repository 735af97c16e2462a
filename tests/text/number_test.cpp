#include "text/number.h"

#include "../support/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace qm {
namespace {

TEST(LeadingNumber, ReadsTheNumberAtTheStart)
{
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"", 0},
        {"apples", 0},
        {"12 apples", 12},
        {"   42", 42},
        {" \t7", 7},
        {"\n7", 0},
        {"-3", -3},
        {"+3", 3},
        {"- 3", -3},
        {"--3", 0},
        {"1 2 3", 123},
        {"1\t2.5", 12.5},
        {"3.14.15", 3.14},
        {".5", 0.5},
        {"5.", 5},
        {".", 0},
        {"+", 0},
        {"1e3", 1000},
        {"1E+3x", 1000},
        {"2.5e-1", 0.25},
        {"1D2", 100},
        {"1 e 2", 100},
        {"1e", 1},
        {"1e+", 1},
        {"1ex5", 1},
        {"12 Dogs", 12},
        {"c12", 0},
        {"0x1F", 0},
        {"&H1F", 31},
        {"&hff zz", 255},
        {"  &O17", 15},
        {"&O8", 0},
        {"&H", 0},
        {"&X12", 0},
        {"0000000000000000000000000.5", 0.5},
        {"123456789012345678901234567890", 1.2345678901234568e29},
        {"0.1", 0.1},
        {"1e-400", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LeadingNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(LeadingNumber, OutOfRangeIsInfiniteNeverNan)
{
    EXPECT_EQ(LeadingNumber("1e400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(LeadingNumber("-1e99999999999999999999"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(LeadingNumber(std::string(1000, '9')), std::numeric_limits<double>::infinity());
    EXPECT_EQ(LeadingNumber("0." + std::string(2000, '0') + "1e2000"), 0.1);
    EXPECT_TRUE(std::signbit(LeadingNumber("-0")));
}

// Numbers longer than the digits the reader keeps: the digits beyond still decide the rounding.
TEST(LeadingNumber, LongNumbersRoundAsTheirWholeValue)
{
    // 2^57 + 17 lies nearer to 2^57 + 32 than to 2^57; so does its octal form.
    EXPECT_EQ(LeadingNumber("&H200000000000011"), 0x1p57 + 32);
    EXPECT_EQ(LeadingNumber("&O10000000000000000021"), 0x1p57 + 32);
    EXPECT_EQ(LeadingNumber("&H20000000000001000"), 0x1p65);          // 2^65 + 2^12: a tie, to even
    EXPECT_EQ(LeadingNumber("&H20000000000001001"), 0x1p65 + 0x1p13); // just above the tie
    EXPECT_EQ(LeadingNumber("&H1" + std::string(300, '0')), std::numeric_limits<double>::infinity());

    // 2^-1075 lies halfway between 0 and the smallest double, and a tie goes to the even 0; a
    // digit 1 after 900 more zeros puts the number above the tie, so it rounds up.
    std::string five = "1"; // 5^1075, digit by digit
    for (int k = 0; k < 1075; ++k) {
        int carry = 0;
        for (auto d = five.rbegin(); d != five.rend(); ++d) {
            const int v = (*d - '0') * 5 + carry;
            *d = char('0' + v % 10);
            carry = v / 10;
        }
        for (; carry; carry /= 10)
            five.insert(five.begin(), char('0' + carry % 10));
    }
    const std::string halfway = "0." + std::string(1075 - five.size(), '0') + five;
    EXPECT_EQ(LeadingNumber(halfway), 0.0);
    EXPECT_EQ(LeadingNumber(halfway + std::string(900, '0') + "1"), std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(LeadingNumber(halfway + std::string(900, '0')), 0.0);
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour)
{
    const double cases[][2] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.5, 0}, {1.5, 2}, {2.4, 2}, {2.6, 3}, {-3.5, -4}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundHalfEven(c[0]), c[1]) << c[0];
    EXPECT_EQ(ToWholeNumber(1e300), kWholeNumberLimit);
    EXPECT_EQ(ToWholeNumber(std::nan("")), 0);
}

TEST(NumberText, FifteenDigitsAndExponentForm)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {16, "16"},
        {-13, "-13"},
        {0.5, "0.5"},
        {-0.25, "-0.25"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {123456.789, "123456.789"},
        {999999999999999, "999999999999999"},
        {1e15, "1E+15"},
        {1234567890123456, "1.23456789012346E+15"},
        {999999999999999.9, "1E+15"},
        {-1e20, "-1E+20"},
        {1.5e300, "1.5E+300"},
        {0.0001, "0.0001"},
        {0.00012345, "0.00012345"},
        {0.00001, "1E-05"},
        {-1.5e-7, "-1.5E-07"},
        {100.5, "100.5"},
    };
    for (const Case& c : cases) {
        std::string out = "x";
        AppendNumberText(c.value, out);
        EXPECT_EQ(out, std::string("x") + c.text) << c.value;
        EXPECT_EQ(RoundToNumberText(c.value), LeadingNumber(c.text)) << c.text;
    }
}

TEST(FixedDecimals, RoundsHalfAwayFromZeroOnTheDecimalValue)
{
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {16, 2, "16.00"},
        {0.25, 1, "0.3"},
        {-0.25, 1, "-0.3"},
        {0.35, 1, "0.4"},
        {2.675, 2, "2.68"},
        {1.005, 2, "1.01"},
        {0.04, 1, "0.0"},
        {-0.04, 1, "0.0"},
        {9.96, 1, "10.0"},
        {-99.95, 1, "-100.0"},
        {0.5, 3, "0.500"},
        {123.456, 14, "123.45600000000000"},
        {1e20, 2, "100000000000000000000.00"},
        {1.5e-7, 6, "0.000000"},
        {5e-7, 6, "0.000001"},
    };
    for (const Case& c : cases) {
        std::string out;
        AppendFixedDecimals(c.value, c.decimals, out);
        EXPECT_EQ(out, c.text) << c.value << " with " << c.decimals;
    }
}

TEST(FixedDecimals, FifteenSignificantDigitsAcrossTheSixteenAndSeventeenDigitBoundary)
{
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        // 15 digits: written as they are
        {999999999999999, 2, "999999999999999.00"},
        {123456789012345, 1, "123456789012345.0"},
        {0.123456789012345, 14, "0.12345678901235"},
        // 16 digits: the 16th is rounded away, also where the double holds it exactly
        {1234567890123456, 1, "1234567890123460.0"},
        {9999999999999998, 2, "10000000000000000.00"},
        {1000000000000015, 2, "1000000000000020.00"}, // a tie at the 16th digit: to even
        {1000000000000005, 2, "1000000000000000.00"},
        {1e15, 2, "1000000000000000.00"},
        {9007199254740993.0, 2, "9007199254740990.00"},
        {0.1 + 0.2, 14, "0.30000000000000"},
        // 17 digits, and the binary expansions of large doubles
        {12345678901234567.0, 2, "12345678901234600.00"},
        {40000000000000100.0, 2, "40000000000000100.00"},
        {-40000000000000100.0, 2, "-40000000000000100.00"},
        {1e23, 2, "100000000000000000000000.00"},
        {123456789012345.67, 2, "123456789012346.00"},
        {12345678901234.567, 2, "12345678901234.60"},
        {1.0000000000000002, 14, "1.00000000000000"},
        // the 15-digit value is rounded, not the double: ...3449 is ...345 first, then ...35
        {0.1234567890123449, 14, "0.12345678901235"},
        {2.0000000000000004e-5, 14, "0.00002000000000"},
    };
    for (const Case& c : cases) {
        std::string out;
        AppendFixedDecimals(c.value, c.decimals, out);
        EXPECT_EQ(out, c.text) << c.value << " with " << c.decimals;
    }
}

// The leading-number rule written the plain way: the characters it takes, cleaned of blanks, read
// by from_chars.
double ReferenceLeadingNumber(std::string_view text)
{
    std::size_t i = 0;
    const auto blank = [&](std::size_t at) { return at < text.size() && (text[at] == ' ' || text[at] == '\t'); };
    const auto digit = [&](std::size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
    while (blank(i))
        ++i;
    std::string clean;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            clean += '-';
        ++i;
    }
    bool point = false;
    bool anyDigit = false;
    for (;; ++i) {
        while (blank(i))
            ++i;
        if (digit(i)) {
            clean += text[i];
            anyDigit = true;
        } else if (i < text.size() && text[i] == '.' && !point) {
            clean += '.';
            point = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return 0;
    if (i < text.size() && std::strchr("EeDd", text[i]) != nullptr) {
        std::size_t j = i + 1;
        while (blank(j))
            ++j;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            exponent += text[j++];
        bool expDigit = false;
        for (;; ++j) {
            while (blank(j))
                ++j;
            if (!digit(j))
                break;
            exponent += text[j];
            expDigit = true;
        }
        if (expDigit)
            clean += exponent;
    }
    double value = 0;
    const char* first = clean.data() + (clean[0] == '-' ? 1 : 0);
    if (std::from_chars(first, clean.data() + clean.size(), value).ec == std::errc::result_out_of_range) {
        // The mantissas made here are short, so only the exponent's sign decides.
        value = clean.find("e-") == std::string::npos ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return clean[0] == '-' ? -value : value;
}

TEST(LeadingNumber, AgreesWithThePlainReadingOnRandomTexts)
{
    // Digit runs of every length around the eight read at once and the 19 that fit the mantissa,
    // points, blanks and exponents inside, and every kind of byte after the number, near the end
    // of the text or not.
    qm::test::TestRandom rng(11);
    const std::string tails[] = {"", " apples", "x", "/", ":", "\x7f", "\xfa", "\xff" "9", "\xc3\xa9", ".5", " 7", "e", "E+", "d3",
                                 "D -2", "e 1 2", "\t\t", "  .", "\n5", "&Q1", "&"};
    auto digits = [&](int count) {
        std::string s;
        for (int k = 0; k < count; ++k)
            s += char('0' + rng() % 10);
        return s;
    };
    for (int i = 0; i < 200000; ++i) {
        std::string text(rng() % 3, ' ');
        if (rng() % 4 == 0)
            text += rng() % 2 ? '-' : '+';
        if (rng() % 8 == 0)
            text += std::string(rng() % 4, '0');
        text += digits(int(rng() % 22));
        if (rng() % 6 == 0)
            text += rng() % 2 ? " " : "\t";
        if (rng() % 2 == 0) {
            text += '.';
            text += digits(int(rng() % 12));
        }
        if (rng() % 5 == 0) {
            text += "EeDd"[rng() % 4];
            if (rng() % 2)
                text += rng() % 2 ? '-' : '+';
            text += digits(int(rng() % 3));
        }
        text += tails[rng() % std::size(tails)];
        const double got = LeadingNumber(text);
        const double want = ReferenceLeadingNumber(text);
        ASSERT_TRUE(got == want && std::signbit(got) == std::signbit(want))
            << '"' << text << "\" gives " << got << ", not " << want;
    }
}

// Slow, obviously right forms of the two conversions, to check the fast paths against.
double Reference15(double v)
{
    char buf[64];
    const char* end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14).ptr;
    double back = 0;
    std::from_chars(buf, end, back);
    return back;
}

// The exact decimal expansion of a double, as digits with the point after `wholeDigits` of
// them: printf with enough decimals writes every digit of a binary fraction.
struct ExactDecimal {
    bool negative = false;
    std::string digits; // no leading zeros, except a lone one for values below 1
    int wholeDigits = 0;
};

ExactDecimal Exact(double v)
{
    // A double with binary exponent e has at most 53 - e binary, so as many decimal, fraction
    // digits.
    int e2 = 0;
    std::frexp(v, &e2);
    const int decimals = std::max(1, 54 - e2);
    std::vector<char> buf(std::size_t(decimals) + 400);
    std::snprintf(buf.data(), buf.size(), "%.*f", decimals, v);
    std::string s(buf.data());
    ExactDecimal d;
    d.negative = s[0] == '-';
    if (d.negative)
        s.erase(0, 1);
    const std::size_t dot = s.find('.');
    d.wholeDigits = int(dot);
    d.digits = s.substr(0, dot) + s.substr(dot + 1);
    return d;
}

// Adds one unit at digit position `at` (0 = the first digit), carrying to the left; a carry out of
// the first digit adds a digit in front.
void CarryAt(ExactDecimal& d, std::size_t at)
{
    std::size_t i = at + 1;
    while (i > 0 && d.digits[i - 1] == '9')
        d.digits[--i] = '0';
    if (i == 0) {
        d.digits.insert(0, "1");
        ++d.wholeDigits;
    } else {
        ++d.digits[i - 1];
    }
}

// The fixed form worked out on decimal digits alone: the exact value rounded to 15 significant
// digits (ties to even, as the text form between steps rounds), then to n decimals, halves away
// from zero.
std::string ReferenceFixed(double v, int n)
{
    ExactDecimal d = Exact(v);
    const std::size_t first = d.digits.find_first_not_of('0');
    if (first != std::string::npos && first + 15 < d.digits.size()) {
        const std::size_t cut = first + 15; // the first digit beyond the fifteenth
        const std::string rest = d.digits.substr(cut);
        const bool above = rest[0] > '5' || (rest[0] == '5' && rest.find_first_not_of('0', 1) != std::string::npos);
        const bool tie = rest[0] == '5' && !above;
        std::fill(d.digits.begin() + std::ptrdiff_t(cut), d.digits.end(), '0');
        if (above || (tie && (d.digits[cut - 1] - '0') % 2 == 1))
            CarryAt(d, cut - 1);
    }
    // Now n decimals, halves away from zero.
    d.digits += std::string(std::size_t(n) + 1, '0');
    const std::size_t keep = std::size_t(d.wholeDigits + n);
    const bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (up)
        CarryAt(d, keep - 1);
    std::string whole = d.digits.substr(0, std::size_t(d.wholeDigits));
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
    const std::string fraction = d.digits.substr(std::size_t(d.wholeDigits));
    const bool zero = (whole + fraction).find_first_not_of('0') == std::string::npos;
    return (d.negative && !zero ? "-" : "") + whole + "." + fraction;
}

TEST(NumberText, FastPathsAgreeWithTheExactConversion)
{
    qm::test::TestRandom rng(7);
    std::vector<double> values;
    for (int i = 0; i < 50000; ++i) {
        // A whole number of 1 to 18 digits, scaled by a power of ten.
        const double m = double(rng() % 1000000000000000000ull) / std::pow(10.0, double(rng() % 18));
        const double v = std::round(m) * std::pow(10.0, double(int(rng() % 30) - 22));
        values.push_back(rng() % 2 ? -v : v);
        // Ties at the 16th digit and at a few decimals.
        values.push_back((double(rng() % 1000000000000000ull) + 0.5) / std::pow(10.0, double(rng() % 20)));
        values.push_back(double(rng() % 100000) / 1000.0 + 0.0005);
        values.push_back(std::ldexp(double(rng() >> 11), int(rng() % 120) - 80));
    }
    for (double v : values) {
        ASSERT_EQ(RoundToNumberText(v), Reference15(v)) << v;
        std::string text;
        AppendNumberText(v, text);
        ASSERT_EQ(LeadingNumber(text), Reference15(v)) << text;
        const int n = int(rng() % 14) + 1;
        std::string fixed;
        AppendFixedDecimals(v, n, fixed);
        ASSERT_EQ(fixed, ReferenceFixed(v, n)) << v << " with " << n;
    }
}

TEST(FixedDecimals, AgreesWithTheExactConversionNearHalvesAndDigitCounts)
{
    // Decimal texts of up to 17 digits, halves at the last decimal shown and their neighbouring
    // doubles, and whole numbers around every power of ten, with each number of decimals.
    qm::test::TestRandom rng(13);
    std::vector<double> values;
    for (int i = 0; i < 40000; ++i) {
        const int n = int(rng() % 14) + 1;
        const double scale = std::pow(10.0, double(n));
        const double half = (double(rng() % 100000000000ull) + 0.5) / scale;
        values.push_back(half);
        values.push_back(std::nextafter(half, 0.0));
        values.push_back(std::nextafter(half, 1e300));
        char text[40];
        std::snprintf(text, sizeof text, "%llu.%0*llue%d", (unsigned long long)(rng() % 1000000000ull), 8,
                      (unsigned long long)(rng() % 100000000ull), int(rng() % 24) - 16);
        double parsed = 0;
        std::from_chars(text, text + std::strlen(text), parsed);
        values.push_back(parsed);
        const double power = std::pow(10.0, double(rng() % 16));
        values.push_back(power - double(rng() % 3));
        values.push_back(power - 0.5 / scale);
        values.push_back(double(rng() % 200000) / 100.0);
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double v = i % 2 ? -values[i] : values[i];
        for (int n : {int(rng() % 14) + 1, 1, 2}) {
            std::string fixed = "x";
            AppendFixedDecimals(v, n, fixed);
            ASSERT_EQ(fixed, "x" + ReferenceFixed(v, n)) << v << " with " << n;
        }
    }
}

TEST(FixedDecimals, AgreesWithTheExactDecimalReferenceForLargeNumbers)
{
    // Whole numbers of 15 to 25 digits and the doubles next to them, numbers with a fraction
    // beside 15 to 17 significant digits, and halves at the 15th and 16th digit.
    qm::test::TestRandom rng(29);
    for (int i = 0; i < 30000; ++i) {
        const int digits = 15 + int(rng() % 11);
        const double whole = std::round(double(rng() % 1000000000000000000ull) * std::pow(10.0, double(digits - 18)));
        const double fraction = double(rng() % 1000) / 1000.0 * std::pow(10.0, double(digits - 16));
        const double candidates[] = {whole, std::nextafter(whole, 0.0), std::nextafter(whole, 1e300),
                                     whole + fraction, (double(rng() % 100000000000000ull) + 0.5) * 10.0,
                                     (double(rng() % 1000000000000000ull) + 0.5) / std::pow(10.0, double(rng() % 16))};
        for (double v : candidates) {
            for (int n : {1, 2, int(rng() % 14) + 1}) {
                std::string out;
                AppendFixedDecimals(i % 2 ? -v : v, n, out);
                ASSERT_EQ(out, ReferenceFixed(i % 2 ? -v : v, n)) << v << " with " << n;
            }
        }
    }
}

} // namespace
} // namespace qm
