// The task editor `taskedit`: the modal dialog in which the user says what one task does. It
// is given the settings path of a task (without extension), shows the range tab and the four
// processing pages, and on OK checks the pages and writes the task's settings file.
//
// Its life follows the Edit Task command: loaded with its opening defaults, given the task's
// saved settings when it has them, and unloaded however it closes (OK, cancel or the close
// box), so every Edit Task shows the task as its settings file has it. Only OK writes.
#pragma once

#include "taskdef/taskeditstates.h"
#include "taskdef/tasksettings.h"

#include <QDateTime>
#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace qm {

class CalculatePage;
class DivideMergePage;
class EditRangePage;
class FindReplacePage;
class InsertFilterPage;
class TemplateLibraryPanel;

// What the editor tells the window that shows it.
struct TaskEditWindow {
    // OK has written the task's settings file (the window offers Run Task for a task whose
    // settings file is complete).
    std::function<void()> settingsSaved;
};

class TaskEdit : public QDialog {
    Q_OBJECT
public:
    // How the dialog was last closed.
    enum class Outcome { Open, Saved, Cancelled, Discarded };

    // Loading: builds the dialog with its opening defaults. The date and time list is rendered
    // from `loadedAt`.
    explicit TaskEdit(TaskEditWindow window = {}, QWidget* parent = nullptr,
                      const QDateTime& loadedAt = QDateTime::currentDateTime());
    ~TaskEdit() override;

    // The settings path without ".ttp" (`lujing`), given by Edit Task; OK appends ".ttp".
    void setTarget(const QString& lujing);
    // The same path as the file system's bytes, used as they stand.
    void setTargetPath(const std::string& lujing);
    QString target() const;

    // The 31 values that OK writes, as the controls hold them now.
    TaskSettings settings() const;
    // Shows saved settings in the controls, so that OK writes them back as they were. A value no
    // control can hold (an unknown page code, say) keeps its opening default; such values are
    // listed in a note in the dialog, and returned.
    QStringList showSettings(const TaskSettings& saved);

    // Shows the dialog modally until OK, Cancel or the close box ends it.
    int exec() override;

    Outcome outcome() const { return m_outcome; }
    // True once the dialog was closed, whichever way: it is to be unloaded.
    bool unloadRequested() const { return m_outcome != Outcome::Open; }

    // The "ok" and "cancel" buttons' actions.
    void ok();
    void cancel();

    // Cancel is also what Escape does.
    void reject() override;

    TemplateLibraryPanel* templatePanel() const { return m_templates; }
    QTabWidget* tabs() const { return m_tabs; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void connectRules();
    void runOpeningStep(const QDateTime& loadedAt);

    // The availability rules, run after every change of a check box or option button.
    void updateAvailability();
    TaskEditState availabilityState() const;
    void applyAvailability(const TaskEditAvailability& a);

    void clickInsertAction();
    void clickDivideAction(int k);
    void clickOperator(int k);
    void chooseInsertFile();
    void openTemplates();
    void tidyRangeBox(QLineEdit* box);
    void returnFocusTo(QLineEdit* box);

    bool selectByRowAndColumn() const;
    void warnMergeWithoutTakeOut();
    bool checkRanges();
    void message(const QString& text);

    TaskEditWindow m_window;
    Outcome m_outcome = Outcome::Open;
    std::string m_targetPath;
    bool m_restoringFocus = false;

    QStackedWidget* m_area = nullptr;
    QTabWidget* m_tabs = nullptr;
    EditRangePage* m_range = nullptr;
    CalculatePage* m_calculate = nullptr;
    FindReplacePage* m_find = nullptr;
    InsertFilterPage* m_insert = nullptr;
    DivideMergePage* m_divide = nullptr;
    TemplateLibraryPanel* m_templates = nullptr;
    QLineEdit* m_lujing = nullptr;
    QLabel* m_note = nullptr;
    QPushButton* m_saveAsTemplate = nullptr;
    QPushButton* m_openTemplate = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// The editor of `window` (its child) when one is loaded, else nullptr.
TaskEdit* LoadedTaskEdit(QWidget* window);

// The editor's part of Edit Task, before it shows: loads the editor of `window` with its
// opening defaults (an editor still loaded is returned as it is).
TaskEdit* BringUpTaskEdit(QWidget* window, const TaskEditWindow& hooks);

// Gives `editor` its target, shows it modally and unloads it when it closes (the pointer is
// dangling then). Returns how it was closed.
TaskEdit::Outcome ShowTaskEdit(TaskEdit* editor, const QString& lujing);
// The same with the path as the file system's bytes (a task text need not be valid UTF-8).
TaskEdit::Outcome ShowTaskEdit(TaskEdit* editor, const std::string& lujing);

} // namespace qm
