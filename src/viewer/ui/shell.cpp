#include "viewer/ui/shell.h"

#include "base/message.h"
#include "ui/dialogs.h"
#include "viewer/shellcommand.h"
#include "viewer/ui/aboutbox.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QUrl>

namespace qm {
namespace {

Launcher* g_replacement = nullptr;

void openOrSay(QWidget* parent, const QUrl& url, const QString& what)
{
    if (!launcher().openUrl(url))
        dialogs().message(parent, QStringLiteral("Can't open %1").arg(what));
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
        // The shell's answer is not examined: a type without a program reports nothing.
        launcher().openUrl(QUrl::fromLocalFile(ShownFile));
        return;
    case OpenWay::ChosenProgram: {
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

QString HelpDocumentPath(const QString& programFolder)
{
    const QDir dir(programFolder);
    for (const QString& candidate : {dir.filePath(QStringLiteral("help.html")),
                                     dir.filePath(QStringLiteral("../docs/help.html"))}) {
        const QFileInfo info(candidate);
        if (info.isFile())
            return info.canonicalFilePath();
    }
    return {};
}

void OpenHelp(QWidget* parent)
{
    const QString path = HelpDocumentPath(QCoreApplication::applicationDirPath());
    if (path.isEmpty()) {
        dialogs().message(parent, QStringLiteral("Can't find the help document help.html"));
        return;
    }
    openOrSay(parent, QUrl::fromLocalFile(path), path);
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
    static QPointer<about> box;
    if (!box)
        box = new about(parent);
    box->show();
    box->raise();
    box->activateWindow();
}

} // namespace qm
