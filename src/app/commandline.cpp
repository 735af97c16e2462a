/*
 * Joins the arguments into one text, compares that text whole with the two information requests,
 * and builds the replies printed for them; none of these functions keeps state or prints.
 */
#include "app/commandline.h"

namespace qm {

QString CommandLineText(const QStringList& arguments)
{
    // mid(1) of a list with no second entry is empty, and so is the joined text. The arguments
    // "quillmere", "my", "plan.tsk" give "my plan.tsk".
    return arguments.mid(1).join(QLatin1Char(' '));
}

InfoRequest RequestedInfo(const QStringList& arguments)
{
    const QString text = CommandLineText(arguments);
    // The comparison is exact: "--help plan.tsk" matches neither request and ends as None.
    if (text == QLatin1String("--help"))
        return InfoRequest::Help;
    if (text == QLatin1String("--version"))
        return InfoRequest::Version;
    return InfoRequest::None;
}

QString UsageText(const QString& helpDocument)
{
    return QStringLiteral(
               "usage: quillmere [DOCUMENT.tsk]\n"
               "       quillmere --help | --version\n"
               "\n"
               "Opens the Quillmere window, with the task document DOCUMENT.tsk when one is given.\n"
               "The whole argument text is the document's path, blanks included.\n"
               "\n"
               "Tasks and merge results are kept in the data folder: $QUILLMERE_DATA_FOLDER, else\n"
               "$XDG_DATA_HOME/quillmere, else ~/.local/share/quillmere. quillmere-run runs saved\n"
               "tasks from the shell.\n"
               "\n"
               "Help document: %1\n")
        .arg(helpDocument.isEmpty() ? QStringLiteral("(not found)") : helpDocument);
}

QString VersionText()
{
    // QUILLMERE_VERSION must expand to a string literal, because it is joined to its neighbours at
    // compile time.
    return QStringLiteral("quillmere " QUILLMERE_VERSION "\n"
                          "Copyright (c) 2026 Quillmere developers.\n"
                          "License MIT: <https://opensource.org/licenses/MIT>.\n");
}

} // namespace qm
