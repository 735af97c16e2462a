#include "app/runtaskcommand.h"

#include "app/dialogs.h"
#include "app/frmbook.h"
#include "app/taskeditorhook.h"
#include "engine/datafolder.h"
#if __has_include("engine/run.h")
#include "engine/run.h"
#define QM_HAVE_RUN 1
#endif
#include "taskdef/tasksettings.h"
#include "workspace/commands.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QProgressBar>
#include <QUrl>

namespace qm {

RunTaskCommand::RunTaskCommand(frmBook& book)
    : m_book(book), m_openFolder([](const QString& folder) {
          QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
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
    TaskNode* task = m_book.tree().selected();
    if (task == nullptr)
        return;
    if (!task->hasChildren()) {
        dialogs().message(&m_book, QStringLiteral("You didn't select files"), QStringLiteral("Quillmere"));
        return;
    }
    ShowTaskEditor(m_book, TaskFileStem(dataFolder(), task->Text()));
}

void RunTaskCommand::RunTask_Click()
{
    TaskNode* task = m_book.tree().selected();
    if (task == nullptr)
        return;
    const int fileCount = task->childCount();
    QProgressBar* bar = m_book.ProgressBar1();
    bar->setRange(0, std::max(fileCount, 1));
    bar->setValue(0);
    bar->show();
    bar->repaint();

    const std::string folder = dataFolder();
    const std::string stem = TaskFileStem(folder, task->Text());
    QStringList problems;
    TaskSettings settings;
    TaskFileList files;
    std::string error;
#ifdef QM_HAVE_RUN
    if (LoadTask(stem + ".ttp", stem + ".edt", settings, files, error)) {
        RunCallbacks callbacks;
        callbacks.progress = [bar](int done, int) {
            bar->setValue(std::min(done, bar->maximum()));
            bar->repaint();
        };
        callbacks.mergeCompleted = [this](const std::string& mergeFolder) {
            m_openFolder(QString::fromStdString(mergeFolder));
        };
        callbacks.problem = [&problems](const std::string& message) {
            problems.append(QString::fromStdString(message));
        };
        RunOptions options;
        options.unixLines = m_book.action("mnuUnixLines")->isChecked();
        RunTaskFiles(settings, files, folder, fileCount, options, callbacks);
    } else {
        problems.append(QString::fromStdString(error));
    }
#endif

    bar->setValue(0);
    bar->hide();
    QString text = QStringLiteral("Vell down!");
    if (!problems.isEmpty())
        text += QStringLiteral("\n\n") + problems.join(QLatin1Char('\n'));
    dialogs().message(&m_book, text, {}, Dialogs::Buttons::Ok,
                      problems.isEmpty() ? Dialogs::Icon::None : Dialogs::Icon::Warning);
}

} // namespace qm
