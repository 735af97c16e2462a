// The main window frmBook: a composition of small parts (actions and menus, toolbar, tree view,
// pane, status bar, layout, and the command parts that act on them). It owns the document's
// tree, the preferences and the other values the parts share, and runs start-up and closing.
#pragma once

#include "workspace/document.h"
#include "workspace/tasktree.h"

#include <QMainWindow>
#include <memory>
#include <string>

class QLabel;
class QProgressBar;
class QToolButton;

namespace qm {

class BookActions;
class BookLayout;
class BookPane;
class BookStatusBar;
class BookToolBar;
class BookCommandStates;
class BookOptions;
class BookViewer;
class DocumentCommands;
class TreeCommands;
class RunTaskCommand;
class PreviewTaskCommand;
class RunsCommand;
class SplitBar;
class TaskTreeModel;
class TaskTreeView;
class TextPane;

class frmBook final : public QMainWindow {
    Q_OBJECT
public:
    explicit frmBook(QWidget* parent = nullptr);
    ~frmBook() override;

    // Start-up: preferences, layout, the first task, the start-up command states, showing the
    // window, then the document named by `commandLine` (the whole argument text).
    void Form_Load(const QString& commandLine);

    // --- the parts ---------------------------------------------------------------------
    // Every command of the menus (mnuSave, RunTask, mLastFile ...) and the two context menus.
    const BookActions& actions() const { return *m_actions; }
    // The preferences, shown by the option items.
    BookOptions& options() const { return *m_options; }
    BookViewer& viewer() const { return *m_viewer; }
    TaskTree& tree() { return m_tree; }
    TaskTreeModel* treeModel() const { return m_model; }
    TaskTreeView* tvMain() const { return m_tvMain; }
    TextPane* txtMain() const;
    QLabel* lbCaption() const;
    BookPane& pane() const { return *m_pane; }
    BookStatusBar* sbMain() const { return m_sbMain; }
    BookToolBar* tbMain() const { return m_tbMain; }
    QProgressBar* ProgressBar1() const { return m_progress; }
    // Beside the progress bar during a run: RunCancel.
    QToolButton* RunCancelButton() const { return m_runCancel; }
    SplitBar* picSplit() const { return m_picSplit; }
    BookLayout& layoutParts() const { return *m_layout; }
    BookCommandStates& commandStates() const { return *m_states; }
    DocumentCommands& documents() const { return *m_documents; }
    TreeCommands& treeCommands() const { return *m_treeCommands; }
    RunTaskCommand& runTask() const { return *m_runTask; }
    PreviewTaskCommand& previewTask() const { return *m_previewTask; }
    RunsCommand& runs() const { return *m_runs; }
    // The document fields: DocumentPath, HasDocumentPath, DocumentChanged, RelativeBase.
    DocumentState& doc() const;

    // The file shown in txtMain; empty when there is none.
    std::string ShownFile;


    // Node selection: caption, path panel, and the node's file in the pane.
    void NodeSelection(TaskNode* node);

    // Every command that reads or writes the tree calls this first: a node's text still being
    // edited in place is taken as Enter would take it, so no command sees the old text.
    void commitTreeEdit();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildWindow();

    TaskTree m_tree;
    TaskTreeModel* m_model = nullptr;
    std::unique_ptr<BookActions> m_actions;
    std::unique_ptr<BookOptions> m_options;
    TaskTreeView* m_tvMain = nullptr;
    BookPane* m_pane = nullptr;
    BookStatusBar* m_sbMain = nullptr;
    BookToolBar* m_tbMain = nullptr;
    QProgressBar* m_progress = nullptr;
    QToolButton* m_runCancel = nullptr;
    SplitBar* m_picSplit = nullptr;
    BookLayout* m_layout = nullptr;
    std::unique_ptr<BookCommandStates> m_states;
    std::unique_ptr<DocumentCommands> m_documents;
    std::unique_ptr<TreeCommands> m_treeCommands;
    std::unique_ptr<RunTaskCommand> m_runTask;
    std::unique_ptr<PreviewTaskCommand> m_previewTask;
    std::unique_ptr<RunsCommand> m_runs;
    std::unique_ptr<BookViewer> m_viewer;
};

} // namespace qm
