// Where the viewer's side plugs into the main window: how a file is shown in the pane, the
// preferences loaded at start-up and saved at closing, the recent-files list, and the commands
// the viewer owns. viewerhooks.cpp holds small stand-ins until the viewer fills them in.
#pragma once

#include <string>

namespace qm {

class frmBook;

namespace viewer {

// Once, when the window is built: connect the viewer's menu commands (mnuFind, mnuFindNext,
// mnuSearch, mnuDefBrowse, mnuHelp, mnuHomepage, mnuAbout, mLastFile0..3) and the pane's events.
void attach(frmBook& book);

// Start-up, before the window lays itself out: font, options, folders, splitter, window state,
// recent files.
void LoadSet(frmBook& book);
// The window starts to close: always, before the question about unsaved changes.
void SaveSet(frmBook& book);

// Shows the file of a node's link text (remark, NUL, path; or a bare path) in txtMain and sets
// ShownFile. Called only for a file that exists.
void loadtext(frmBook& book, const std::string& tag);

// Open and Save As chose `path` for the document: enter it into the recent-files list.
void EnterRecentFile(frmBook& book, const std::string& path);

// Open In Default (menu, both context menus, toolbar button 16).
void OpenInDefault(frmBook& book);
// Toolbar button 18 was clicked; `pressed` is its new state.
void ShowHtmlClicked(frmBook& book, bool pressed);
// Status-bar panel 1 was clicked.
void Feedback(frmBook& book);

} // namespace viewer
} // namespace qm
