// How Open In Default hands the shown file on: to the desktop's program for its type, or to the
// program the user chose, started with the file as its one argument (no shell ever parses it).
#pragma once

#include <string>
#include <vector>

namespace qm {

enum class OpenWay { Nothing, Desktop, ChosenProgram };

// Nothing when no file is shown; the desktop for the non-text types and when no program was
// chosen; else the chosen program.
OpenWay ChooseOpenWay(const std::string& shownFile, const std::string& defBrowse);

struct ProgramCommand {
    std::string program;
    std::vector<std::string> arguments;

    bool operator==(const ProgramCommand&) const = default;
};

// The chosen program and the file as one argument, both exactly as given: blanks, quotes and
// shell characters in either stay part of the name.
ProgramCommand ChosenProgramCommand(const std::string& defBrowse, const std::string& file);

// The product's web address and its support mail address.
inline constexpr const char* kHomePage = "https://quillmere.org/";
inline constexpr const char* kSupportMail = "feedback@quillmere.org";
// "mailto:" address "?subject=Quillmere Feedback", the blank written as %20.
std::string FeedbackMailLink();

} // namespace qm
