// Edit Task and Run Task from the window. Edit Task does the task's file work and hands the task
// to the editor; Run Task runs the engine over the task's file list with the progress bar
// advancing file by file, opens the merge folder after the last merged file, and ends with
// "Vell down!" followed by the merge file's path and any problems.
#pragma once

#include <QString>
#include <functional>
#include <string>

namespace qm {

class frmBook;

class RunTaskCommand {
public:
    explicit RunTaskCommand(frmBook& book);

    void EditTask();
    void RunTask_Click();

    // How a finished merge folder is shown: the desktop file browser (a folder it cannot show is
    // told in the report), unless a test replaces it.
    void setFolderOpener(std::function<void(const QString&)> opener) { m_openFolder = std::move(opener); }
    // The data folder holding "task" and "outcome/merge"; found once, unless set.
    std::string dataFolder();
    void setDataFolder(std::string folder) { m_dataFolder = std::move(folder); }

private:
    frmBook& m_book;
    std::function<void(const QString&)> m_openFolder;
    std::string m_dataFolder;
    QString m_folderNotOpened;
};

} // namespace qm
