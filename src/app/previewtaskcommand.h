// SPDX-License-Identifier: MIT
// Preview Task from the window: the selected task run over its files (as the tree shows them)
// with a preview sink on the window's run worker, as Run Task runs (progress, Cancel and Escape,
// the window still answering), and then the preview window. Nothing is written: not the task's
// file list, no result, no folder, no record. A preview cancelled shows what it finished.
#pragma once

#include "engine/preview.h"
#include "engine/run.h"
#include "taskdef/tasksettings.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

namespace qm {

class frmBook;
class PreviewWindow;

class PreviewTaskCommand {
public:
    explicit PreviewTaskCommand(frmBook& book);

    void PreviewTask_Click();
    // From Preview Task until its window is shown.
    bool running() const { return m_active; }
    // The window of the last preview, while it is open.
    PreviewWindow* window() const;

private:
    void ended(const RunSummary& summary);

    frmBook& m_book;
    bool m_active = false;
    std::shared_ptr<RunPreview> m_preview;
    TaskSettings m_settings;
    QString m_task;
    int m_fileCount = 0;
    QStringList m_problems;
    QPointer<PreviewWindow> m_window;
};

} // namespace qm
