/*
 * Carries out the menu commands that leave the program or open its help and about windows. Links
 * and programs go out through launcher(), so a replacement set with setLauncher catches them all.
 * The failures reported to the user are failures to start; what a started program does later is
 * not seen. The help and about windows are each held in a static QPointer and reused while they
 * exist.
 */
#include "viewer/ui/shell.h"

#include "base/message.h"
#include "ui/dialogs.h"
#include "viewer/shellcommand.h"
#include "viewer/ui/aboutbox.h"
#include "viewer/ui/helpwindow.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QUrl>

namespace qm {
namespace {

// Null means the real launcher is used. The pointer is not owned, so a replacement must be taken
// out with setLauncher(nullptr) before it is destroyed.
Launcher* g_replacement = nullptr;

void openOrSay(QWidget* parent, const QUrl& url, const QString& what)
{
    if (!launcher().openUrl(url))
        dialogs().message(parent, NoLauncherMessage(what));
}

} // namespace

bool Launcher::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

bool Launcher::startDetached(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

Launcher& launcher()
{
    // Built on the first call and kept until the program ends, so the reference stays good; the
    // replacement is looked up anew on each call.
    static Launcher real;
    return g_replacement ? *g_replacement : real;
}

void setLauncher(Launcher* replacement)
{
    g_replacement = replacement;
}

void OpenInDefault(QWidget* parent, const QString& ShownFile, const QString& DefBrowse)
{
    switch (ChooseOpenWay(ShownFile.toStdString(), DefBrowse.toStdString())) {
    case OpenWay::Nothing:
        return;
    case OpenWay::Desktop:
        // Only a launcher that cannot start is known here; what it does with the file is its own.
        openOrSay(parent, QUrl::fromLocalFile(ShownFile), ShownFile);
        return;
    case OpenWay::ChosenProgram: {
        // Program and arguments stay separate right up to the start, so a path with spaces reaches
        // the program as one argument.
        const ProgramCommand cmd = ChosenProgramCommand(DefBrowse.toStdString(), ShownFile.toStdString());
        QStringList args;
        for (const std::string& a : cmd.arguments)
            args << QString::fromStdString(a);
        if (!launcher().startDetached(QString::fromStdString(cmd.program), args))
            dialogs().message(parent, QStringLiteral("Can't start the program %1")
                                          .arg(QString::fromStdString(Quoted(DefBrowse.toStdString()))));
        return;
    }
    }
}

// DefBrowse changes in two cases only: a picked file replaces it, and a Yes after a cancelled
// choice clears it. A cancel with nothing chosen before asks no question.
void ChooseProgram(QWidget* parent, QString& DefBrowse)
{
    // Programs here carry no ".exe"; the caption stays, the pattern lists every file.
    const QString chosen = dialogs().openFile(parent, QStringLiteral("select browser "), QString(),
                                              QStringLiteral("executable file(*.EXE) (*)"));
    if (!chosen.isEmpty()) {
        DefBrowse = chosen;
        return;
    }
    if (DefBrowse.isEmpty())
        return;
    if (dialogs().message(parent, QStringLiteral("Use(NotePad) , or just cancel?"), {},
                          Dialogs::Buttons::YesNo) == Dialogs::Answer::Yes)
        DefBrowse.clear();
}

QString NoLauncherMessage(const QString& what)
{
    return QStringLiteral("Can't open \"%1\": no program to open it with was found.\n\n"
                          "The desktop's programs are started through xdg-open (package xdg-utils).")
        .arg(what);
}

// The first candidate that is a file wins, so an installed copy goes before one beside the
// program. The macro has to be a string literal, since it is joined to "/help.html" at compile
// time.
QString HelpDocumentPath(const QString& programFolder)
{
    const QDir dir(programFolder);
    for (const QString& candidate : {dir.filePath(QStringLiteral(QUILLMERE_HELP_FOLDER "/help.html")),
                                     dir.filePath(QStringLiteral("help.html")),
                                     dir.filePath(QStringLiteral("../docs/help.html"))}) {
        const QFileInfo info(candidate);
        // The test comes first because canonicalFilePath is empty for a missing file. For an
        // existing one it resolves links and the ".." of the last candidate.
        if (info.isFile())
            return info.canonicalFilePath();
    }
    return {};
}

void OpenHelp(QWidget* parent)
{
    // QPointer turns null when the window is destroyed, for instance with its parent, and the next
    // call then builds a new one. Closing the window only hides it, so its page is still there
    // when it is shown again.
    static QPointer<HelpWindow> window;
    if (!window) {
        const QString path = HelpDocumentPath(QCoreApplication::applicationDirPath());
        auto* created = new HelpWindow(parent);
        if (path.isEmpty() || !created->openPage(path)) {
            // The window is stored only after its page has opened, so a failure leaves the pointer
            // null and the next call searches for the document again.
            delete created;
            dialogs().message(parent, QStringLiteral("Can't find the help document help.html"));
            return;
        }
        window = created;
    }
    window->show();
    // show alone does not bring forward a window that is already open behind others.
    window->raise();
    window->activateWindow();
}

void OpenHomePage(QWidget* parent)
{
    openOrSay(parent, QUrl(QString::fromLatin1(kHomePage)), QString::fromLatin1(kHomePage));
}

void SendFeedback(QWidget* parent)
{
    // A failed shell open is ignored: there may be no mail program, and nothing is lost.
    launcher().openUrl(QUrl(QString::fromStdString(FeedbackMailLink())));
}

void ShowAbout(QWidget* parent)
{
    // parent counts only when the box is built; later calls reuse the box with the parent it has.
    static QPointer<about> box;
    if (!box)
        box = new about(parent);
    box->show();
    box->raise();
    box->activateWindow();
}

} // namespace qm
