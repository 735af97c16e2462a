// Handing work to the desktop and to other programs: Open In Default, Choose program, Help, Home
// page, Feedback mail and the about box. Nothing waits for the program it starts, and no command
// line is ever parsed by a shell. Tests install a Launcher that records instead of starting.
#pragma once

#include <QString>
#include <QStringList>

class QUrl;
class QWidget;

namespace qm {

class Launcher {
public:
    virtual ~Launcher() = default;
    // The desktop's program for the link (a file, a web page, a mail).
    virtual bool openUrl(const QUrl& url);
    // `program` with `arguments`, detached, each argument passed on as it stands.
    virtual bool startDetached(const QString& program, const QStringList& arguments);
};

Launcher& launcher();
// Installs `replacement` (not owned); nullptr restores the real one.
void setLauncher(Launcher* replacement);

// Opens `ShownFile`: nothing when it is empty; the desktop's program for the non-text types and
// when no program was chosen; else `DefBrowse` with the file as its one argument. A desktop
// launcher or a chosen program that cannot be started is reported in a message box naming the
// file or the program.
void OpenInDefault(QWidget* parent, const QString& ShownFile, const QString& DefBrowse);

// "&Choose exploer": asks for the program that opens text files. Cancelled while one is chosen,
// it asks whether to forget it.
void ChooseProgram(QWidget* parent, QString& DefBrowse);

// What the user is told when the desktop has no program to open `what` (a file, a folder, a link).
QString NoLauncherMessage(const QString& what);

// The help document "help.html": where the installed program finds it (QUILLMERE_HELP_FOLDER,
// relative to the program's folder: share/quillmere under the same prefix), else beside the
// program in the build tree, else in the docs folder one up. Empty when there is none.
QString HelpDocumentPath(const QString& programFolder);
// The help document in the program's help window (one, kept between showings).
void OpenHelp(QWidget* parent);
void OpenHomePage(QWidget* parent);
void SendFeedback(QWidget* parent);

// Shows the about box without blocking the window; a second call brings it forward.
void ShowAbout(QWidget* parent);

} // namespace qm
