/*
 * Chooses how the shown file is opened, a non-text file going to the desktop even when a program
 * is set, and only builds values, starting nothing itself.
 */
#include "viewer/shellcommand.h"

#include "viewer/viewfile.h"

namespace qm {

OpenWay ChooseOpenWay(const std::string& shownFile, const std::string& defBrowse)
{
    if (shownFile.empty())
        return OpenWay::Nothing;
    if (IsNonTextPath(shownFile) || defBrowse.empty())
        return OpenWay::Desktop;
    return OpenWay::ChosenProgram;
}

ProgramCommand ChosenProgramCommand(const std::string& defBrowse, const std::string& file)
{
    return ProgramCommand{defBrowse, {file}};
}

std::string FeedbackMailLink()
{
    return std::string("mailto:") + kSupportMail + "?subject=Quillmere%20Feedback";
}

} // namespace qm
