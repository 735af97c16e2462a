// The viewer's side of the main window: how a node's file is shown in the pane, the preferences
// read at start-up and written at closing, the recent-files entries of the File menu, the find
// commands and the commands that hand work to the desktop. One BookViewer per window.
#pragma once

#include "viewer/ui/frmfind.h"
#include "viewer/ui/recentmenu.h"
#include "viewer/ui/settingsstore.h"

#include <QString>

#include <string>

namespace qm {

class frmBook;
class TaskNode;

class BookViewer {
public:
    // Connects the viewer's commands (mnuFind, mnuFindNext, mnuSearch, mnuDefBrowse, mnuHelp,
    // mnuHomepage, mnuAbout, mLastFile) and the pane's caret events.
    explicit BookViewer(frmBook& book);

    // Start-up, before the window lays itself out: the preferences from the store (font,
    // options, folders, splitter, window state) and the recent files.
    void LoadSet();
    // The window starts to close: always, before the question about unsaved changes.
    void SaveSet();

    // Shows the file of a node's link text (remark, NUL, path; or a bare path) in txtMain and
    // sets ShownFile. Called only for a file that exists. The file is read as Run Task reads
    // it: its rows by the line-end option, and in the encoding of the task that `node` (the
    // file's node, if known) belongs to when that task chose one.
    void loadtext(const std::string& tag, const TaskNode* node = nullptr);
    // "Reload with encoding" of the pane's menu: the shown file again, read in `encoding`.
    void reloadWithEncoding(const QString& encoding);
    // The line-end option changed: the selected node's file is shown again.
    void reshow();

    // Open and Save As chose `path` for the document: enter it into the recent-files list.
    void EnterRecentFile(const std::string& path);
    // The recent-files entries of the File menu as the store has them.
    void ShowRecentFiles();

    // Open In Default (the Control menu, the pane's menu, toolbar button 16): the shown file.
    void OpenInDefault();
    // The tree menu's "Open File in other window": the file of the node it was opened on, which a
    // right-button press selected without showing it.
    void OpenSelectedInDefault();
    // Show Html was switched (toolbar button 18): the selected node's file is shown again.
    void ShowHtmlChanged();
    // Status-bar panel 1 was clicked.
    void Feedback();
    // Font (both menu items): the font dialog; a confirmed font goes to the pane and the
    // preferences.
    void chooseFont();

private:
    void chooseRecent(int index);
    void applyFont();
    bool show(const std::string& tag, const QString& encoding);
    QString taskEncoding(const TaskNode* node);

    frmBook& m_book;
    SettingsStore m_store;
    FindCommands m_finder;
    RecentFilesMenu m_recent;
    QString m_TempHtmlFile;
    std::string m_shownTag; // the link text of the file shown
};

} // namespace qm
