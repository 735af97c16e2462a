// The user's preferences as one plain value: defaults, reading every key from the settings
// store's texts (each value checked on its own) and the texts written back, in the store's
// order. The store itself and the window that applies the values are elsewhere.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm {

// How Run Task takes its files' line ends: the three exclusive items of the option menu.
enum class LineEndChoice {
    AsEachFileHasThem, // LF for a file whose first line end is a lone LF, else CR LF
    WindowsCrLf,       // CR LF or a lone CR end a line; results get CR LF
    UnixLf,            // an LF ends a line too; results get LF
};

struct Preferences {
    std::string fontName = "\xE5\xAE\x8B\xE4\xBD\x93";   // 宋体
    double fontSize = 12;
    bool fontBold = false;
    bool fontItalic = false;
    bool fontUnderline = false;
    bool addFileInSub = true;     // "Add File In Sub", mnuAFSon
    bool showHtml = true;         // "Show Html", mnuHtml
    bool dragSameLevel = true;    // "Drag in the same level", mnuSun
    bool drag = false;            // "Drag", mnuDrag: live splitter dragging
    std::string BOIPath;          // the program's folder when absent
    std::string DataPath;         // the program's folder when absent
    double split = 2700;          // left edge of the splitter, in twips
    std::string DefBrowse;
    int windowState = 2;          // 0 normal, 1 minimized, 2 maximized
    LineEndChoice lineEnds = LineEndChoice::AsEachFileHasThem; // "LineEnds"
    int jobs = 0;                 // "Jobs": files Run Task processes at once; 0 one per core

    bool operator==(const Preferences&) const = default;
};

// The most files a run may be told to process at once.
inline constexpr int kMaxJobs = 1024;

enum WindowStateValue { kWindowNormal = 0, kWindowMinimized = 1, kWindowMaximized = 2 };

// The defaults of a first start, with both dialog folders at `programFolder`.
Preferences DefaultPreferences(const std::string& programFolder);

// Gives the stored text of a key (the key compared without case by the store), or nothing when
// the key is absent.
using PreferenceLookup = std::function<std::optional<std::string>(std::string_view key)>;

// Reads every preference key. An absent key gives its default; a value that cannot be understood
// leaves that item of `prefs` as it was. `decimalSeparator` is the locale's; "." is understood too.
void ReadPreferences(const PreferenceLookup& lookup, const std::string& programFolder,
                     char decimalSeparator, Preferences& prefs);

// The key/value texts that saving writes, in order. `lastDir` is the working folder.
std::vector<std::pair<std::string, std::string>> PreferenceTexts(const Preferences& prefs,
                                                                  const std::string& lastDir,
                                                                  char decimalSeparator);

// "True", "False" (any letter case) or a decimal number, 0 off and any other number on.
std::optional<bool> ParseStoredBool(std::string_view text);
std::optional<double> ParseStoredNumber(std::string_view text, char decimalSeparator);
std::string FormatStoredNumber(double value, char decimalSeparator);

// The window state to take at start-up: the stored one, unless it is minimized, when the window
// keeps `current`.
int StartupWindowState(int stored, int current);

} // namespace qm
