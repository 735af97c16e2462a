// SPDX-License-Identifier: MIT
// Runs Of Task from the window: the Runs window of the selected task, whose Re-run Changed runs
// the task (its files as the tree shows them) on the inputs changed since its recorded runs,
// leaving a record of its own, as quillmere-run --rerun-changed does.
#pragma once

#include <QPointer>
#include <QString>

namespace qm {

class frmBook;
class RunsWindow;

class RunsCommand {
public:
    explicit RunsCommand(frmBook& book) : m_book(book) {}

    void mnuRuns_Click();
    // The Runs window, while it is open.
    RunsWindow* window() const;

private:
    QString rerunChanged(const QString& task);

    frmBook& m_book;
    QPointer<RunsWindow> m_window;
};

} // namespace qm
