// Entry point of the desktop program: the application, the main window, and its start-up with
// the command line's document.
#include "app/commandline.h"
#include "app/frmbook.h"
#include "app/runtaskcommand.h"
#include "engine/datafolder.h"
#include "ui/dialogs.h"
#include "ui/images.h"
#include "viewer/ui/shell.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

namespace {

// --help and --version are answered before the application opens a display, so they work on a
// machine without one. Returns the exit status, or -1 when the program is to start.
int answerInfoRequest(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QString text;
    switch (qm::RequestedInfo(arguments)) {
    case qm::InfoRequest::None:
        return -1;
    case qm::InfoRequest::Help:
        text = qm::UsageText(qm::HelpDocumentPath(QString::fromStdString(qm::ExecutableFolder())));
        break;
    case qm::InfoRequest::Version:
        text = qm::VersionText();
        break;
    }
    const QByteArray bytes = text.toLocal8Bit();
    const bool written = std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout) == std::size_t(bytes.size());
    if (!written || std::fflush(stdout) != 0) {
        std::fputs("quillmere: write error\n", stderr);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (const int status = answerInfoRequest(argc, argv); status >= 0)
        return status;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLMERE_VERSION));
    QApplication::setWindowIcon(qm::applicationImage());
    // The desktop entry's name, so that the shell puts the window with its launcher and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quillmere.Quillmere"));

    qm::frmBook book;
    // Tasks that an earlier version kept beside the program move to the data folder, once.
    const std::string dataFolder = qm::ResolveDataFolder();
    book.runTask().setDataFolder(dataFolder);
    const qm::FormerTasksMove moved = qm::DataFolderIsDefault()
        ? qm::MoveFormerTasks(qm::ExecutableFolder(), dataFolder)
        : qm::FormerTasksMove{};
    book.Form_Load(qm::CommandLineText(QCoreApplication::arguments()));
    if (!moved.message.empty())
        qm::dialogs().message(&book, QString::fromStdString(moved.message));
    return app.exec();
}
