/*
 * Turns the window's commands into jobs for a single worker, and the worker's signals back into
 * the progress bar, the status text and the report. RunTask_Click() and startJob() both hand over
 * a job and then call began(), which sets up the display; ended() takes it down when the worker
 * has finished. m_done tells the two apart: while it is set, the job belongs to another command.
 * Jobs run off the window's thread, so they hold their own copies of settings, files and options
 * and report through callbacks.
 */
#include "app/runtaskcommand.h"

#include "ui/dialogs.h"
#include "app/actions.h"
#include "app/booklayout.h"
#include "app/commandstates.h"
#include "app/frmbook.h"
#include "app/options.h"
#include "app/runworker.h"
#include "app/statusbar.h"
#include "app/taskeditorhook.h"
#include "engine/datafolder.h"
#include "engine/run.h"
#include "engine/runrecord.h"
#include "taskdef/tasksettings.h"
#include "viewer/ui/shell.h"
#include "workspace/edittask.h"
#include "workspace/ui/tasktreeview.h"

#include <QFileInfo>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <cmath>
#include <utility>

namespace qm {

namespace {

// The bar's range: a run's share of its bytes, in steps fine enough for any window width.
constexpr int kBarSteps = 10000;

} // namespace

RunTaskCommand::RunTaskCommand(frmBook& book)
    : m_book(book), m_worker(std::make_unique<RunWorker>()), m_openFolder([this](const QString& folder) {
          // Told in the run's report, after the merge file's path.
          if (!launcher().openUrl(QUrl::fromLocalFile(folder)))
              m_folderNotOpened = folder;
      })
{
    // The worker is both sender and context of these connections, so the handlers run in the
    // thread it belongs to and may touch the widgets, and they are cut when it is destroyed.
    RunWorker* w = m_worker.get();
    QObject::connect(w, &RunWorker::progress, w, [this](const RunProgressValue& p) { showProgress(p); });
    QObject::connect(w, &RunWorker::filesDone, w, [this](int done, int total) {
        // A run of empty or missing files has no bytes to count: the bar counts files then.
        QProgressBar* bar = m_book.ProgressBar1();
        // With 1 of 4 files done the bar stands at 1 * 10000 / 4 = 2500. The product is taken in
        // 64 bits because 300000 files times 10000 steps would overflow an int.
        if (m_noBytes && total > 0 && done > 0)
            bar->setValue(static_cast<int>(qint64(done) * kBarSteps / total));
    });
    QObject::connect(w, &RunWorker::problem, w, [this](const QString& m) { m_report.problem(m); });
    QObject::connect(w, &RunWorker::fileDone, w, [this](const FileReport& r) { m_report.fileDone(r); });
    QObject::connect(w, &RunWorker::mergeCompleted, w, [this](const QString& mergeFolder) {
        if (m_done)
            return; // not a run: nothing was merged
        m_report.mergeFile(QString::fromStdString(MergeFilePath(m_runFolder)));
        m_openFolder(mergeFolder);
    });
    QObject::connect(w, &RunWorker::finished, w, [this](const RunSummary& s) { ended(s); });
}

RunTaskCommand::~RunTaskCommand() = default;

// ResolveDataFolder() is asked on first use, unless setDataFolder() has given a folder before. The
// result is kept, so later commands work in the same folder.
std::string RunTaskCommand::dataFolder()
{
    if (m_dataFolder.empty())
        m_dataFolder = ResolveDataFolder();
    return m_dataFolder;
}

void RunTaskCommand::EditTask()
{
    // Committed before the selection is read, since the task's text names its files.
    m_book.commitTreeEdit();
    TaskNode* task = m_book.tree().selected();
    if (task == nullptr)
        return;
    const EditTaskFiles files = PrepareEditTask(*task, dataFolder());
    if (!files.ok) {
        // A task without files is an expected case and gets its own title and no icon; other
        // failures are shown as critical. The title's length is passed along, so nothing depends
        // on a terminating zero.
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
    // A run going on still fills m_report and uses m_runFolder, so neither may be replaced before
    // it has ended.
    if (running())
        return;
    m_book.commitTreeEdit();
    TaskNode* task = m_book.tree().selected();
    if (task == nullptr)
        return;
    const std::string folder = dataFolder();
    const std::string stem = TaskFileStem(folder, task->Text());
    m_folderNotOpened.clear();
    TaskSettings settings;
    TaskFileList files;
    std::string error;
    // The list is written from the task's file nodes now: files imported since the last Edit
    // Task are run too, and the count agrees with the list.
    const bool loaded = WriteTaskFileListOf(*task, folder, error)
        && LoadTask(stem + ".ttp", stem + ".edt", settings, files, error);
    // LoadTask() is not tried when writing the list failed, so `error` comes from the step that
    // failed first. No job has started, so the report is shown directly, without began() and
    // ended().
    if (!loaded) {
        m_report = RunReport::notStarted(QString::fromStdString(error));
        showReport();
        return;
    }
    const int fileCount = static_cast<int>(files.size());
    const RunOptions options = RunOptionsOf(m_book.options().value());
    m_report = RunReport();
    // The merge file's path is built from this copy when the merge completes, even if
    // setDataFolder() has been called during the run.
    m_runFolder = folder;
    // Every run leaves its record, for Runs Of Task and quillmere-run --runs.
    m_worker->start([task = task->Text(), settings = std::move(settings), files = std::move(files), folder, fileCount,
                     options](const RunCallbacks& callbacks, const std::atomic<bool>& stop) {
        // The captured options cannot be changed inside the lambda, and the stop flag is handed
        // over only now, hence the copy.
        RunOptions withStop = options;
        withStop.stop = &stop;
        std::string recordPath, error;
        const RunSummary summary = RecordedRun(task, settings, files, folder, fileCount, withStop, callbacks,
                                               recordPath, error);
        // A missing record does not undo the run: it is told as a problem and the summary stands.
        if (!error.empty() && callbacks.problem)
            callbacks.problem("the run's record was not written: " + error);
        return summary;
    });
    began(fileCount, QStringLiteral("Run Task \u2026"));
}

bool RunTaskCommand::startJob(RunWorker::Job job, int fileCount, const QString& caption,
                              std::function<void(const RunSummary&)> done)
{
    // Has to come first: m_report and m_done below belong to the job going on.
    if (running())
        return false;
    // The worker's signals fill m_report during a job as well, so it starts empty here too.
    m_report = RunReport();
    // Set before the start, so that a merge signal of this job already finds it and is left to the
    // other command. It is cleared again if the worker refuses, or the next Run Task would pass
    // for a job.
    m_done = std::move(done);
    if (!m_worker->start(std::move(job))) {
        m_done = nullptr;
        return false;
    }
    began(fileCount, caption);
    return true;
}

bool RunTaskCommand::running() const
{
    return m_worker->isRunning();
}

// Asks the worker to stop and returns at once; the display is cleared later by ended(). A second
// call does nothing.
void RunTaskCommand::cancel()
{
    if (!running() || m_worker->cancelled())
        return;
    m_worker->cancel();
    m_book.actions().RunCancel->setEnabled(false);
    m_book.sbMain()->setRunText(QStringLiteral("Stopping \u2026"));
}

bool RunTaskCommand::mayClose()
{
    if (!running())
        return true;
    // The user has already agreed to stop, so a further attempt to close is held off without
    // asking again.
    if (m_closeWhenEnded)
        return false;
    const Dialogs::Answer answer =
        dialogs().message(&m_book, QStringLiteral("A task is running. Stop it and close the window?"), {},
                          Dialogs::Buttons::YesNo, Dialogs::Icon::Question);
    // The run may end while the question is open. running() is asked again so that the wish to
    // close is not noted when there is no run left to end.
    if (answer == Dialogs::Answer::Yes && running()) {
        m_closeWhenEnded = true;
        cancel();
    }
    return !running();
}

// Shared start of runs and jobs; ended() reverses what is shown and disabled here. The file count
// is kept for the report.
void RunTaskCommand::began(int fileCount, const QString& caption)
{
    m_fileCount = fileCount;
    // Assumed until the first progress signal gives the total; from then on showProgress()
    // decides.
    m_noBytes = true;
    m_closeWhenEnded = false;
    m_clock.start();
    QProgressBar* bar = m_book.ProgressBar1();
    bar->setRange(0, kBarSteps);
    bar->setValue(0);
    bar->show();
    m_book.RunCancelButton()->show();
    m_book.actions().RunCancel->setEnabled(true);
    m_book.sbMain()->setRunText(caption);
    // The layout is worked out again after the bar and the Cancel button have appeared, and once
    // more in ended() after they are hidden.
    m_book.layoutParts().ControlSize();
    // The tree is disabled during the run and gives its focus away; it gets it back after.
    m_treeHadFocus = m_book.tvMain()->hasFocus();
    m_book.commandStates().applyRunning();
}

void RunTaskCommand::showProgress(const RunProgressValue& p)
{
    // A signal arriving after Cancel would otherwise overwrite "Stopping …".
    if (m_worker->cancelled())
        return;
    m_noBytes = p.totalBytes == 0;
    // Bytes decide when there are any: 3 MB of 12 MB give 0.25 and put the bar at 2500. Without
    // bytes the file index is used, and with no files either the fraction is 0, which avoids a
    // division by zero.
    const double fraction = p.totalBytes > 0 ? double(p.doneBytes) / double(p.totalBytes)
                          : p.files > 0      ? double(p.file) / double(p.files)
                                             : 0.0;
    m_book.ProgressBar1()->setValue(static_cast<int>(fraction * kBarSteps));
    // p.file counts from 0, so the first of four files reads "(1 of 4)".
    QString text = QStringLiteral("%1 (%2 of %3)").arg(QFileInfo(p.path).fileName()).arg(p.file + 1).arg(p.files);
    if (const QString left = TimeLeftText(fraction, m_clock.elapsed()); !left.isEmpty())
        text += QStringLiteral(" \u2014 ") + left;
    m_book.sbMain()->setRunText(text);
}

void RunTaskCommand::ended(const RunSummary& summary)
{
    // Completes the report before the display is reset; the count from began() lets it set the
    // files done against those planned.
    m_report.finish(summary, m_fileCount);
    if (!m_folderNotOpened.isEmpty())
        m_report.folderNotOpened(NoLauncherMessage(m_folderNotOpened));
    QProgressBar* bar = m_book.ProgressBar1();
    bar->setValue(0);
    bar->hide();
    m_book.RunCancelButton()->hide();
    m_book.actions().RunCancel->setEnabled(false);
    m_book.sbMain()->setRunText({});
    m_book.layoutParts().ControlSize();
    m_book.commandStates().applyRunning();
    if (m_treeHadFocus)
        m_book.tvMain()->setFocus();
    // A job of another command is handed back to it (also when the window is to close).
    if (std::function<void(const RunSummary&)> done = std::exchange(m_done, nullptr)) {
        if (!m_closeWhenEnded)
            done(summary);
    }  else if (!m_closeWhenEnded) {
        showReport();
    }
    if (m_closeWhenEnded) {
        // The close the user asked for, once this handler has returned.
        QTimer::singleShot(0, &m_book, [this] { m_book.close(); });
    }
}

// The window is made at the first report and used again for later ones; as a child of m_book it is
// deleted with it.
void RunTaskCommand::showReport()
{
    if (m_reportWindow == nullptr)
        m_reportWindow = new RunReportWindow(&m_book);
    m_reportWindow->showReport(m_report);
}

QString TimeLeftText(double fraction, qint64 elapsedMs)
{
    // The first moments of a run say little about its pace.
    if (fraction <= 0 || fraction >= 1 || elapsedMs < 1000)
        return {};
    // Assumes the rest goes at the pace so far: a quarter done in 10 s leaves 10 * 0.75 / 0.25 =
    // 30 s. The test above keeps the divisor from being 0.
    const double leftMs = double(elapsedMs) * (1 - fraction) / fraction;
    // Rounded up, so a run not yet finished never shows 0 s.
    const qint64 seconds = static_cast<qint64>(std::ceil(leftMs / 1000));
    if (seconds < 60)
        return QStringLiteral("about %1 s left").arg(seconds);
    // Rounded to the nearest minute: 89 s give 1 min, 90 s give 2 min. From 3570 s on this reaches
    // 60 and the hour form takes over.
    const qint64 minutes = (seconds + 30) / 60;
    if (minutes < 60)
        return QStringLiteral("about %1 min left").arg(minutes);
    // The minutes are padded to two digits: 65 minutes read "about 1 h 05 min left".
    return QStringLiteral("about %1 h %2 min left").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Carries over line ends and the number of jobs; the other fields keep their defaults. The stop
// flag is added inside each job, where it is known.
RunOptions RunOptionsOf(const Preferences& preferences)
{
    RunOptions options;
    switch (preferences.lineEnds) {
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
    options.jobs = preferences.jobs;
    return options;
}

} // namespace qm
