// SPDX-License-Identifier: MIT
// The Runs window of a task: its runs from their records (time, files, problems, results),
// newest first, and on the selected one Verify (inputs and results no longer as recorded),
// Remove Outputs (after asking: only the results still as the run wrote them, and the folders
// it made once empty) and Re-run Changed (the task again on the inputs changed since its runs).
// What each did is shown as text that can be selected and copied.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace qm {

struct RunRecord;

class RunsWindow final : public QDialog {
    Q_OBJECT
public:
    // `rerun` starts the task again on its changed inputs; rerunEnded() tells how it went.
    RunsWindow(std::string dataFolder, std::string task, std::function<void()> rerun, QWidget* parent = nullptr);

    // Lists the task's records again, newest first, the first selected.
    void reload();
    // The selected record's path; empty when none is selected.
    QString selectedRecord() const;

    void verify();
    void removeOutputs();
    void rerunChanged();
    // Re-run Changed has ended (or could not start): the list again, and `text` shown.
    void rerunEnded(const QString& text);

    QTreeWidget* runs() const { return m_runs; }
    QPlainTextEdit* output() const { return m_output; }

private:
    void updateButtons();
    void showText(const QStringList& lines);
    // The selected record read into `record`, or false (a read error is shown).
    bool readSelected(QString& path, RunRecord& record);

    std::string m_dataFolder;
    std::string m_task;
    std::function<void()> m_rerun;
    QLabel* m_title = nullptr;
    QTreeWidget* m_runs = nullptr;
    QPlainTextEdit* m_output = nullptr;
    QPushButton* m_verify = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_again = nullptr;
};

// A record's time ("2026-12-18T22:15:40.123456Z") as local time for the list.
QString RunTimeText(const std::string& started);

} // namespace qm
