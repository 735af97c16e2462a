#include "app/runtaskcommand.h"

#include "ui/dialogs.h"
#include "app/frmbook.h"
#include "app/options.h"
#include "app/taskeditorhook.h"
#include "engine/datafolder.h"
#include "engine/run.h"
#include "taskdef/tasksettings.h"
#include "viewer/ui/shell.h"
#include "workspace/edittask.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QUrl>

namespace qm {

RunTaskCommand::RunTaskCommand(frmBook& book)
    : m_book(book), m_openFolder([this](const QString& folder) {
          // Told in the run's report, after the merge file's path.
          if (!launcher().openUrl(QUrl::fromLocalFile(folder)))
              m_folderNotOpened = folder;
      })
{
}

std::string RunTaskCommand::dataFolder()
{
    if (m_dataFolder.empty())
        m_dataFolder = ResolveDataFolder();
    return m_dataFolder;
}

void RunTaskCommand::EditTask()
{
    m_book.commitTreeEdit();
    TaskNode* task = m_book.tree().selected();
    if (task == nullptr)
        return;
    const EditTaskFiles files = PrepareEditTask(*task, dataFolder());
    if (!files.ok) {
        dialogs().message(&m_book, QString::fromStdString(files.message),
                          files.noFiles ? QString::fromLatin1(kNoFilesSelectedTitle.data(),
                                                              qsizetype(kNoFilesSelectedTitle.size()))
                                        : QString(),
                          Dialogs::Buttons::Ok, files.noFiles ? Dialogs::Icon::None : Dialogs::Icon::Critical);
        return;
    }
    ShowTaskEditor(m_book, files.settingsStem, files.saved);
}

void RunTaskCommand::RunTask_Click()
{
    m_book.commitTreeEdit();
    TaskNode* task = m_book.tree().selected();
    if (task == nullptr)
        return;
    const std::string folder = dataFolder();
    const std::string stem = TaskFileStem(folder, task->Text());
    QStringList problems;
    QString mergeFile;
    m_folderNotOpened.clear();
    TaskSettings settings;
    TaskFileList files;
    std::string error;
    // The list is written from the task's file nodes now: files imported since the last Edit
    // Task are run too, and the count agrees with the list.
    const bool loaded = WriteTaskFileListOf(*task, folder, error)
        && LoadTask(stem + ".ttp", stem + ".edt", settings, files, error);
    const int fileCount = static_cast<int>(files.size());
    QProgressBar* bar = m_book.ProgressBar1();
    bar->setRange(0, std::max(fileCount, 1));
    bar->setValue(0);
    bar->show();
    bar->repaint();
    if (loaded) {
        RunCallbacks callbacks;
        callbacks.progress = [bar](int done, int) {
            bar->setValue(std::min(done, bar->maximum()));
            bar->repaint();
        };
        callbacks.mergeCompleted = [this, &mergeFile, &folder](const std::string& mergeFolder) {
            mergeFile = QString::fromStdString(MergeFilePath(folder));
            m_openFolder(QString::fromStdString(mergeFolder));
        };
        callbacks.problem = [&problems](const std::string& message) {
            problems.append(QString::fromStdString(message));
        };
        RunOptions options;
        switch (m_book.options().value().lineEnds) {
        case LineEndChoice::AsEachFileHasThem:
            options.lineEnds = LineEnds::Auto;
            break;
        case LineEndChoice::WindowsCrLf:
            options.lineEnds = LineEnds::CrLf;
            break;
        case LineEndChoice::UnixLf:
            options.lineEnds = LineEnds::Lf;
            break;
        }
        RunTaskFiles(settings, files, folder, fileCount, options, callbacks);
    } else {
        problems.append(QString::fromStdString(error));
    }

    bar->setValue(0);
    bar->hide();
    QStringList parts{QStringLiteral("Vell down!")};
    if (!mergeFile.isEmpty())
        parts << QStringLiteral("Merged into %1").arg(mergeFile);
    if (!m_folderNotOpened.isEmpty())
        parts << NoLauncherMessage(m_folderNotOpened);
    if (!problems.isEmpty())
        parts << problems.join(QLatin1Char('\n'));
    const QString text = parts.join(QStringLiteral("\n\n"));
    dialogs().message(&m_book, text, {}, Dialogs::Buttons::Ok,
                      problems.isEmpty() ? Dialogs::Icon::None : Dialogs::Icon::Warning);
}

} // namespace qm
