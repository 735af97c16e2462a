/*
 * Turns the stored preference texts into typed values and back. Reading pairs each key with a
 * parser that also checks the range, and one helper decides between default, parsed value and
 * untouched item, so one bad text does not disturb the others. Writing formats the same fields
 * with the number format that reading understands. Some keys are spelled differently on the two
 * sides, such as "split" and "Split", so the round trip needs a lookup that ignores letter case.
 */
#include "viewer/preferences.h"

#include "base/ascii.h"

#include <charconv>
#include <cmath>

namespace qm {
namespace {

// The result is a view into the caller's text and must not outlive it. A text of only blanks and
// tabs comes back empty.
std::string_view trimmed(std::string_view t)
{
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t'))
        t.remove_suffix(1);
    return t;
}

// Absent: the default. Present: the parsed value, or the item untouched when it does not parse.
template <typename T, typename Parse>
void readItem(const PreferenceLookup& lookup, std::string_view key, const T& fallback, T& item,
              Parse&& parse)
{
    const std::optional<std::string> text = lookup(key);
    if (!text) {
        item = fallback;
        return;
    }
    if (std::optional<T> value = parse(*text))
        item = *value;
}

const char* boolText(bool b)
{
    return b ? "True" : "False";
}

} // namespace

Preferences DefaultPreferences(const std::string& programFolder)
{
    Preferences p;
    p.BOIPath = programFolder;
    p.DataPath = programFolder;
    return p;
}

std::optional<bool> ParseStoredBool(std::string_view text)
{
    // The words are tried first, then a number with a point whatever the locale: "-1" gives true,
    // "0.0" gives false, and "yes" or an empty text gives nothing.
    const std::string_view t = trimmed(text);
    if (EqualsNoCase(t, "True"))
        return true;
    if (EqualsNoCase(t, "False"))
        return false;
    if (std::optional<double> n = ParseStoredNumber(t, '.'))
        return *n != 0;
    return std::nullopt;
}

std::optional<double> ParseStoredNumber(std::string_view text, char decimalSeparator)
{
    std::string t(trimmed(text));
    if (t.empty())
        return std::nullopt;
    // from_chars reads only a point, so the locale's separator is turned into one. With ',' both
    // "2,5" and "2.5" give 2.5, while "1.234,5" becomes "1.234.5" and fails the end check below.
    for (char& c : t)
        if (c == decimalSeparator)
            c = '.';
    // from_chars takes a leading minus but no plus, so a plus is stepped over here. A lone "+"
    // then leaves nothing to parse and is refused.
    const char* first = t.data();
    if (*first == '+')
        ++first;
    double value = 0;
    const auto [end, ec] = std::from_chars(first, t.data() + t.size(), value);
    // The number must use up the whole text, which refuses "12pt". from_chars also accepts "inf"
    // and "nan"; the finite test turns those away.
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string FormatStoredNumber(double value, char decimalSeparator)
{
    char buf[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double:
    // 12 gives "12", and 100000 gives "1e+05", which ParseStoredNumber accepts.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    std::string out(buf, ec == std::errc() ? end : buf);
    for (char& c : out)
        if (c == '.')
            c = decimalSeparator;
    return out;
}

void ReadPreferences(const PreferenceLookup& lookup, const std::string& programFolder,
                     char decimalSeparator, Preferences& p)
{
    const Preferences d = DefaultPreferences(programFolder);
    auto text = [](const std::string& s) { return std::optional<std::string>(s); };
    // An empty font name counts as not understood and keeps the present one, whereas the folder
    // and browser texts may be stored empty.
    auto fontName = [](const std::string& s) {
        return s.empty() ? std::nullopt : std::optional<std::string>(s);
    };
    auto boolean = [](const std::string& s) { return ParseStoredBool(s); };
    auto number = [decimalSeparator](const std::string& s) { return ParseStoredNumber(s, decimalSeparator); };
    // A size must lie above 0 and at most at 4096; "0" or "5000" leaves the present size in place.
    auto fontSize = [&number](const std::string& s) -> std::optional<double> {
        std::optional<double> n = number(s);
        if (!n || *n <= 0 || *n > 4096)
            return std::nullopt;
        return n;
    };
    // The whole-number and range tests come before the cast, so the cast neither cuts off a
    // fraction nor overflows: "2.0" gives 2, while "1.5" and "3" are refused.
    auto windowState = [](const std::string& s) -> std::optional<int> {
        std::optional<double> n = ParseStoredNumber(s, '.');
        if (!n || *n != std::floor(*n) || *n < 0 || *n > 2)
            return std::nullopt;
        return static_cast<int>(*n);
    };

    readItem(lookup, "fontname", d.fontName, p.fontName, fontName);
    readItem(lookup, "fontsize", d.fontSize, p.fontSize, fontSize);
    readItem(lookup, "fontbold", d.fontBold, p.fontBold, boolean);
    readItem(lookup, "fonti", d.fontItalic, p.fontItalic, boolean);
    readItem(lookup, "fontu", d.fontUnderline, p.fontUnderline, boolean);
    readItem(lookup, "AFson", d.addFileInSub, p.addFileInSub, boolean);
    readItem(lookup, "DealHtml", d.showHtml, p.showHtml, boolean);
    readItem(lookup, "AddSon", d.dragSameLevel, p.dragSameLevel, boolean);
    readItem(lookup, "Drag", d.drag, p.drag, boolean);
    readItem(lookup, "BOIPath", d.BOIPath, p.BOIPath, text);
    readItem(lookup, "DataPath", d.DataPath, p.DataPath, text);
    readItem(lookup, "split", d.split, p.split, number);
    readItem(lookup, "defbrowse", d.DefBrowse, p.DefBrowse, text);
    readItem(lookup, "wndstyle", d.windowState, p.windowState, windowState);
    // "LineEnds" is "Auto", "CRLF" or "LF"; a store written before it holds "UnixLines" instead,
    // whose True forced LF.
    const auto lineEnds = [](std::string_view t) -> std::optional<LineEndChoice> {
        if (EqualsNoCase(trimmed(t), "Auto"))
            return LineEndChoice::AsEachFileHasThem;
        if (EqualsNoCase(trimmed(t), "CRLF"))
            return LineEndChoice::WindowsCrLf;
        if (EqualsNoCase(trimmed(t), "LF"))
            return LineEndChoice::UnixLf;
        return std::nullopt;
    };
    // Same checks as for the window state, with 0 up to and including kMaxJobs allowed.
    const auto jobs = [](const std::string& s) -> std::optional<int> {
        std::optional<double> n = ParseStoredNumber(s, '.');
        if (!n || *n != std::floor(*n) || *n < 0 || *n > kMaxJobs)
            return std::nullopt;
        return static_cast<int>(*n);
    };
    readItem(lookup, "Jobs", d.jobs, p.jobs, jobs);
    // The mere presence of "LineEnds" decides which key counts. When its value is unreadable, the
    // present choice stays and "UnixLines" is not consulted.
    if (lookup("LineEnds")) {
        readItem(lookup, "LineEnds", d.lineEnds, p.lineEnds, lineEnds);
    } else {
        // Starts from the present choice, so an unreadable "UnixLines" keeps LF if LF was in
        // force. An absent one gives false and so Auto.
        bool unixLines = p.lineEnds == LineEndChoice::UnixLf;
        readItem(lookup, "UnixLines", false, unixLines, boolean);
        p.lineEnds = unixLines ? LineEndChoice::UnixLf : LineEndChoice::AsEachFileHasThem;
    }
}

std::vector<std::pair<std::string, std::string>> PreferenceTexts(const Preferences& p,
                                                                  const std::string& lastDir,
                                                                  char decimalSeparator)
{
    // The order of this list is the order of saving. "LastDir" comes from the caller and is not
    // taken back by ReadPreferences.
    return {
        {"fontname", p.fontName},
        {"fontsize", FormatStoredNumber(p.fontSize, decimalSeparator)},
        {"fontbold", boolText(p.fontBold)},
        {"fonti", boolText(p.fontItalic)},
        {"fontu", boolText(p.fontUnderline)},
        {"AddSon", boolText(p.dragSameLevel)},
        {"AFSon", boolText(p.addFileInSub)},
        {"DealHtml", boolText(p.showHtml)},
        {"Drag", boolText(p.drag)},
        {"Split", FormatStoredNumber(p.split, decimalSeparator)},
        {"WndStyle", std::to_string(p.windowState)},
        {"DefBrowse", p.DefBrowse},
        {"LastDir", lastDir},
        {"BOIPath", p.BOIPath},
        {"DataPath", p.DataPath},
        {"LineEnds", p.lineEnds == LineEndChoice::UnixLf        ? "LF"
                     : p.lineEnds == LineEndChoice::WindowsCrLf ? "CRLF"
                                                                : "Auto"},
        {"Jobs", std::to_string(p.jobs)},
    };
}

int StartupWindowState(int stored, int current)
{
    // Stored 1 with current 2 gives 2, so the window does not start minimized on account of the
    // stored value; 0 and 2 are passed through.
    return stored == kWindowMinimized ? current : stored;
}

} // namespace qm
