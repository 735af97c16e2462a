// The task editor `taskedit`: the modal dialog in which the user says what one task does. It
// is given the settings path of a task (without extension), shows the range tab and the four
// processing pages, and on OK checks the pages and writes the task's settings file.
//
// Its life follows the Edit Task command: loaded with its opening defaults when first needed,
// only hidden by Cancel (the next Edit Task shows the same values), unloaded by OK and by the
// title bar's close box. BringUpTaskEdit and ShowTaskEdit keep that life for a window.
#pragma once

#include "taskdef/taskeditstates.h"
#include "taskdef/tasksettings.h"

#include <QDateTime>
#include <QDialog>
#include <functional>
#include <string>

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

// What the editor changes in the window that shows it.
struct TaskEditWindow {
    // The program-wide TaskPagesSaved flag: cleared whenever the editor is loaded, set once an OK
    // has written a settings file.
    std::function<void(bool saved)> setTaskPagesSaved;
    // The window's three Run Task commands (the menu entry, the tree menu entry, the toolbar
    // button) made available or unavailable.
    std::function<void(bool available)> setRunTaskCommands;
};

class TaskEdit : public QDialog {
    Q_OBJECT
public:
    // How the dialog was last closed.
    enum class Outcome { Open, Saved, Cancelled, Discarded };

    // Loading: builds the dialog with its opening defaults, clears TaskPagesSaved and makes the
    // Run Task commands unavailable. The date and time list is rendered from `loadedAt`.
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

    // Shows the dialog modally until OK, Cancel or the close box ends it.
    int exec() override;

    Outcome outcome() const { return m_outcome; }
    // True after OK saved or the close box was used: the dialog is to be unloaded.
    bool unloadRequested() const { return m_outcome == Outcome::Saved || m_outcome == Outcome::Discarded; }

    // The "ok" and "cancel" buttons' actions.
    void ok();
    void cancel();

    // Cancel is also what Escape does.
    void reject() override;

    TemplateLibraryPanel* templatePanel() const { return m_templates; }
    QTabWidget* tabs() const { return m_tabs; }

protected:
    void closeEvent(QCloseEvent* event) override;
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
    void setTaskPagesSaved(bool saved);
    void setRunTaskCommands(bool available);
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
    QPushButton* m_saveAsTemplate = nullptr;
    QPushButton* m_openTemplate = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// The editor of `window` (its child) when one is loaded, else nullptr.
TaskEdit* LoadedTaskEdit(QWidget* window);

// The editor's part of Edit Task, before it shows: loads the editor of `window` when none is
// loaded (opening defaults) and returns it; an editor hidden by Cancel comes back as it was.
TaskEdit* BringUpTaskEdit(QWidget* window, const TaskEditWindow& hooks);

// Gives `editor` its target, shows it modally and, when it was closed by OK or its close box,
// unloads it (the pointer is dangling then). Returns how it was closed.
TaskEdit::Outcome ShowTaskEdit(TaskEdit* editor, const QString& lujing);
// The same with the path as the file system's bytes (a task text need not be valid UTF-8).
TaskEdit::Outcome ShowTaskEdit(TaskEdit* editor, const std::string& lujing);

} // namespace qm
