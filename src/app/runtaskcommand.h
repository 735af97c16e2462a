// Edit Task and Run Task from the window. Edit Task does the task's file work and hands the task
// to the editor; Run Task runs the engine over the task's file list on a worker thread, the
// window still answering: the progress bar advances by the bytes read over the whole run's, the
// status bar names the file in hand and the time left, Cancel (or Escape) stops the run after
// the block in hand, the merge folder opens after the last merged file, and the run ends with
// the report window ("Vell down!", then what each file gave). While a run goes on, the commands
// that would change what it reads or writes are unavailable (BookCommandStates asks running()).
#pragma once

#include "app/runreport.h"
#include "app/runworker.h"
#include "engine/run.h"
#include "viewer/preferences.h"

#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <memory>
#include <string>

namespace qm {

class frmBook;
class RunWorker;
struct RunProgressValue;

class RunTaskCommand {
public:
    explicit RunTaskCommand(frmBook& book);
    ~RunTaskCommand();

    void EditTask();
    void RunTask_Click();

    // From Run Task until the run has ended and its report is shown.
    bool running() const;
    // Stops the run after the block in hand (Cancel, Escape).
    void cancel();
    // The window is to close: true when it may close now. During a run it asks whether to stop
    // the run; on yes the run is stopped and the window closes once it has ended, on no the run
    // goes on. Either way the window stays open for now.
    bool mayClose();

    // Runs another command's job (Preview Task) on the worker as a run goes: the progress bar,
    // the status bar, Cancel and Escape, the commands held back, the question before closing.
    // At its end `done` gets the summary instead of the run's report being shown. False (and
    // nothing started) while a run or job goes on.
    bool startJob(RunWorker::Job job, int fileCount, const QString& caption,
                  std::function<void(const RunSummary&)> done);

    // The worker the runs go through.
    RunWorker& worker() const { return *m_worker; }
    // The report of the last run; null before the first.
    RunReportWindow* reportWindow() const { return m_reportWindow; }

    // How a finished merge folder is shown: the desktop file browser (a folder it cannot show is
    // told in the report), unless a test replaces it.
    void setFolderOpener(std::function<void(const QString&)> opener) { m_openFolder = std::move(opener); }
    // Shows a merge folder as after a run; a folder that could not be shown is told by
    // folderNotOpened() until the next run or job starts.
    void openFolder(const QString& folder) { m_openFolder(folder); }
    const QString& folderNotOpened() const { return m_folderNotOpened; }
    // The data folder holding "task" and "outcome/merge"; found once, unless set.
    std::string dataFolder();
    void setDataFolder(std::string folder) { m_dataFolder = std::move(folder); }

private:
    void began(int fileCount, const QString& caption);
    void showProgress(const RunProgressValue& progress);
    void ended(const RunSummary& summary);
    void showReport();

    frmBook& m_book;
    std::unique_ptr<RunWorker> m_worker;
    std::function<void(const RunSummary&)> m_done; // the end of a job of another command
    std::function<void(const QString&)> m_openFolder;
    std::string m_dataFolder;
    std::string m_runFolder; // the data folder of the run going on
    QString m_folderNotOpened;
    RunReport m_report;
    RunReportWindow* m_reportWindow = nullptr;
    QElapsedTimer m_clock;
    int m_fileCount = 0;
    bool m_noBytes = true; // the run's files hold no bytes: the bar counts files
    bool m_closeWhenEnded = false;
    bool m_treeHadFocus = false;
};

// How long a run that has done `fraction` (0..1) of its work in `elapsedMs` still needs, for
// the status bar ("about 40 s left"); empty while too little is done to tell.
QString TimeLeftText(double fraction, qint64 elapsedMs);

// The choices of the window's options a run takes (line ends, files at once); Run Task, Preview
// Task and Re-run Changed all run with them.
RunOptions RunOptionsOf(const Preferences& preferences);

} // namespace qm
