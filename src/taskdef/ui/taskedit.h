// The task editor `taskedit`: the modal dialog in which the user says what one task does. It
// is given the settings path of a task (without extension), shows the range tab and the four
// processing pages, and on OK checks the pages and writes the task's settings file.
//
// Its life follows the Edit Task command: loaded with its opening defaults when first needed,
// only hidden by Cancel (the next Edit Task shows the same values), unloaded by OK and by the
// title bar's close box. TaskEditSlot keeps that life for a window.
#pragma once

#include "taskdef/tasksettings.h"

#include <QDateTime>
#include <QDialog>
#include <functional>
#include <memory>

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

// Program-wide: false when the program starts and whenever the editor is loaded, true once an
// OK has written a settings file. The window offers Run Task while it is true.
inline bool TaskPagesSaved = false;

class TaskEdit : public QDialog {
    Q_OBJECT
public:
    // Makes the window's three Run Task commands available or unavailable.
    using RunTaskCommands = std::function<void(bool available)>;

    // How the dialog was last closed.
    enum class Outcome { Open, Saved, Cancelled, Discarded };

    // Loading: builds the dialog with its opening defaults, clears TaskPagesSaved and makes the
    // Run Task commands unavailable. The date and time list is rendered from `loadedAt`.
    explicit TaskEdit(RunTaskCommands runTaskCommands = {}, QWidget* parent = nullptr,
                      const QDateTime& loadedAt = QDateTime::currentDateTime());
    ~TaskEdit() override;

    // The settings path without ".ttp" (`lujing`), given by Edit Task.
    void setTarget(const QString& lujing);
    QString target() const;

    // The 31 values that OK writes, as the controls hold them now.
    TaskSettings settings() const;

    Outcome outcome() const { return m_outcome; }
    // True after OK saved or the close box was used: the dialog is to be unloaded.
    bool unloadRequested() const { return m_outcome == Outcome::Saved || m_outcome == Outcome::Discarded; }

    // The "ok" and "cancel" buttons' actions.
    void ok();
    void cancel();

    // Cancel is also what Escape does.
    void reject() override;

    EditRangePage* rangePage() const { return m_range; }
    CalculatePage* calculatePage() const { return m_calculate; }
    FindReplacePage* findPage() const { return m_find; }
    InsertFilterPage* insertPage() const { return m_insert; }
    DivideMergePage* dividePage() const { return m_divide; }
    TemplateLibraryPanel* templatePanel() const { return m_templates; }
    QTabWidget* tabs() const { return m_tabs; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void connectRules();
    void runOpeningStep(const QDateTime& loadedAt);

    void choosePage(int tab, bool chosen);
    void setPageControlsEnabled(int tab, bool enabled);
    void applyDivideRangeRules();
    void chooseRangeOption();
    void switchTakeOut(bool checked);
    void clickInsertAction(int k);
    void clickDivideAction(int k);
    void keepActionsExclusive();
    void clickOperator(int k);
    void chooseInsertFile();
    void openTemplates();
    void tidyRangeBox(QLineEdit* box);

    bool selectByRowAndColumn() const;
    void warnMergeWithoutTakeOut();
    void setRunTaskCommands(bool available);
    void message(const QString& text);

    RunTaskCommands m_runTaskCommands;
    Outcome m_outcome = Outcome::Open;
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

// The one task editor of a window across Edit Task commands.
class TaskEditSlot {
public:
    TaskEditSlot(QWidget* window, TaskEdit::RunTaskCommands runTaskCommands);
    ~TaskEditSlot();

    // Loads the editor when it is not loaded (opening defaults) and returns it.
    TaskEdit& bringUp();
    bool isLoaded() const { return m_editor != nullptr; }
    TaskEdit* editor() const { return m_editor.get(); }

    // The editor's part of Edit Task: brings it up, gives it `lujing`, creates or empties the
    // settings file, shows the editor modally and unloads it after OK or the close box.
    // Returns false, with `error` set, when the settings file cannot be created (the editor is
    // not shown then).
    bool edit(const QString& lujing, QString& error);

private:
    QWidget* m_window;
    TaskEdit::RunTaskCommands m_runTaskCommands;
    std::unique_ptr<TaskEdit> m_editor;
};

// The editor's settings path for a target: `lujing` followed by ".ttp".
QString SettingsPathOf(const QString& lujing);

} // namespace qm
