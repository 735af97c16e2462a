// SPDX-License-Identifier: MIT
#include "app/runscommand.h"

#include "app/frmbook.h"
#include "app/previewtaskcommand.h"
#include "app/options.h"
#include "app/runtaskcommand.h"
#include "app/runworker.h"
#include "engine/datafolder.h"
#include "engine/report.h"
#include "engine/runrecord.h"
#include "engine/ui/runswindow.h"
#include "viewer/ui/shell.h"
#include "workspace/edittask.h"

#include <memory>

namespace qm {

RunsCommand::RunsCommand(frmBook& book) : m_book(book)
{
    RunWorker& worker = m_book.runTask().worker();
    // The worker also carries Run Task and Preview Task; without the m_active test their messages
    // would end up among the lines of a re-run.
    QObject::connect(&worker, &RunWorker::problem, &m_book, [this](const QString& message) {
        if (m_active)
            m_lines.append(message);
    });
    QObject::connect(&worker, &RunWorker::fileDone, &m_book, [this](const FileReport& report) {
        if (m_active)
            m_lines.append(QString::fromStdString(FileReportLine(report)));
    });
    // A merge task runs all its inputs again, and its merge file is made anew: told and shown
    // as after Run Task.
    QObject::connect(&worker, &RunWorker::mergeCompleted, &m_book, [this](const QString& mergeFolder) {
        if (!m_active)
            return;
        // MergeFilePath() gives the file to name in the text, while the signal brings the folder
        // to open.
        m_lines.append(QStringLiteral("Merged into %1")
                           .arg(QString::fromStdString(MergeFilePath(m_book.runTask().dataFolder()))));
        m_book.runTask().openFolder(mergeFolder);
    });
}

RunsWindow* RunsCommand::window() const
{
    return m_window.data();
}

// Opens the Runs window for the selected task, replacing one still open. An edit in the tree is
// committed first, because the task's text is the name under which its runs are looked up.
void RunsCommand::mnuRuns_Click()
{
    m_book.commitTreeEdit();
    TaskNode* task = m_book.tree().selected();
    if (task == nullptr)
        return;
    if (m_window)
        m_window->close();
    const QString name = QString::fromStdString(task->Text());
    // The callback keeps the task's name rather than its node: the window can stay open while the
    // tree changes, and a kept pointer could then dangle. rerunChanged() looks the node up again
    // at each use.
    m_window = new RunsWindow(m_book.runTask().dataFolder(), task->Text(), [this, name] { rerunChanged(name); },
                              &m_book);
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    m_window->show();
}

// The text is dropped when the Runs window has been closed in the meantime; a re-run goes on
// without it.
void RunsCommand::tell(const QString& text)
{
    if (m_window)
        m_window->rerunEnded(text);
}

// Works out which inputs have to run again and starts a job for just those. Each early return
// tells its reason in the Runs window, and m_active is set only once there is something to run.
void RunsCommand::rerunChanged(const QString& taskName)
{
    // Tested before m_lines is touched, since a re-run going on is still adding its lines there.
    if (m_active || m_book.runTask().running()) {
        tell(QStringLiteral("A run is going on: Re-run Changed waits until it has ended."));
        return;
    }
    const std::string task = taskName.toStdString();
    const std::string folder = m_book.runTask().dataFolder();
    const TaskNode* node = nullptr;
    // Only the top level is searched, and the first task with this text is taken, so of two tasks
    // with the same name the upper one runs.
    for (int i = 0; i < m_book.tree().topLevelCount() && node == nullptr; ++i)
        if (m_book.tree().topLevel(i)->Text() == task)
            node = m_book.tree().topLevel(i);
    if (node == nullptr) {
        tell(QStringLiteral("The task %1 is no longer in the document.").arg(taskName));
        return;
    }
    TaskSettings settings;
    std::string error;
    if (!ReadTaskSettings(TaskFileStem(folder, task) + ".ttp", settings, error)) {
        tell(QString::fromStdString(error));
        return;
    }
    const TaskFileList files = TaskFilesOf(*node);
    TaskFileList again;
    bool hadRecords = false;
    // `files` is the task's whole list as the tree has it, `again` receives the part to be run. A
    // false result means the choice could not be made, which differs from an empty `again`.
    if (!InputsToRunAgain(folder, task, settings, files, again, hadRecords, error)) {
        tell(QString::fromStdString(error));
        return;
    }
    // Starts the lines afresh, for example "Re-run changed: 2 of 5 inputs to run again". The
    // worker's signals add to them, and the job's end shows them all together.
    m_lines = {QStringLiteral("Re-run changed: %1 of %2 inputs to run again").arg(again.size()).arg(files.size())};
    // With nothing to run again no job is started and so no record is made; the line with its 0 is
    // the whole answer.
    if (again.empty()) {
        tell(m_lines.join(QLatin1Char('\n')));
        return;
    }
    const RunOptions options = RunOptionsOf(m_book.options().value());
    // Shared by the job, which fills it on the worker thread, and the end handler, which reads it
    // once the job is over. A local string would be gone by then, as this method returns while the
    // job still runs.
    auto recordPath = std::make_shared<std::string>();
    const int count = static_cast<int>(again.size());
    m_active = true;
    const bool started = m_book.runTask().startJob(
        [task, settings, again, folder, options, recordPath](const RunCallbacks& callbacks,
                                                            const std::atomic<bool>& stop) {
            RunOptions o = options;
            o.stop = &stop;
            std::string recordError;
            // The reduced list and its own size are passed, so progress and counts refer to the
            // inputs run again, not to the whole task.
            const RunSummary summary = RecordedRun(task, settings, again, folder, static_cast<int>(again.size()), o,
                                                   callbacks, *recordPath, recordError);
            // A record that could not be written is reported as one more problem; the run's
            // summary is still returned.
            if (!recordError.empty() && callbacks.problem)
                callbacks.problem("the run's record was not written: " + recordError);
            return summary;
        },
        count, QStringLiteral("Re-run Changed \u2026"), [this, recordPath, count](const RunSummary& summary) {
            m_active = false;
            if (summary.stopped)
                m_lines.append(QString::fromStdString(StoppedLine(summary.files, count)));
            if (const QString& folder = m_book.runTask().folderNotOpened(); !folder.isEmpty())
                m_lines.append(NoLauncherMessage(folder));
            // The path is still empty when no record came about, and then the line is left out.
            if (!recordPath->empty())
                m_lines.append(QStringLiteral("recorded in %1").arg(QString::fromStdString(*recordPath)));
            m_lines.append(summary.problems > 0 ? QStringLiteral("Vell down! (%1 problems)").arg(summary.problems)
                                                : QStringLiteral("Vell down!"));
            tell(m_lines.join(QLatin1Char('\n')));
        });
    // Another job got hold of the worker first. m_active has to be cleared, or every later Re-run
    // Changed would be turned away.
    if (!started) {
        m_active = false;
        tell(QStringLiteral("A run is going on: Re-run Changed waits until it has ended."));
    }
}

} // namespace qm
