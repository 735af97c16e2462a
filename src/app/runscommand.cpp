// SPDX-License-Identifier: MIT
#include "app/runscommand.h"

#include "app/frmbook.h"
#include "app/previewtaskcommand.h"
#include "app/runtaskcommand.h"
#include "engine/report.h"
#include "engine/runrecord.h"
#include "engine/ui/runswindow.h"
#include "workspace/edittask.h"

#include <QStringList>

namespace qm {

RunsWindow* RunsCommand::window() const
{
    return m_window.data();
}

void RunsCommand::mnuRuns_Click()
{
    m_book.commitTreeEdit();
    TaskNode* task = m_book.tree().selected();
    if (task == nullptr)
        return;
    if (m_window)
        m_window->close();
    const QString name = QString::fromStdString(task->Text());
    m_window = new RunsWindow(m_book.runTask().dataFolder(), task->Text(),
                              [this, name] { return rerunChanged(name); }, &m_book);
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    m_window->show();
}

QString RunsCommand::rerunChanged(const QString& taskName)
{
    if (m_book.runTask().running())
        return QStringLiteral("A run is going on: Re-run Changed waits until it has ended.");
    const std::string task = taskName.toStdString();
    const std::string folder = m_book.runTask().dataFolder();
    const TaskNode* node = nullptr;
    for (int i = 0; i < m_book.tree().topLevelCount() && node == nullptr; ++i)
        if (m_book.tree().topLevel(i)->Text() == task)
            node = m_book.tree().topLevel(i);
    if (node == nullptr)
        return QStringLiteral("The task %1 is no longer in the document.").arg(taskName);
    TaskSettings settings;
    std::string error;
    if (!ReadTaskSettings(TaskFileStem(folder, task) + ".ttp", settings, error))
        return QString::fromStdString(error);
    const TaskFileList files = TaskFilesOf(*node);
    TaskFileList again;
    bool hadRecords = false;
    if (!InputsToRunAgain(folder, task, settings, files, again, hadRecords, error))
        return QString::fromStdString(error);
    QStringList text{QStringLiteral("Re-run changed: %1 of %2 inputs to run again").arg(again.size()).arg(files.size())};
    if (again.empty())
        return text.join(QLatin1Char('\n'));
    RunCallbacks callbacks;
    callbacks.problem = [&text](const std::string& message) { text.append(QString::fromStdString(message)); };
    callbacks.fileDone = [&text](const FileReport& report) { text.append(QString::fromStdString(FileReportLine(report))); };
    RunOptions options;
    options.lineEnds = RunLineEnds(m_book);
    std::string recordPath;
    const RunSummary summary = RecordedRun(task, settings, again, folder, static_cast<int>(again.size()), options,
                                           callbacks, recordPath, error);
    if (!error.empty())
        text.append(QStringLiteral("the run's record was not written: %1").arg(QString::fromStdString(error)));
    else
        text.append(QStringLiteral("recorded in %1").arg(QString::fromStdString(recordPath)));
    text.append(QStringLiteral("Vell down!%1").arg(summary.problems > 0 ? QStringLiteral(" (%1 problems)").arg(summary.problems)
                                                                        : QString()));
    return text.join(QLatin1Char('\n'));
}

} // namespace qm
