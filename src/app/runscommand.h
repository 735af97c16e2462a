// SPDX-License-Identifier: MIT
// Runs Of Task from the window: the Runs window of the selected task. Its Re-run Changed runs
// the task (its files as the tree shows them) on the inputs changed since its recorded runs, as
// quillmere-run --rerun-changed does, on the window's run worker as Run Task runs (progress,
// Cancel), leaving a record of its own; what each file gave is then shown in the Runs window.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

namespace qm {

class frmBook;
class RunsWindow;

class RunsCommand {
public:
    explicit RunsCommand(frmBook& book);

    void mnuRuns_Click();
    // The Runs window, while it is open.
    RunsWindow* window() const;
    // From Re-run Changed until its outcome is shown.
    bool running() const { return m_active; }

private:
    void rerunChanged(const QString& task);
    void tell(const QString& text);

    frmBook& m_book;
    QPointer<RunsWindow> m_window;
    bool m_active = false;
    QStringList m_lines; // what the re-run gave, file by file
};

} // namespace qm
