// Every command of the main window as one QAction, made once with its caption, shortcut and
// picture, named as the program's vocabulary names it (mnuSave, RunTask, mLastFile ...), and the
// menus built from them: the menu bar, the tree's context menu mnuTree and the text pane's
// context menu mnuTxt. The toolbar has buttons of its own (BookToolBar): they show a picture for
// the command's state instead of being disabled.
#pragma once

#include <vector>

#include <array>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace qm {

struct BookActions {
    // Creates every action as a child of `owner` (the window, so that the shortcuts of items
    // that are never visible still reach it) and the two context menus.
    explicit BookActions(QWidget* owner);

    // Fills the menu bar: File, Edit, Control, option, Help.
    void buildMenuBar(QMenuBar* bar) const;

    // File
    QAction* mnuNew;
    QAction* mnuOpen;
    QAction* mnuSave;
    QAction* mnuSaveAs;
    std::array<QAction*, 4> mLastFile;
    QAction* mnuExit;
    // Edit
    QAction* mnuCopy;
    QAction* mnuFind;
    QAction* mnuFindNext;
    QAction* mnuSearch;
    // Control
    QAction* mnuAddfile;
    QAction* mnuEditCap;
    QAction* RunTask;
    // What Run Task would write, shown and not written; available exactly when Run Task is.
    QAction* PreviewTask;
    // The selected task's runs, from their records: verify, remove outputs, re-run changed.
    QAction* mnuRuns;
    QAction* mnuDeleteFile;
    QAction* mnuAddPoint;    // never visible
    QAction* mnuSort;
    QAction* mnuMatch;       // never visible; Ctrl+M still acts
    QAction* mnuClearLink;   // never visible; Ctrl+D still acts
    QAction* mnuExec;
    // Stops the run going on: Escape, and the button beside the progress bar. In no menu;
    // offered only during a run.
    QAction* RunCancel;
    // option; the check marks of the items from mnuSun on show the preferences (BookOptions)
    QAction* mnuTool;
    QAction* mnuStatus;
    QAction* mnuFont;
    QAction* mnuDefBrowse;
    QAction* mnuSun;         // never visible
    QAction* mnuHtml;        // never visible
    QAction* mnuAFSon;       // never visible
    QAction* mnuDrag;        // never visible
    QAction* mnuPath;        // never visible
    // How Run Task takes line ends, three exclusive items: as each file has them, Windows CR LF,
    // Unix LF.
    QAction* mnuLineEndsAuto;
    QAction* mnuLineEndsCrLf;
    QAction* mnuLineEndsLf;
    // How many files Run Task processes at once: the submenu "Jobs", exclusive items whose
    // data() is the number, 0 for one per core (the first item, naming the cores).
    QMenu* mnuJobs;
    std::vector<QAction*> mnuJobsItems;
    // Help
    QAction* mnuHelp;
    QAction* mnuHomepage;
    QAction* mnuAbout;
    // Tree (context menu)
    QAction* mnuTAddFile;
    QAction* mnuTDelete;
    QAction* mnuSplit8;
    QAction* mnuTPreview;
    QAction* mnuTRuns;
    QAction* mnuTDeleteFile;
    QAction* mnuTAddPoint;   // never visible
    QAction* mnuTExec;
    // txt (context menu)
    QAction* mnuWrap;
    QAction* mnuWrapCancel;
    QAction* mnuXCap;
    QAction* mnuXFont;
    QAction* mnuXExec;
    // "Reload with encoding": the shown file again in one of the encodings a task may choose,
    // one item each, named as the encoding (data() holds the name).
    QMenu* mnuXReload;
    std::vector<QAction*> mnuXReloadEncodings;

    QMenu* mnuTree;
    QMenu* mnuTxt;
};

// A command's availability. Qt reports an item that is never visible as disabled, so the state
// the rules gave it is kept beside it; its shortcut (if any) follows that state.
void setOffered(QAction* action, bool offered);
bool isOffered(const QAction* action);

} // namespace qm
