// libFuzzer: -max_len=2048
// The leading-number reader against a plain reading of its rule: the number's pieces are
// gathered character by character and handed to the C library's correctly rounded strtod whole
// (hexadecimal and octal as a hexadecimal float), and the two results must be the same double,
// the sign of zero included. Also read inside a longer text, since the fast reader takes eight
// bytes at a time when they are there.
#include "fuzzinput.h"
#include "text/number.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

int DigitValue(char c, int base)
{
    int d = -1;
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
    return d < base ? d : -1;
}

// "&H" / "&O": the digits (blanks between them ignored) as one exact binary number.
double WholeInBase(std::string_view t, std::size_t i, int base)
{
    std::string bits;
    for (; i < t.size(); ++i) {
        if (IsBlank(t[i]))
            continue;
        const int d = DigitValue(t[i], base);
        if (d < 0)
            break;
        for (int b = base == 16 ? 3 : 2; b >= 0; --b)
            bits += char('0' + ((d >> b) & 1));
    }
    while (bits.size() % 4)
        bits.insert(bits.begin(), '0');
    std::string hex = "0x0";
    for (std::size_t k = 0; k < bits.size(); k += 4)
        hex += "0123456789abcdef"[std::stoi(bits.substr(k, 4), nullptr, 2)];
    return std::strtod(hex.c_str(), nullptr);
}

double Reference(std::string_view t)
{
    std::size_t i = 0;
    while (i < t.size() && IsBlank(t[i]))
        ++i;
    if (i + 1 < t.size() && t[i] == '&') {
        const char kind = t[i + 1];
        if (kind == 'H' || kind == 'h')
            return WholeInBase(t, i + 2, 16);
        if (kind == 'O' || kind == 'o')
            return WholeInBase(t, i + 2, 8);
        return 0;
    }
    std::string number;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        number += t[i++];
    bool point = false, digit = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (IsBlank(c))
            continue;
        if (c >= '0' && c <= '9') {
            number += c;
            digit = true;
        } else if (c == '.' && !point) {
            number += c;
            point = true;
        } else {
            break;
        }
    }
    if (!digit)
        return 0;
    if (i < t.size() && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
        std::size_t k = i + 1;
        while (k < t.size() && IsBlank(t[k]))
            ++k;
        std::string exponent = "e";
        if (k < t.size() && (t[k] == '+' || t[k] == '-'))
            exponent += t[k++];
        bool any = false;
        for (; k < t.size(); ++k) {
            if (IsBlank(t[k]))
                continue;
            if (t[k] < '0' || t[k] > '9')
                break;
            exponent += t[k];
            any = true;
        }
        if (any)
            number += exponent;
    }
    return std::strtod(number.c_str(), nullptr);
}

void Compare(std::string_view text)
{
    const double expected = Reference(text);
    const double got = qm::LeadingNumber(fuzz::Exact(text).view());
    if (std::bit_cast<std::uint64_t>(expected) != std::bit_cast<std::uint64_t>(got)) {
        char e[40], g[40];
        std::snprintf(e, sizeof e, "%.17g", expected);
        std::snprintf(g, sizeof g, "%.17g", got);
        fuzz::Fail(("the leading number of \"" + fuzz::Shown(text) + "\"").c_str(), e, g);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Compare(text);
    // Followed by more text, as a column or a line usually is.
    Compare(std::string(text) + "x1234567");
    return 0;
}
