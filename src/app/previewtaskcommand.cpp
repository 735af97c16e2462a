// SPDX-License-Identifier: MIT
#include "app/previewtaskcommand.h"

#include "app/commandstates.h"
#include "app/frmbook.h"
#include "app/options.h"
#include "app/runtaskcommand.h"
#include "app/runworker.h"
#include "engine/report.h"
#include "engine/ui/previewwindow.h"
#include "ui/dialogs.h"
#include "workspace/edittask.h"


namespace qm {

// The worker is shared with Run Task and Re-run Changed, so its problems arrive here during their
// jobs too. m_active lets through those of a preview alone. With m_book as context, the connection
// ends with the window.
PreviewTaskCommand::PreviewTaskCommand(frmBook& book) : m_book(book)
{
    QObject::connect(&m_book.runTask().worker(), &RunWorker::problem, &m_book, [this](const QString& message) {
        if (m_active)
            m_problems.append(message);
    });
}

PreviewWindow* PreviewTaskCommand::window() const
{
    return m_window.data();
}

// Reads the task and its settings in the window's thread, then gives the worker copies of them.
// The outcome comes back through ended().
void PreviewTaskCommand::PreviewTask_Click()
{
    if (m_active || m_book.runTask().running())
        return;
    m_book.commitTreeEdit();
    TaskNode* task = m_book.tree().selected();
    if (task == nullptr)
        return;
    const std::string folder = m_book.runTask().dataFolder();
    TaskSettings settings;
    std::string error;
    // The files as the tree shows them, as Run Task takes them; the list file is left as it is.
    const TaskFileList files = TaskFilesOf(*task);
    if (!ReadTaskSettings(TaskFileStem(folder, task->Text()) + ".ttp", settings, error)) {
        dialogs().message(&m_book, QString::fromStdString(error), {}, Dialogs::Buttons::Ok, Dialogs::Icon::Warning);
        return;
    }
    const RunOptions options = RunOptionsOf(m_book.options().value());
    // An encoding name that FindEncoding() does not know falls back to UTF-8.
    const TextEncoding* encoding = FindEncoding(settings.encoding);
    auto preview = std::make_shared<RunPreview>(files, folder, options.lineEnds, encoding ? *encoding : Utf8Encoding());
    m_preview = preview;
    m_settings = settings;
    m_task = QString::fromStdString(task->Text());
    m_fileCount = static_cast<int>(files.size());
    m_problems.clear();
    // Set before the job starts, so that the constructor's handler keeps even the first problem.
    // It is taken back below when the worker refuses the job.
    m_active = true;
    const bool started = m_book.runTask().startJob(
        [preview, settings, files, folder, options](const RunCallbacks& callbacks, const std::atomic<bool>& stop) {
            // The captured options are const inside the lambda, and the stop flag is known only
            // here, so a copy is completed. The sink is a plain pointer; the captured `preview`
            // keeps its object alive while the job runs.
            RunOptions o = options;
            o.stop = &stop;
            o.sink = preview.get();
            return RunTaskFiles(settings, files, folder, static_cast<int>(files.size()), o, callbacks);
        },
        m_fileCount, QStringLiteral("Preview Task \u2026"), [this](const RunSummary& summary) { ended(summary); });
    if (!started) {
        m_active = false;
        m_preview.reset();
    }
}

void PreviewTaskCommand::ended(const RunSummary& summary)
{
    m_active = false;
    // Put before the problems gathered during the run, so that the reader first learns that the
    // preview is incomplete.
    if (summary.stopped)
        m_problems.prepend(QStringLiteral("The preview was %1; the files after it are not shown.")
                               .arg(QString::fromStdString(StoppedLine(summary.files, m_fileCount))));
    if (m_window)
        m_window->close();
    // The window takes over this command's hold on the preview. As it deletes itself on closing,
    // m_window is a QPointer and turns null then.
    m_window = new PreviewWindow(m_task, std::move(m_preview), m_settings, m_problems, &m_book);
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    m_window->show();
}

} // namespace qm
