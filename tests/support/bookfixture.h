// The main window in a GUI test: preferences in a scratch settings store (never the user's own),
// the task and outcome folders under the test's own data folder, and merge folders recorded
// instead of shown in the file browser.
#pragma once

#include "app/frmbook.h"
#include "app/runreport.h"
#include "app/commandstates.h"
#include "app/runtaskcommand.h"
#include "qtfiles.h"
#include "taskdef/tasksettings.h"
#include "workspace/edittask.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace qm::test {

// Points the per-user settings store at a folder of its own for as long as the test runs.
class ScratchSettings {
public:
    ScratchSettings()
    {
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    }
    // The store's file, as a window of the test writes it.
    QString ini() const { return m_dir.filePath(QStringLiteral("Zendaloft.ini")); }
    // Back to a first start: no stored preferences, no recent files.
    void clear() const { QFile::remove(ini()); }

private:
    QTemporaryDir m_dir;
};

// A window after start-up with `commandLine`, its data folder `dataFolder`. Merge folders the
// run would show are appended to `openedFolders` when given.
inline std::unique_ptr<frmBook> startBook(const QString& dataFolder, const QString& commandLine = {},
                                          QStringList* openedFolders = nullptr)
{
    auto book = std::make_unique<frmBook>();
    book->runTask().setDataFolder(dataFolder.toStdString());
    book->runTask().setFolderOpener([openedFolders](const QString& folder) {
        if (openedFolders != nullptr)
            openedFolders->append(folder);
    });
    book->Form_Load(commandLine);
    return book;
}

// Gives the window's first task the inputs `files` and `settings`, saved in `dataFolder` as Edit
// Task saves them, and selects it. False when they could not be saved.
inline bool GiveFirstTask(frmBook& book, const QString& dataFolder, const QStringList& files,
                          const TaskSettings& settings)
{
    TaskTree& tree = book.tree();
    TaskNode* task = tree.firstTopLevel();
    for (const QString& f : files)
        tree.setTag(tree.addLastChild(task, "f"), f.toStdString());
    const EditTaskFiles prepared = PrepareEditTask(*task, dataFolder.toStdString());
    std::string error;
    if (!prepared.ok || !WriteTaskSettings(prepared.settingsStem + ".ttp", settings, error))
        return false;
    tree.select(task);
    // The settings were written behind the window's back: it looks again, as it does on every
    // selection change.
    book.commandStates().refresh();
    return true;
}

// Waits for the window's run to end (it runs on a worker thread) and gives the text of its
// report window; a null string when the run did not end within `ms` or showed no report.
inline QString waitForReport(frmBook& book, int ms = 120000)
{
    QDeadlineTimer deadline(ms);
    while (book.runTask().running() && !deadline.hasExpired())
        QTest::qWait(5);
    if (book.runTask().running() || book.runTask().reportWindow() == nullptr
        || !book.runTask().reportWindow()->isVisible())
        return {};
    return book.runTask().reportWindow()->text();
}

} // namespace qm::test
